// Binary fixing: the consequences of fixing a binary, through the implication store and the
// conflict graph. (Its own unit: tests of the range reduction replace it with their own table.)
#include <algorithm>

#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmipcg.h"
#include "newsolver/mip/zanmipimpl.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

void fixbinary(int col, int value, int second, Array1<double>& lb, Array1<double>& ub,
               int& result) {
  result = 0;
  const ZanMipStruct& p = zanmipstruct;
  if (col < 1 || col > p.revmap.size() || p.revmap(col) < 1) return;
  int c1 = 0, c2 = 0;
  int u = p.revmap(col);
  if (value != 0) {
    loadimplicationsone_(col, 0, lb, ub, c1);
  } else {
    u += p.numbins;
    loadimplicationszero_(col, 0, lb, ub, c1);
  }
  ZanMipCgStruct& g = zanmipcgstruct;
  int count = 0;
  if (g.cgsetone.size() >= 2 * p.numbins) zanloadcg_(u, lb, ub, g.cgsetone, count, second, c2);
  result = std::max(c1, c2);
}

}  // namespace

void zanmipbinaryfix_(int col, int value, int second, Array1<double>& lb, Array1<double>& ub,
                      int& result) {
  fixbinary(col, value, second, lb, ub, result);
}

void zanmipbinaryfix2_(int col, int value, int second, Array1<double>& lb, Array1<double>& ub,
                       int& result) {
  fixbinary(col, value, second, lb, ub, result);
}
