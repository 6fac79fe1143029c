// Stand-ins for the problem build and the problem-matrix file, until those are built.
#include "frontend/zanbuild.h"

void zannlpsolver(const char*, const char*, const char*, const char*, const char*, int) {}

void generate_output(const char*) {}
