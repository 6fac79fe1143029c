// Degeneracy levels of the LCP/QP solver. A zero step blocked by an inequality gathers every
// candidate with a zero residual, gives the inequalities among them an artificial residual of
// 1 and runs the ratio tests and exchanges on that set alone at a higher level, the objective
// of the level below put aside in flev. The level is left when an equality blocks, when the
// auxiliary problem is optimal, or when no degenerate candidate blocks the direction.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "filtersd/glcpd_internal.h"
#include "filtersd/kernels.h"
#include "filtersd/schurQR.h"
#include "newsolver/core/zanunits.h"

namespace filtersd::detail {

namespace {

constexpr double kNoStep = 1e100;

// Moves the candidates of positions n+1..jend with a zero residual to the front of that range
// (plev: the last of them), perturbing the residuals of the inequalities to 1.
void gather(Lcp& c, int jend) {
  c.st.plev = c.n;
  for (int j = c.n + 1; j <= jend; ++j) {
    const int i = std::abs(c.ilist(j));
    if (c.r(i) != 0.0) continue;
    ++c.st.plev;
    iexch_(c.ilist(j), c.ilist(c.st.plev));
    if (c.bl(i) < c.bu(i)) c.r(i) = 1.0;
  }
}

void clear_residuals(Lcp& c, int jend) {
  for (int j = c.n + 1; j <= jend; ++j) c.r(std::abs(c.ilist(j))) = 0.0;
}

void open_level(Lcp& c, int lev) {
  c.flev(lev - 1) = c.f;
  c.st.lev = lev;
  c.lend(lev) = c.st.plev;
  c.f = 0.0;
}

void print_level_set(Lcp& c, int lev) {
  c.print_candidates(c.lend(lev));
  std::vector<double> den;
  for (int j = c.n + 1; j <= c.lend(lev); ++j) den.push_back(c.w(std::abs(c.ilist(j))));
  if (!den.empty()) c.print_reals("denominators", RV(den.data()), 1, static_cast<int>(den.size()));
}

// What follows the ratio test of a level.
enum class Next { kExchangeHere, kExchangeLevel1, kNewLevel, kLeave };

}  // namespace

Go Lcp::degenerate() {
  gather(*this, lend(1));
  if (st.plev <= n + 1) {
    st.qj = n + 1;
    r(st.q) = 0.0;
    return Go::kExchange;
  }
  open_level(*this, 2);
  st.qj = alphac.ppos;
  st.q = st.p;
  if (iprint > 0) level_line(2);
  return Go::kLevelRatio;
}

namespace {

// The candidate q at qj blocks the direction at level L.
Next blocked(Lcp& c, double& ff) {
  Lcpstate& st = c.st;
  Alphac& al = alphac;
  const int lev = st.lev;
  st.q = std::abs(c.ilist(st.qj));
  const int q = st.q;
  al.alpha = c.r(q) / c.w(q);
  ff = al.alpha * al.slope + c.f;
  if (c.iprint > 1) {
    zanio::writefree(c.nout, {"alpha =", al.alpha, "   p =", st.p, "   q =", q});
    zanio::write(c.nout, "('r(p),r(q),w(q) =',3e15.7)", {c.r(st.p), c.r(q), c.w(q)});
  }
  if (c.is_eq(q)) {
    clear_residuals(c, c.lend(2));
    al.alpha = 0.0;
    st.lev = 1;
    c.f = c.flev(1);
    if (c.iprint > 1)
      zanio::writefree(c.nout, {"EQTY:   p =", st.p, "   q =", q, "   return to level 1"});
    return Next::kExchangeLevel1;
  }
  if (al.alpha != 0.0) return Next::kExchangeHere;
  if (c.maxlev <= lev + 1) {
    c.ifail = 8;
    return Next::kLeave;
  }
  c.r(q) = 0.0;
  gather(c, c.lend(lev));
  if (st.plev > c.n + 1) {
    open_level(c, lev + 1);
    if (c.iprint > 1) zanio::writefree(c.nout, {"degeneracy: increase level to ", lev + 1});
    if (c.iprint > 0) c.level_line(lev + 1);
    return Next::kNewLevel;
  }
  st.qj = c.n + 1;
  return Next::kExchangeHere;
}

// The exchange of p and q at level L and the update of the level's residuals.
Go level_exchange(Lcp& c, double ff) {
  Lcpstate& st = c.st;
  Alphac& al = alphac;
  const int lev = st.lev;
  ++infoc.nmoves;
  if (c.iprint > 1) zanio::writefree(c.nout, {"replace", st.p, " by", st.q});
  pivot_(st.p, st.q, c.n, st.nm, c.a, c.la, c.e, c.fws(), c.flws(), c.ifail, infoc.npivots);
  if (c.ifail == 7) return Go::kReturn;
  if (c.ifail > 0) {
    if (c.iprint > 0) zanio::writefree(c.nout, {"failure detected in pivot (2)"});
    return Go::kRestart;
  }
  for (int j = c.n + 1; j <= c.lend(lev); ++j) {
    const int i = std::abs(c.ilist(j));
    c.r(i) -= c.w(i) * al.alpha;
    if (std::fabs(c.r(i)) <= st.tol) c.r(i) = 0.0;
  }
  c.f = ff;
  c.r(st.p) = al.alpha <= st.tol ? 0.0 : al.alpha;
  iexch_(c.ilist(al.ppos), c.ilist(st.qj));
  if (c.iprint > 0) c.level_line(lev);
  if (c.multipliers() != 0) return Go::kRestart;
  if (c.out_of_time()) return Go::kReturn;
  if (c.iprint > 2) {
    c.costs_vector(c.nout);
    c.print_counts(c.nout);
  }
  return Go::kLevelRatio;
}

// Pricing at level L: kLevelRatio with new denominators, kPricing or kTest after the optimum
// of the auxiliary problem, or a way out of the solve.
Go level_pricing(Lcp& c) {
  Lcpstate& st = c.st;
  Alphac& al = alphac;
  for (;;) {
    if (optest_(c.neq + 1, c.n - c.k, c.r, c.e, c.ilist, al.slope, al.ppos) != 0) {
      c.ifail = 18;
      return Go::kReturn;
    }
    if (-al.slope <= st.gtol) {
      if (c.iprint > 1) zanio::writefree(c.nout, {"return to level 1"});
      st.lev = 1;
      c.f = c.flev(1);
      clear_residuals(c, c.lend(2));
      if (al.slope != 0.0 || st.phase < 1) return Go::kPricing;
      // The exchanges at the higher levels changed the reduced gradient: the test needs its
      // length at the new basis, not the one from before the release.
      st.gg = 0.0;
      for (int j = c.n - c.k + 1; j <= c.n; ++j) st.gg += c.r(c.ilist(j)) * c.r(c.ilist(j));
      infoc.rgnorm = std::sqrt(st.gg);
      return Go::kTest;
    }
    iexch_(c.ilist(al.ppos), c.ilist(c.n - c.k));
    al.ppos = c.n - c.k;
    st.plus = c.ilist(al.ppos) >= 0;
    st.p = std::abs(c.ilist(al.ppos));
    const int p = st.p;
    al.slope = c.r(p);
    if (tfbsub_(c.n, c.a, c.la, p, c.g, c.s(), c.fws(), c.flws(), c.e(p), 0) != 0)
      return Go::kRestart;
    al.slope = scpr_(0.0, c.s(), c.g, c.n);
    if (c.ilist(al.ppos) < 0) al.slope = -al.slope;
    if (c.r(p) * al.slope > 0.0) {
      if (std::fabs(al.slope - c.r(p)) > 0.5 * std::max(std::fabs(al.slope), std::fabs(c.r(p))))
        return Go::kRestart;
      st.snorm = c.e(p);
      form_ats_(c.n + 1, c.lend(st.lev), c.n, st.plus, c.a, c.la, c.s(), c.w, c.ilist,
                st.snorm * st.tol);
      return Go::kLevelRatio;
    }
    c.r(p) = 0.0;
  }
}

// No degenerate candidate of level L blocks the direction: back to level L - 1.
Go unblocked(Lcp& c) {
  Lcpstate& st = c.st;
  const int lev = st.lev;
  for (int j = c.n + 1; j <= c.lend(lev); ++j) {
    const int i = std::abs(c.ilist(j));
    c.w(i) = std::min(c.w(i), 0.0);
    c.r(i) = 0.0;
  }
  form_ats_(c.lend(lev) + 1, c.lend(lev - 1), c.n, st.plus, c.a, c.la, c.s(), c.w, c.ilist,
            st.snorm * st.tol);
  st.lev = lev - 1;
  c.f = c.flev(st.lev);
  if (c.iprint > 1)
    zanio::writefree(c.nout, {"UNBOUNDED:   p =", st.p, "   return to level", st.lev});
  if (st.lev >= 2) return Go::kLevelRatio;
  if (c.iprint > 2) {
    c.costs_vector(c.nout);
    c.print_counts(6);
  }
  return Go::kRatioPrints;
}

}  // namespace

Go Lcp::level_ratio() {
  for (;;) {
    const int lev = st.lev;
    if (iprint > 2) print_level_set(*this, lev);
    st.qj = 0;
    alphac.alpha = kNoStep;
    for (int j = n + 1; j <= lend(lev); ++j) {
      const int i = std::abs(ilist(j));
      if (w(i) > 0.0 && r(i) >= 0.0) {
        const double z = (r(i) + st.tol) / w(i);
        if (z < alphac.alpha) {
          alphac.alpha = z;
          st.qj = j;
        }
      }
    }
    if (out_of_time()) return Go::kReturn;
    if (st.qj == 0) {
      const Go to = unblocked(*this);
      if (to == Go::kLevelRatio) continue;
      return to;
    }
    double ff = 0.0;
    switch (blocked(*this, ff)) {
      case Next::kExchangeLevel1: return Go::kExchange;
      case Next::kLeave: return Go::kReturn;
      case Next::kNewLevel: continue;
      case Next::kExchangeHere: break;
    }
    const Go after = level_exchange(*this, ff);
    if (after != Go::kLevelRatio) return after;
    const Go priced = level_pricing(*this);
    if (priced != Go::kLevelRatio) return priced;
  }
}

}  // namespace filtersd::detail
