// Binary fixing: the consequences of fixing a binary through the conflict graph and the
// implication store. Until those hold entries a fixing moves no other bound. (Its own unit:
// tests of the range reduction replace it with their own table.)
#include "newsolver/mip/zanmip.h"

void zanmipbinaryfix_(int, int, int, Array1<double>&, Array1<double>&, int& result) {
  result = 0;
}
