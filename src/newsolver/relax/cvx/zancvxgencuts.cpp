// The convex family's part of a cut round: at most one tangent or secant per univariate item
// and per absolute value, at the LP point of the node.
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

// A point or bound value that cannot be used.
bool unusablePoint(double v, double big) { return !(v < big && v > -big); }

struct Node {
  const Array1<double>& xl;
  const Array1<double>& xu;
  const Array1<double>& x;
  double big;
};

struct Buffer {
  Array1<double>& rowa;
  Array1<int>& rowia;
  Array1<int>& rowja;
  int& rowcnt;
  int& rownnz;
  Array1<double>& rowlr;
  Array1<double>& rowur;
};

void absCut(const zancvxstruct::ZanCvxItem& it, const Node& nd, Buffer& b) {
  const int x = it.indices(1), w = it.indices(2);
  const double l = nd.xl(x), u = nd.xu(x), x0 = nd.x(x), w0 = nd.x(w);
  if (u - l <= 1e-8 || unusablePoint(x0, nd.big) || unusablePoint(w0, nd.big)) return;
  double r = 0;
  zancvxabscut_(x0, l, u, w0, r, it.cuttype, nd.big, x, w, b.rowcnt, b.rownnz, b.rowia,
                b.rowja, b.rowa, b.rowlr, b.rowur);
}

void univariateCut(const zancvxstruct::ZanCvxItem& it, const Node& nd, Buffer& b) {
  const int x = it.indices(1), w = it.indices(it.nvars);
  const double l = nd.xl(x), u = nd.xu(x), x0 = nd.x(x), w0 = nd.x(w);
  if (!(l < nd.big && u > -nd.big && u - l > 1e-8)) return;
  if (unusablePoint(x0, nd.big) || unusablePoint(w0, nd.big)) return;
  const int kind = it.functions(1);
  const double p = (it.group == 0 && kind == 3) ? 1.0 : it.powers(1);
  const double a = it.coefficients(1);
  if (a == 0 || std::isnan(a)) return;
  double r = 0;
  // The builders compare the point's w/a with f, in the units of their thresholds.
  zancvxunivarcut_(x0, l, u, p, kind, a, w0 / a, r, it.cuttype, nd.big, x, w, b.rowcnt,
                   b.rownnz, b.rowia, b.rowja, b.rowa, b.rowlr, b.rowur);
}

}  // namespace

void zancvxgencuts_(const Array1<int>& ialin, const Array1<int>&, const Array1<double>&,
                    const int& objrow, const int&, const int&, Array1<double>& rowa,
                    Array1<int>& rowia, Array1<int>& rowja, int& rowcnt, int& rownnz,
                    const int&, Array1<double>& rowlr, Array1<double>& rowur,
                    const Array1<double>& xl, const Array1<double>& xu,
                    const Array1<double>& x, const int&, const int&, const double& big) {
  using zancvxstruct::cvx;
  cvx.timetotal = zanstarttime_(cvx.timetotal);
  cvx.timecuts = zanstarttime_(cvx.timecuts);
  if (objrow >= 1 && objrow <= ialin.size()) cvx.objstart = ialin(objrow) - 1;
  const Node nd{xl, xu, x, big};
  Buffer b{rowa, rowia, rowja, rowcnt, rownnz, rowlr, rowur};
  for (int k = 1; k <= cvx.ncx; ++k) {
    const zancvxstruct::ZanCvxItem& it = zancvxstruct::cx[static_cast<std::size_t>(k - 1)];
    if (it.skip == 1) continue;
    if (it.group == -1) absCut(it, nd, b);
    else if (it.group == 0 || (it.group == 1 && it.nvars == 2)) univariateCut(it, nd, b);
    // The other groups have no recogniser yet, so no such item exists.
  }
  ZanCvxRows end{rowa, rowia, rowja, rownnz, rowcnt, rowlr, rowur};
  zancvxendrows_(end);
  cvx.timecuts = zanendtime_(cvx.timecuts);
  cvx.timetotal = zanendtime_(cvx.timetotal);
}
