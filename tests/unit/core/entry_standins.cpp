// Stand-ins for the front-end services that the solver core calls, so that the core tests
// link without the front end: the library-name option, the signal re-installation and the
// interrupt safe point.
#include "newsolver/core/zanfrontendhooks.h"

char cplexlibname[260] = "libcplex.dylib";

void zanresetsignalhandler_() {}
void zaninterruptpoll() {}
