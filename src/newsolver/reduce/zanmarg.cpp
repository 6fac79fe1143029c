// Marginals-based reduction: a variable at a bound of the relaxation with
// reduced cost m of the sign that bound calls for cannot move farther than
// (target - relaxation value) / |m| into its range without the relaxation
// value exceeding the target. Node-level
// use, the store of the root marginals and their reuse with a better target,
// and the interval rule of square terms.
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

enum class Side { kNone, kLower, kUpper };

/// The side of its range at which variable i gives a bound, or kNone. The marginals are
/// reduced costs of a minimisation: at the lower bound a positive one says the value grows as
/// the variable rises, at the upper bound a negative one says it grows as the variable falls.
/// Only such a marginal limits how far the variable can move into its range; one of the other
/// sign (a dual tolerance can let a small one through) proves nothing and moves nothing. The
/// upper side is tested first, so a variable within bndtol of both bounds takes the side its
/// marginal points to. kNone also for a narrow range, a small marginal or an interior point.
Side sideOf(double lo, double up, double x, double m, double margtol, double bndtol) {
  if (!(up - lo > bndtol) || !(std::fabs(m) > margtol)) return Side::kNone;
  if (x > up - bndtol && m < 0) return Side::kUpper;
  if (x < lo + bndtol && m > 0) return Side::kLower;
  return Side::kNone;
}

/// Raises lo to v by the gain and snap rule of the bound update, on one side
/// only.
void raiseOnly(double& lo, double up, double v, int& status) {
  if (v - lo > kZanBoundGain) {
    lo = v;
    if (lo > up && lo < up + kZanBoundGain) lo = up;
    status = 1;
  }
}

void lowerOnly(double lo, double& up, double v, int& status) {
  if (up - v > kZanBoundGain) {
    up = v;
    if (up < lo && up > lo - kZanBoundGain) up = lo;
    status = 1;
  }
}

void releaseRoot() {
  ZanSpace& z = zanspace;
  z.rtbnd = {};
  z.rtmarg = {};
  z.rtind = {};
  z.rtupper = {};
}

}  // namespace

void zanreduce_(Array1<double>& lo, const Array1<double>& point, Array1<double>& up,
                const Array1<double>& marg, double margtol, double bndtol, double relvalue,
                double upper, int& status, int count) {
  const ZanSpace& z = zanspace;
  if (z.debug > 9) zanio::write(z.dout, "(a)", {">>> entered zanreduce"});
  int intreduced = 0;
  for (int i = 1; i <= count; ++i) {
    const Side side = sideOf(lo(i), up(i), point(i), marg(i), margtol, bndtol);
    if (side == Side::kNone) continue;
    const double d = (upper - relvalue) / std::fabs(marg(i));
    int moved = 0;
    if (side == Side::kUpper)
      raiseOnly(lo(i), up(i), up(i) - d, moved);
    else
      lowerOnly(lo(i), up(i), lo(i) + d, moved);
    if (moved == 1) {
      status = 1;
      if (i <= z.numint) ++intreduced;
    }
  }
  if (z.debug > 9) {
    zanio::write(z.dout, "(' >>> ', a, t35, i10)", {"number of integers reduced =", intreduced});
    zanio::write(z.dout, "(a)", {">>> exiting zanreduce"});
    zanio::write(z.dout, "(' >>> ', a, t35, i10)", {">>> with success", status});
  }
}

void zansetrtmarg_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& point,
                   const Array1<double>& marg, int count, int& numrtmarg, double margtol,
                   double bndtol) {
  numrtmarg = 0;
  if (count <= 0) return;
  int k = 0;
  for (int i = 1; i <= count; ++i)
    if (sideOf(lo(i), up(i), point(i), marg(i), margtol, bndtol) != Side::kNone) ++k;
  if (k == 0) return;
  ZanSpace& z = zanspace;
  if (zanmem::zanchksizereal(z.rtbnd, k) || zanmem::zanchksizereal(z.rtmarg, k) ||
      zanmem::zanchksizeint(z.rtind, k) || zanmem::zanchksizelogical(z.rtupper, k)) {
    releaseRoot();
    return;
  }
  k = 0;
  for (int i = 1; i <= count; ++i) {
    const Side side = sideOf(lo(i), up(i), point(i), marg(i), margtol, bndtol);
    if (side == Side::kNone) continue;
    ++k;
    z.rtind(k) = i;
    z.rtmarg(k) = std::fabs(marg(i));
    z.rtupper(k) = side == Side::kUpper ? 1 : 0;
    z.rtbnd(k) = side == Side::kUpper ? up(i) : lo(i);
  }
  numrtmarg = k;
}

void zanreducert_(double, double relvalue, double target, int& improved, Array1<double>& xlored,
                  Array1<double>& xupred) {
  const ZanSpace& z = zanspace;
  for (int k = 1; k <= z.numrtmarg; ++k) {
    const int a = z.rtind(k);
    const double d = (target - relvalue) / z.rtmarg(k);
    if (z.rtupper(k) != 0)
      raiseOnly(xlored(a), xupred(a), z.rtbnd(k) - d, improved);
    else
      lowerOnly(xlored(a), xupred(a), z.rtbnd(k) + d, improved);
  }
}

void zanreducefromrt_(Array1<double>& lo, Array1<double>& up, const Array1<double>& xlored,
                      const Array1<double>& xupred, int& success) {
  ZanSpace& z = zanspace;
  success = 0;
  for (int k = 1; k <= z.numrtmarg; ++k) {
    const int a = z.rtind(k);
    int changed = 0;
    zanreduceit_(lo(a), up(a), xlored(a), xupred(a), changed, kZanLpRounding);
    if (changed == 0) continue;
    success = 1;
    if (z.typeofvar.size() >= a && z.typeofvar(a) > 0)
      zanreduceint_(lo(a), up(a), z.inttol, changed);
  }
}

void zanreducesquare_(double& xlo, double& xup, double& ylo, double& yup, int& changed) {
  const double a = xlo * xlo, b = xup * xup;
  double big = std::isnan(a) ? b : a;
  if (!std::isnan(b) && b > big) big = b;
  double small = std::isnan(a) ? b : a;
  if (!std::isnan(b) && b < small) small = b;
  // Squares of bounds and their square roots: of the true sign, within a few ulp.
  zanreduceit_(ylo, yup, xlo * xup < 0 ? 0.0 : small, big, changed, kZanProductRounding);
  const double inf = zanspace.infinity;
  const double g = ylo < inf ? std::sqrt(ylo) : inf;
  const double h = yup < inf ? std::sqrt(yup) : inf;
  double newlo = -h, newup = h;
  if (xlo > -g) newlo = g;
  if (xup < g) newup = -g;
  zanreduceit_(xlo, xup, newlo, newup, changed, kZanProductRounding);
}
