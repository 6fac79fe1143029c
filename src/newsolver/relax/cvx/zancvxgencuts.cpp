// The convex family's part of a cut round: at most one cut per convex item at the LP point of
// the node: tangents and secants of the univariate items and absolute values, tangents of the
// product and the ratio of two affine functions, and the multivariate items; then the
// quadratic blocks, cones, simultaneous squares and triplets.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxquad.h"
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

void absCut(const zancvxstruct::ZanCvxItem& it, const Node& nd, ZanCvxRows& b) {
  const int x = it.indices(1), w = it.indices(2);
  const double l = nd.xl(x), u = nd.xu(x), x0 = nd.x(x), w0 = nd.x(w);
  if (u - l <= 1e-8 || unusablePoint(x0, nd.big) || unusablePoint(w0, nd.big)) return;
  double r = 0;
  zancvxabscut_(x0, l, u, w0, r, it.cuttype, nd.big, x, w, b.nrow, b.nnz, b.rowia,
                b.rowja, b.rowa, b.rowlr, b.rowur);
}

void univariateCut(const zancvxstruct::ZanCvxItem& it, const Node& nd, ZanCvxRows& b) {
  const int x = it.indices(1), w = it.indices(it.nvars);
  const double l = nd.xl(x), u = nd.xu(x), x0 = nd.x(x), w0 = nd.x(w);
  if (!(l < nd.big && u > -nd.big && u - l > 1e-8)) return;
  if (unusablePoint(x0, nd.big) || unusablePoint(w0, nd.big)) return;
  const int kind = it.functions(1);
  // log x is defined for x > 0; a box below 0 holds points of log|x| from an even power.
  if (kind == 3 && l < 0) return;
  const double p = (it.group == 0 && kind == 3) ? 1.0 : it.powers(1);
  const double a = it.coefficients(1);
  if (a == 0 || std::isnan(a)) return;
  double r = 0;
  // The builders compare the point's w/a with f, in the units of their thresholds.
  zancvxunivarcut_(x0, l, u, p, kind, a, w0 / a, r, it.cuttype, nd.big, x, w, b.nrow, b.nnz,
                   b.rowia, b.rowja, b.rowa, b.rowlr, b.rowur);
}

// The row of an affine item over (z, w), appended through the normalisation.
void appendAffine(int k, double r, int made, const Node& nd, ZanCvxRows& b) {
  if (made != 1) return;
  zancvxaddcut_(k, b.nrow, b.nnz, b.rowia, b.rowlr, b.rowur, b.rowja, b.rowa, r, nd.big,
                zancvxstruct::wk.repeats);
}

// w = (a*z + b)*(c*z + d): convex or concave by the sign of a*c; the tangent only.
void affineProduct(int k, int s, double z0, double w0, const double* q, const Node& nd,
                   ZanCvxRows& b) {
  using zancvxstruct::wk;
  const double ac = q[0] * q[2];
  if (std::fabs(ac) < 1e-8) return;
  const int code = ac > 0 ? 1 : 2;
  if (code == 1 ? s == 1 : s == 0) return;
  double r = 0, viol = 0;
  int made = 0;
  zancvxprodcut_(z0, w0, q[0], q[1], q[2], q[3], code, wk.ac(1), wk.ac(2), r, made, viol,
                 nd.big);
  appendAffine(k, r, made, nd, b);
}

// w = (a*z + b)/(c*z + d) on a box that lies on one side of the pole.
void affineRatio(int k, int s, double z0, double w0, double zl, double zu, const double* q,
                 const Node& nd, ZanCvxRows& b) {
  using zancvxstruct::wk;
  const double a = q[0], bb = q[1], c = q[2], d = q[3];
  if (std::fabs(c) < 1e-10) return;
  const double ql = c * zl + d, qu = c * zu + d;
  if (ql * qu < 0) return;
  const double det = a * d - bb * c;
  double r = 0, viol = 0;
  int made = 0;
  if (std::fabs(det) < 1e-8) {
    // Nearly constant: bounded from above by its larger end value (a/c when exactly constant);
    // a small determinant with a small c still leaves a function far from a/c.
    double top = a / c;
    if (det != 0) {
      if (!(zl > -nd.big && zu < nd.big) || std::fabs(ql) < 1e-8 || std::fabs(qu) < 1e-8) return;
      top = std::max((a * zl + bb) / ql, (a * zu + bb) / qu);
    }
    if (!(std::fabs(w0 - top) >= 1e-8)) return;
    wk.ac(1) = 0;
    wk.ac(2) = 1;
    appendAffine(k, top, 1, nd, b);
    return;
  }
  // The side of the pole the box lies on; the point must lie there too.
  const double boxSide = ql != 0 ? ql : qu, pointSide = c * z0 + d;
  if (!(boxSide * pointSide > 0)) return;
  const bool left = z0 <= -d / c;
  const int code = (det < 0 && left) || (det > 0 && !left) ? 2 : 1;
  bool tried = false;
  if (code == 1 ? s != 1 : s != 0) {
    tried = true;
    zancvxratiocut_(z0, w0, a, bb, c, d, code, wk.ac(1), wk.ac(2), r, made, viol);
  }
  if (!tried || made != 1) {
    if (!(code == 1 ? s != 0 : s != 1)) return;
    if (std::fabs(ql) < 1e-8 || std::fabs(qu) < 1e-8) return;
    zancvxaff1d_(z0, zl, zu, (a * zl + bb) / ql, (a * zu + bb) / qu, w0, code, 1, r, wk.ac(1),
                 wk.ac(2), made, viol);
  }
  appendAffine(k, r, made, nd, b);
}

void affineCut(int k, const zancvxstruct::ZanCvxItem& it, const Node& nd, ZanCvxRows& b) {
  using zancvxstruct::wk;
  const int z = it.indices(1), w = it.indices(2);
  const double zl = nd.xl(z), zu = nd.xu(z);
  if (!(zl < nd.big && zu > -nd.big && zu - zl > 1e-8)) return;
  for (int j = 1; j <= it.nvars; ++j) wk.fixvars(j) = wk.repeats(j) = 0;
  const double z0 = nd.x(z), w0 = nd.x(w);
  if (unusablePoint(z0, nd.big) || unusablePoint(w0, nd.big)) return;
  const double q[4] = {it.coefficients(1), it.coefficients(2), it.coefficients(3),
                       it.coefficients(4)};
  if (it.functions(1) == 1) affineProduct(k, it.cuttype, z0, w0, q, nd, b);
  else affineRatio(k, it.cuttype, z0, w0, zl, zu, q, nd, b);
}

}  // namespace

void zancvxgencuts_(const Array1<int>& ialin, const Array1<int>& jalin,
                    const Array1<double>& alin, const int& objrow, const int& round, const int&, Array1<double>& rowa,
                    Array1<int>& rowia, Array1<int>& rowja, int& rowcnt, int& rownnz,
                    const int&, Array1<double>& rowlr, Array1<double>& rowur,
                    const Array1<double>& xl, const Array1<double>& xu,
                    const Array1<double>& x, const int&, const int&, const double& big) {
  using zancvxstruct::cvx;
  cvx.timetotal = zanstarttime_(cvx.timetotal);
  cvx.timecuts = zanstarttime_(cvx.timecuts);
  if (objrow >= 1 && objrow <= ialin.size()) cvx.objstart = ialin(objrow) - 1;
  const Node nd{xl, xu, x, big};
  ZanCvxRows b{rowa, rowia, rowja, rownnz, rowcnt, rowlr, rowur};
  ZanCvxRound rd{xl, xu, x, big, b};
  for (int k = 1; k <= cvx.ncx; ++k) {
    const zancvxstruct::ZanCvxItem& it = zancvxstruct::cx[static_cast<std::size_t>(k - 1)];
    if (it.skip == 1) continue;
    if (it.group == -1) absCut(it, nd, b);
    else if (it.group == 0 || (it.group == 1 && it.nvars == 2)) univariateCut(it, nd, b);
    else if (it.group == 6) affineCut(k, it, nd, b);
    else if (it.group >= 1 && it.group <= 5) zancvxgeneralcut_(k, rd);
  }
  zancvxquadstages_(jalin, alin, rd);
  zancvxtripletstage_(round, rd);
  zancvxendrows_(b);
  cvx.timecuts = zanendtime_(cvx.timecuts);
  cvx.timetotal = zanendtime_(cvx.timetotal);
}
