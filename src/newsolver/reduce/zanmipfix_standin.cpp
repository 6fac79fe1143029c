// STAND-IN for the binary fixing of the MIP cut machinery, until that subsystem
// is built: without implications or conflict-graph entries a fixing changes
// nothing.
#include "newsolver/reduce/zanreduce.h"

void zanmipbinaryfix_(int, int, int, Array1<double>&, Array1<double>&, int& result) { result = 0; }
