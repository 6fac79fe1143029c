// The exchange record of the local solves and the time budget of the current solve.
#include "newsolver/local/zannlpform.h"

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanlocal.h"

ZanNlpsRecord zannlpsstruct;

int zannlplinobj_(int m, int n, const Array1<double>& b, const Array1<int>& ib,
                  const Array1<int>& jb) {
  ZanNlpsRecord& r = zannlpsstruct;
  int count = 0;
  for (int i = 1; i <= n; ++i) {
    const int last = jb(i + 1) - 1;
    if (last < jb(i) || ib(last) != m) continue;  // an empty column has no objective entry
    ++count;
    r.xind(count) = i;
    r.cobj(count) = b(last);
  }
  return count;
}

double zannlptimeleft_() {
  const ZanSpace& s = zanspace;
  return s.nlpmaxtime - (zantime_() - s.nlpstarttime);
}

void zannlpsfree_() {
  zannlpsstruct = {};
  zannlpsrunreset();
}
