// Pseudo-cost branching: strong branching with reliability at every node, and the branching
// choice from the estimates.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/mip/zanmipbranch.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmipstruct.h"

ZanMipBranchStruct zanmipbranchstruct;

namespace {

constexpr double kAtBound = 1e-6;   // a value this close to a bound of the box sits on it
constexpr double kIntegral = 1e-6;  // a fraction this close to 0 or 1 is integral
constexpr int kMinIterations = 100; // iteration limit of a strong-branching LP, at least

// Fractions of the integer variables at x in the box (0: not a candidate) into xcoeff, and the
// missing pseudo-costs filled with the mean of the observed ones.
void fractions(const Array1<double>& x, const Array1<double>& lo, const Array1<double>& up) {
  ZanSpace& s = zanspace;
  ZanMipBranchStruct& b = zanmipbranchstruct;
  for (int i = 1; i <= s.numint; ++i) {
    double f = zanmipfrac(x(i));
    // A value within the tolerance of an integer is integral, on either side of it.
    if (f <= kIntegral || f >= 1 - kIntegral) f = 0;
    if (std::min(up(i) - x(i), x(i) - lo(i)) <= kAtBound) f = 0;
    if (s.branchit.size() >= i && s.branchit(i) == 0) f = 0;
    if (std::isnan(f)) f = 0;
    s.xcoeff(i) = f;
  }
  for (int i = 1; i <= s.numint; ++i) {
    if (b.pdncntall > 0 && b.pdncnt(i) == 0) b.pdnval(i) = b.pdnvalall / b.pdncntall;
    if (b.pupcntall > 0 && b.pupcnt(i) == 0) b.pupval(i) = b.pupvalall / b.pupcntall;
  }
}

double score(double a, double c) {
  const double s = zanmipbranchstruct.zanmipbrscorefactor;
  return s * std::max(a, c) + (1 - s) * std::min(a, c);
}

void observe(Array1<int>& cnt, Array1<double>& val, int& cntall, double& valall, int i,
             double gain) {
  const int old = cnt(i);
  cnt(i) = old + 1;
  val(i) = (old * val(i) + gain) / cnt(i);
  valall += val(i);
  cntall += 1;
}

// The LP of the node box with column i restricted to one side, solved to a verified result:
// true when that side holds no point of value below zub (proven infeasible or a verified
// bound above it). A strong-branching value alone, limited in iterations, proves nothing.
bool sidecutoff(const Array1<double>& lo, const Array1<double>& up, int i, double newlo,
                double newup, double zub) {
  ZanSpace& s = zanspace;
  const int n = s.n;
  Array1<double> l, u, point, marg;
  if (zanmem::zanchksizereal(l, n) != 0 || zanmem::zanchksizereal(u, n) != 0 ||
      zanmem::zanchksizereal(point, n) != 0 || zanmem::zanchksizereal(marg, n) != 0)
    return false;
  for (int k = 1; k <= n; ++k) l(k) = lo(k), u(k) = up(k);
  l(i) = newlo, u(i) = newup;
  int status = 0, quality = 9;
  double value = 0, dualvalue = 0;
  zansolvelp_(point, marg, status, value, dualvalue, s.c, l, u, s.infinity, quality);
  if (status == zanlpstatus::kInfeasible) return true;
  if (status == zanlpstatus::kOptimal && value > zub) return true;
  // Not cut off: the node LP goes back to the node's box for the strong branching that follows.
  zansolvelp_(point, marg, status, value, dualvalue, s.c, lo, up, s.infinity, quality);
  return false;
}

}  // namespace

void zanmipbranchinit_(int n) {
  ZanMipBranchStruct& b = zanmipbranchstruct;
  using namespace zanmem;
  const int size = std::max(n, 1);
  if (zanchksizeint(b.pdncnt, size) || zanchksizeint(b.pupcnt, size) ||
      zanchksizereal(b.pdnval, size) || zanchksizereal(b.pupval, size) ||
      zanchksizeint(b.pind, size) || zanchksizereal(b.pval, size) ||
      zanchksizereal(b.dnobj, size) || zanchksizereal(b.upobj, size)) {
    zanmipnomemory();
    zanmipbranchfree_();
    return;
  }
  for (int i = 1; i <= size; ++i) b.pdncnt(i) = b.pupcnt(i) = 0, b.pdnval(i) = b.pupval(i) = 1.0;
  b.pdncntall = b.pupcntall = 0;
  b.pdnvalall = b.pupvalall = 0;
  b.zanmipbrtrust = 8;
  b.zanmipbrscorefactor = 0.17f;
  b.zanmipbrlookahead = 15;
  b.zanmipbranchinitmem = 1;
}

void zanmipbranchfree_() {
  ZanMipBranchStruct& b = zanmipbranchstruct;
  b.pdncnt = {}, b.pupcnt = {}, b.pdnval = {}, b.pupval = {};
  b.pind = {}, b.pval = {}, b.dnobj = {}, b.upobj = {};
  b.zanmipbranchinitmem = 0;
}

int zanmippseudoinit_(Array1<double>& /*x*/, Array1<double>& lo, Array1<double>& up,
                      Array1<double>& marg, double zub) {
  ZanSpace& s = zanspace;
  ZanMipBranchStruct& b = zanmipbranchstruct;
  if (s.numint <= 0) return 0;
  s.sbtime = zanstarttime_(s.sbtime);
  struct Stop {
    ~Stop() { zanspace.sbtime = zanendtime_(zanspace.sbtime); }
  } stop;
  if (b.zanmipbranchinitmem == 0) zanmipbranchinit_(s.numint);
  if (b.zanmipbranchinitmem == 0) return 0;
  if (zanmem::zanchksizereal(s.ylevelprime, s.n) != 0 ||
      zanmem::zanchksizereal(s.xcoeff, s.n) != 0)
    return 0;
  int status = 0, quality = 9;
  double z = 0, dualvalue = 0;
  zansolvelp_(s.ylevelprime, marg, status, z, dualvalue, s.c, lo, up, s.infinity, quality);
  if (status != zanlpstatus::kOptimal) return 0;
  const Array1<double>& x = s.ylevelprime;
  fractions(x, lo, up);
  int count = 0;
  for (int i = 1; i <= s.numint; ++i) {
    const double f = s.xcoeff(i);
    if (f == 0 || std::min(b.pdncnt(i), b.pupcnt(i)) >= b.zanmipbrtrust) continue;
    ++count;
    b.pind(count) = i;
    b.pval(count) = b.pdnval(i) * f + b.pupval(i) * (1 - f);
  }
  if (count == 0) return 0;
  zanmip_insertion_sort_real(b.pind, b.pval, count);
  const int itlim = std::max(2 * static_cast<int>(std::floor(s.lpavgcnt)), kMinIterations);
  double best = 0;
  int stall = 0, fixes = 0;
  Array1<int> col;
  Array1<double> dn, upv, xv;
  if (zanmem::zanchksizeint(col, 1) || zanmem::zanchksizereal(dn, 1) ||
      zanmem::zanchksizereal(upv, 1) || zanmem::zanchksizereal(xv, 1))
    return 0;
  for (int c = 1; c <= count; ++c) {
    const int i = b.pind(c);
    const double xi = x(i);
    col(1) = i, xv(1) = xi, dn(1) = upv(1) = 0;
    zanlpstrongbranch_(zanrowmngtstruct.lpid, 1, itlim, col, dn, upv, xv);
    const double zd = dn(1), zu = upv(1);
    b.dnobj(c) = zd, b.upobj(c) = zu;
    const double fl = static_cast<double>(zanmipfloor(xi));
    const double ce = static_cast<double>(zanmipceiling(xi));
    // A side above the incumbent is fixed only when a verified solve confirms it; otherwise
    // its value says nothing and is not observed either.
    bool fixed = false;
    if (zu > zub) {
      if (sidecutoff(lo, up, i, ce, up(i), zub)) up(i) = fl, fixed = true;
    } else if (ce - xi > 0) {
      observe(b.pupcnt, b.pupval, b.pupcntall, b.pupvalall, i, std::fabs((zu - z) / (ce - xi)));
    }
    if (zd > zub) {
      if (sidecutoff(lo, up, i, lo(i), fl, zub)) lo(i) = ce, fixed = true;
    } else if (xi - fl > 0) {
      observe(b.pdncnt, b.pdnval, b.pdncntall, b.pdnvalall, i, std::fabs((zd - z) / (xi - fl)));
    }
    if (fixed) {
      // The node is solved again over its new box; the LP left by the checks is not the
      // node's, so no further value of this round would be.
      ++fixes;
      break;
    }
    const double sc = score(zd - z, zu - z);
    if (sc > best) {
      best = sc, stall = 0;
    } else if (++stall >= b.zanmipbrlookahead) {
      break;
    }
  }
  return fixes > 0 ? 2 : 0;
}

int zanmippseudobranch_(const Array1<double>& x, const Array1<double>& lo,
                        const Array1<double>& up, int& var) {
  ZanSpace& s = zanspace;
  const ZanMipBranchStruct& b = zanmipbranchstruct;
  if (b.zanmipbranchinitmem == 0 || s.numint <= 0) return 0;
  if (zanmem::zanchksizereal(s.xcoeff, s.n) != 0) return 0;
  fractions(x, lo, up);
  double best = 0;
  int chosen = 0;
  for (int i = 1; i <= s.numint; ++i) {
    const double f = s.xcoeff(i);
    if (f == 0) continue;
    const double sc = score(b.pdnval(i) * f, b.pupval(i) * (1 - f));
    if (sc > 0 && sc > best) best = sc, chosen = i;
  }
  if (chosen == 0) return 0;
  var = chosen;
  return 1;
}
