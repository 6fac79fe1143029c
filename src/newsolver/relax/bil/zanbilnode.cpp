// Bilinear family at a node: the bound-factor rows of every bound-factor template at the
// node's bounds (initial rows), and in each cut round the bound-factor rows and substitution
// cuts that the LP point violates.
//
// A bound-factor row multiplies the linear inequality a'x in [l, h] by the distance of y from
// one of its bounds, each product x*y replaced by its auxiliary:
//   (y - ylo)*(a'x - l) >= 0, (yup - y)*(a'x - l) >= 0   on the side l,
//   (y - ylo)*(a'x - h) <= 0, (yup - y)*(a'x - h) <= 0   on the side h,
// the side being the one of smaller magnitude. With sign s = 1 for (y - ylo) and s = -1 for
// (yup - y), and yb the bound, s*(y - yb)*(a'x - c) expands to
//   sum s*a(p)*w(p) - s*yb*a(p)*x(p) - s*c*y + s*yb*c.
#include <algorithm>
#include <cmath>
#include <utility>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanbilrows.h"
#include "newsolver/relax/bil/zanbilstruct.h"

namespace {

using namespace zanbilstruct;

// The side of the template's inequality that its rows multiply: the bound of smaller
// magnitude, and whether it is the lower one.
struct Side {
  double c = 0;
  bool lower = false;
};

Side sideOf(int k, const Array1<double>& lrlin, const Array1<double>& urlin) {
  const int r = initrowid(k);
  const double l = lrlin(r), h = urlin(r);
  return std::fabs(l) < std::fabs(h) ? Side{l, true} : Side{h, false};
}

// Builds the bound-factor row of template k for the factor s*(y - yb) in row; returns its
// sides through lo and up (infinity for the open one).
void boundFactorRow(ZanBilRow& row, int k, const Side& side, double s, double yb,
                    const Array1<double>& alin, double infinity, double& lo, double& up) {
  for (int e = initiaref(k); e < initiaref(k + 1); ++e) {
    const int ref = initaref(e);
    const double v = ref > 0 ? s * alin(ref) : ref < 0 ? -s * alin(-ref) * yb : -s * side.c;
    row.add(initjaref(e), v);
  }
  const double rhs = -s * yb * side.c;
  lo = side.lower ? rhs : -infinity;
  up = side.lower ? infinity : rhs;
}

// Entries of template k's rows: its distinct columns.
int entries(int k) { return zanbildistinct(initjaref, initiaref(k), initiaref(k + 1) - 1); }

// Statistics of one call: smallest, largest and total rows, and the running average.
void tally(int rows, int calls, int& least, int& most, int& total, double& average) {
  least = std::min(least, rows);
  most = std::max(most, rows);
  total += rows;
  average += (rows - average) / std::max(calls, 1);
}

// ---- Cuts ----------------------------------------------------------------------------------

// The node and point a cut round works at.
struct Round {
  const Array1<double>& xlo;
  const Array1<double>& xup;
  const Array1<double>& x;
  const Array1<double>& alin;
  const Array1<int>& ialin;
  const Array1<int>& jalin;
  const Array1<double>& lrlin;
  const Array1<double>& urlin;
  double infinity;
  int appended = 0;     // rows appended by this call
  int efficacious = 0;  // of them, the efficacious ones
  bool full = false;    // the buffer refused a row: nothing more is appended
};

// Appends the row (s >= lo when atleast, else s <= up) when the point violates it by more
// than 1e-8 and it passes the ratio check; counts its efficacy.
bool offer(ZanBilRow& row, Round& R, bool atleast, double lo, double up) {
  const double s = row.activity(R.x);
  const double viol = atleast ? lo - s : s - up;
  if (!(viol > 1e-8) || !row.balanced() || !row.accurate(atleast ? lo : up)) return false;
  const double norm2 = row.norm2();
  const double efficacy = std::fabs(s) < bil.efftol ? viol
                          : norm2 > 1e-8             ? viol / std::sqrt(norm2)
                                                     : 0.0;
  if (efficacy > bil.efftol) ++R.efficacious;
  row.accept(lo, up);
  ++R.appended;
  return true;
}

int boundFactorCuts(ZanBilRow& row, Round& R) {
  const int before = R.appended;
  for (int k = 1; k <= bil.nbftempl && !R.full; ++k) {
    const Side side = sideOf(k, R.lrlin, R.urlin);
    if (!(std::fabs(side.c) < 1e8)) continue;
    const int y = initcolid(k);
    for (const auto& [s, yb] : {std::pair{1.0, R.xlo(y)}, std::pair{-1.0, R.xup(y)}}) {
      if (!row.open(entries(k))) {
        R.full = true;
        break;
      }
      double lo = 0, up = 0;
      boundFactorRow(row, k, side, s, yb, R.alin, R.infinity, lo, up);
      offer(row, R, side.lower, lo, up);
    }
  }
  return R.appended - before;
}

// One McCormick estimator of x*y: alpha*x + beta*y - alpha*beta.
struct Estimator {
  double alpha, beta;
};

// The under- or overestimator of x*y over [xl, xu] x [yl, yu] chosen at (x0, y0): the
// larger underestimator or the smaller overestimator there, the second one on ties.
Estimator mccormick(bool under, double xl, double xu, double yl, double yu, double x0,
                    double y0) {
  const Estimator first = under ? Estimator{yl, xl} : Estimator{yu, xl};
  const Estimator second = under ? Estimator{yu, xu} : Estimator{yl, xu};
  const auto value = [x0, y0](const Estimator& e) {
    return e.alpha * x0 + e.beta * y0 - e.alpha * e.beta;
  };
  const double v1 = value(first), v2 = value(second);
  return (under ? v1 > v2 : v1 < v2) ? first : second;
}

// The substitution template t's defining row: Z = (sum a(p)*x(p) - b)/d for the row
// sum a(p)*x(p) + q*Z = b, d = -q. False when the row does not define Z as an equality.
struct Definition {
  int row = 0;
  double b = 0, d = 0;
};

bool definition(int z, const Round& R, Definition& def) {
  const Array1<int>& introrow = zanspace.introrow;  // auxiliaries only: from norig + 1
  const bool listed = z >= introrow.lo() && z - introrow.lo() < introrow.size();
  def.row = listed ? introrow(z) : 0;
  if (def.row < 1 || def.row + 1 > R.ialin.size() || def.row > R.urlin.size()) return false;
  if (!(std::fabs(R.urlin(def.row) - R.lrlin(def.row)) < 1e-8)) return false;
  double q = 0;
  for (int e = R.ialin(def.row); e < R.ialin(def.row + 1); ++e)
    if (R.jalin(e) == z) q = R.alin(e);
  def.b = R.urlin(def.row);
  def.d = -q;
  return q != 0;
}

// Builds the lower (s <= U) or upper (s >= L) cut of template t in row, with its side; false
// when a product of the defining row has no column in the template.
bool substitutionRow(ZanBilRow& row, int t, bool upper, const Definition& def, const Round& R,
                     double& side) {
  const int z = cutssumid(t), y = std::abs(cutscolid(t)), w = cutsbilid(t);
  for (int e = cutsialin(t); e < cutsialin(t + 1); ++e) row.add(cutsjalin(e), 0.0);
  const double yl = R.xlo(y), yu = R.xup(y), y0 = R.x(y);
  side = 0;
  if (!row.addto(w, -1.0) || !row.addto(y, -def.b / def.d)) return false;
  for (int e = R.ialin(def.row); e < R.ialin(def.row + 1); ++e) {
    const int v = R.jalin(e);
    if (v == z) continue;
    const double c = R.alin(e) / def.d;
    const bool under = upper ? c < 0 : c >= 0;
    if (v == y) {  // the square y*y: tangent at y0 below, secant above
      const double slope = under ? 2 * y0 : yl + yu, rest = under ? y0 * y0 : yl * yu;
      if (!row.addto(y, c * slope)) return false;
      side += c * rest;
      continue;
    }
    const Estimator m = mccormick(under, R.xlo(v), R.xup(v), yl, yu, R.x(v), y0);
    if (!row.addto(v, c * m.alpha) || !row.addto(y, c * m.beta)) return false;
    side += c * m.alpha * m.beta;
  }
  return true;
}

// At most one cut per template: the preferred side first, then the other one.
int substitutionCuts(ZanBilRow& row, Round& R) {
  const int before = R.appended;
  for (int t = 1; t <= bil.nsubtempl && !R.full; ++t) {
    Definition def;
    if (!definition(cutssumid(t), R, def)) continue;
    const int w = cutsbilid(t);
    const bool upperfirst = R.x(w) - R.xlo(w) > R.xup(w) - R.x(w);
    for (const bool upper : {upperfirst, !upperfirst}) {
      if (!row.open(cutsialin(t + 1) - cutsialin(t))) {
        R.full = true;
        break;
      }
      double side = 0;
      if (!substitutionRow(row, t, upper, def, R, side)) break;
      const double lo = upper ? side : -R.infinity, up = upper ? R.infinity : side;
      if (offer(row, R, upper, lo, up)) break;
    }
  }
  return R.appended - before;
}

void recordStop(int round) {
  ++bil.stopcount;
  bil.minstopround = std::min(bil.minstopround, round);
  bil.maxstopround = std::max(bil.maxstopround, round);
  bil.avgstopround += (round - bil.avgstopround) / bil.stopcount;
}

}  // namespace

void zanbilgeninit_(const int&, Array1<double>& rowa, Array1<int>& rowia, Array1<int>& rowja,
                    int& rownnz, int& rowcnt, Array1<double>& rowlr, Array1<double>& rowur,
                    const Array1<double>& alin, const Array1<int>&, const Array1<int>&,
                    const Array1<double>& lrlin, const Array1<double>& urlin,
                    const Array1<double>& xlo, const Array1<double>& xup,
                    const Array1<double>&, const double& infinity) {
  if (bil.ninitrows <= 0) return;
  bil.time = zanstarttime_(bil.time);
  ZanBilRow row(rowa, rowia, rowja, rowlr, rowur, rowcnt, rownnz);
  const int before = rowcnt;
  bool full = false;
  for (int k = 1; k <= bil.nbftempl && !full; ++k) {
    const Side side = sideOf(k, lrlin, urlin);
    if (!(std::fabs(side.c) < infinity / 10)) continue;
    const int y = initcolid(k);
    for (const auto& [s, yb] : {std::pair{1.0, xlo(y)}, std::pair{-1.0, xup(y)}}) {
      if (!row.open(entries(k))) {
        full = true;
        break;
      }
      double lo = 0, up = 0;
      boundFactorRow(row, k, side, s, yb, alin, infinity, lo, up);
      if (row.balanced() && row.accurate(side.lower ? lo : up)) row.accept(lo, up);
    }
  }
  row.close();
  ++bil.initcalls;
  tally(rowcnt - before, bil.initcalls, bil.mininit, bil.maxinit, bil.totinit, bil.avginit);
  bil.time = zanendtime_(bil.time);
}

void zanbilgencuts_(const int&, Array1<double>& rowa, Array1<int>& rowia, Array1<int>& rowja,
                    int& rowcnt, int& rownnz, Array1<double>& rowlr, Array1<double>& rowur,
                    const Array1<double>& xlo, const Array1<double>& xup,
                    const Array1<double>& x, const int&, const double& infinity,
                    const Array1<double>& alin, const Array1<int>& ialin,
                    const Array1<int>& jalin, const int&, const int&, const int&,
                    const int& round, const Array1<double>& lrlin,
                    const Array1<double>& urlin) {
  if (round > 1 && bil.nodeactive == 0) return;
  bil.nodeactive = 1;
  if (bil.maxcutrows == 0) return;
  bil.time = zanstarttime_(bil.time);
  ZanBilRow row(rowa, rowia, rowja, rowlr, rowur, rowcnt, rownnz);
  Round R{xlo, xup, x, alin, ialin, jalin, lrlin, urlin, infinity};
  const int bfcuts = bil.ninitrows > 0 ? boundFactorCuts(row, R) : 0;
  const int subcuts = substitutionCuts(row, R);
  row.close();
  if (bil.effchk == 1 && static_cast<double>(R.efficacious) / bil.maxcutrows < bil.efffrac)
    bil.nodeactive = 0;
  ++bil.cutcalls;
  tally(bfcuts, bil.cutcalls, bil.minbfcuts, bil.maxbfcuts, bil.totbfcuts, bil.avgbfcuts);
  tally(subcuts, bil.cutcalls, bil.minsubcuts, bil.maxsubcuts, bil.totsubcuts,
        bil.avgsubcuts);
  if (round == bil.bilrel || bil.nodeactive == 0) recordStop(round);
  bil.time = zanendtime_(bil.time);
}
