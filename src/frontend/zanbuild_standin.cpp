// Stand-in for the problem-matrix file, until it is built.
#include "frontend/zanbuild.h"

void generate_output(const char*) {}
