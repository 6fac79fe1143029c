// Filing of one envelope cut: the violation threshold, the scaling of a small violation, the
// coefficient tests and the row appended to the relaxation's buffer.
#include <cmath>

#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvstruct.h"

namespace {

constexpr double kZero = 1e-12;   // below: the coefficient is dropped
constexpr double kTiny = 1e-8;    // [kZero, kTiny): too small to keep
constexpr double kHuge = 1e8;     // above: too large to keep

// Zeroes a negligible coefficient; false when its magnitude rejects the cut.
bool keepable(double& c) {
  const double m = std::fabs(c);
  if (m < kZero) {
    c = 0;
    return true;
  }
  return m <= kHuge && m >= kTiny;
}

// Magnitudes of two nonzero coefficients within eight orders of each other.
bool balanced(double a, double b) {
  const double ma = std::fabs(a), mb = std::fabs(b);
  if (ma <= kZero || mb <= kZero) return true;
  const double r = ma / mb;
  return r >= 1e-8 && r <= 1e8;
}

}  // namespace

void zanenvaddcut_(int& nrows, int& nnz, Array1<int>& rowia, Array1<double>& rowlr,
                   Array1<double>& rowur, Array1<int>& rowja, Array1<double>& rowa,
                   const int& xi, const int& yi, const int& wi, double& cx, double& cy,
                   const double& cw, double& rhs, const double& viol, const double& infinity) {
  zanenvstruct::ZanEnvRecord& e = zanenvstruct::env;
  if (!(viol - e.threshold > 1e-8)) return;
  // A cut the point does not violate would be scaled by a negative factor, which reverses
  // the inequality: such a cut adds nothing and is not filed.
  if (!(viol > 0)) return;
  double w = cw;
  if (viol < 1e-5) {
    const double s = 1e-5 / viol;
    cx *= s, cy *= s, w *= s, rhs *= s;
  }
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(w) || !std::isfinite(rhs))
    return;
  if (std::fabs(rhs) > kHuge) return;
  if (std::fabs(rhs) < kZero) rhs = 0;
  if (!keepable(cx) || !keepable(cy) || !keepable(w)) return;
  if (cx == 0 && cy == 0) return;
  if (w == 0) return;   // a row without w would bound x and y alone
  if (!balanced(cx, cy) || !balanced(cx, w) || !balanced(cy, w)) return;
  ++e.ncuts;
  const int r = ++nrows;
  rowia(r) = nnz + 1;
  rowur(r) = rhs;
  rowlr(r) = -infinity;
  if (cx != 0) ++nnz, rowja(nnz) = xi, rowa(nnz) = cx;
  if (cy != 0) ++nnz, rowja(nnz) = yi, rowa(nnz) = cy;
  ++nnz, rowja(nnz) = wi, rowa(nnz) = w;
}
