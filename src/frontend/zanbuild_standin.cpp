// Stand-ins for the problem build, the problem-matrix file and the signal handlers, until
// those are built.
#include "frontend/zanbuild.h"

void zannlpsolver(const char*, const char*, const char*, const char*, const char*, int) {}

void generate_output(const char*) {}

void zansetsignalhandler() {}
