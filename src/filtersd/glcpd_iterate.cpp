// The steps of one iteration of the LCP/QP solver: the release of an active index, the
// free-variable step, the denominators, the ratio test, the step, and the exchange.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "filtersd/glcpd_internal.h"
#include "filtersd/kernels.h"
#include "filtersd/schurQR.h"
#include "filtersd/sparseA.h"
#include "newsolver/core/zanunits.h"

namespace filtersd::detail {

namespace {
// Carries the solver through one iteration as a chain of steps, where the returned Go value names
// the next step. A direction s comes from a released active index p or from the free variables
// together, and gives the rates w at which the candidate residuals fall. The ratio test then finds
// the step limit amax and the blocking position qj, x and the residuals move, and the exchange
// swaps p and q. The steps communicate through lcpstate, alphac and the signed list ilist
// (negative entry: upper side), so each relies on values left by earlier ones.
constexpr double kNoStep = 1e100;   // "no step bound yet" of the ratio tests
}

Go Lcp::release() {
  Alphac& al = alphac;
  st.p = std::abs(ilist(al.ppos));
  const int p = st.p;
  if (iprint > 1) zanio::write(6, "('CHOOSE p =',i5)", {p});
  al.slope = r(p);
  // Position n - k is the last active one, just before the free variables at n - k + 1..n. If
  // nothing blocks the step, raising k by one makes p free without moving it.
  iexch_(ilist(al.ppos), ilist(n - k));
  al.ppos = n - k;
  st.ig = 0;
  if (tfbsub_(n, a, la, p, g, s(), fws(), flws(), e(p), 0) != 0) return Go::kRestart;
  al.slope = scpr_(0.0, s(), g, n);
  const bool upper = ilist(al.ppos) < 0;
  if (upper) al.slope = -al.slope;
  // A zero slope or one of the opposite sign contradicts the multiplier, so r(p) is cleared and
  // pricing goes on without it.
  if (r(p) * al.slope <= 0.0) {
    r(p) = 0.0;
    return Go::kPricing;
  }
  // The slope from s and g must roughly confirm r(p): -2 against -1.5 passes (0.5 <= 1), while -2
  // against -0.8 forces a restart (1.2 > 1).
  if (std::fabs(al.slope - r(p)) > 0.5 * std::max(std::fabs(al.slope), std::fabs(r(p))))
    return Go::kRestart;
  // Chooses between moving along s and along -s. A slope of -2 gives plus = true on the lower side
  // and plus = false on the upper side, where the slope was negated above.
  st.plus = upper != (al.slope < 0.0);
  st.f0 = f;
  st.snorm = e(p);
  return Go::kDenominators;
}

Go Lcp::free_step() {
  st.p = 0;
  // ig = 0 marks the start of a new sequence of free-variable steps: f0 is reset and the first
  // reduced gradient goes into slot 1 of the step-length memory.
  if (st.ig == 0) {
    st.ig = 1;
    st.ngv = 1;
    st.f0 = f;
    ws(lcpdc.ggfirst) = st.gg;
    infoc.rgnorm = std::sqrt(st.gg);
    if (kmax * maxg < k) return leave(9);
    store_rg_(k, 1, ws.sub(lcpdc.gsfirst), r, ilist.sub(n - k + 1));
  }
  if (zprod_(k, n, a, la, s(), r, w, ilist, fws(), flws()) != 0) return Go::kRestart;
  double& slope = alphac.slope;
  slope = scpr_(0.0, s(), g, n);
  // zprod_ solves with -r on the free variables, so s'g should come out near -gg. With gg = 4, a
  // slope of -3.5 passes and one of -1 restarts (3 > 2).
  if (std::fabs(slope + st.gg) > 0.5 * std::max(std::fabs(slope), st.gg)) return Go::kRestart;
  st.snorm = xlen_(0.0, s(), n);
  st.plus = true;
  return Go::kDenominators;
}

Go Lcp::denominators() {
  // The threshold scales with the length of s: a rate no larger than snorm * tol becomes 0, and
  // that candidate can then neither block nor change its residual.
  form_ats_(n + 1, lend(1), n, st.plus, a, la, s(), w, ilist, st.snorm * st.tol);
  return Go::kRatioPrints;
}

Go Lcp::ratio_prints() {
  if (iprint > 2) {
    print_reals("x variables", x, 1, n);
    print_candidates(lend(1));
    std::vector<double> den;
    for (int j = n + 1; j <= lend(1); ++j) den.push_back(w(std::abs(ilist(j))));
    if (!den.empty()) print_reals("denominators", RV(den.data()), 1, static_cast<int>(den.size()));
  }
  return Go::kRatio;
}

namespace {

// Free variables moving towards a bound; false when the list is corrupt.
bool free_variable_bounds(Lcp& c) {
  Lcpstate& st = c.st;
  RV s = c.s();
  for (int j = c.n - c.k + 1; j <= c.n; ++j) {
    const int i = c.ilist(j);
    if (i < 1) {
      if (c.iprint > 0) zanio::writefree(6, {"i.le.0"});
      return false;
    }
    const double si = s(i);
    if (si == 0.0) continue;
    const bool up = (si > 0.0) == st.plus;
    const double z = up ? c.bu(i) - c.x(i) : c.x(i) - c.bl(i);
    double step = 0.0;
    // Within tol of the bound the variable is put on it and the step is 0, so rounding cannot
    // yield a tiny negative step. Otherwise x = 1, bu = 3, s = 0.5 and plus give 2 / 0.5 = 4.
    if (std::fabs(z) < st.tol) {
      c.x(i) = up ? c.bu(i) : c.bl(i);
    } else {
      step = z / std::fabs(si);
    }
    if (step <= st.amax) {
      st.amax = step;
      st.qj = j;
    }
  }
  return true;
}

// Ratios are taken with bounds loosened by tol; ratio() later recomputes the chosen one exactly.
// For w < 0 the opposite bound blocks: bl = 0, bu = 10, r = 4, w = -2 give (-10 + 4) / -2 = 3
// before loosening.
void feasible_candidates(Lcp& c) {
  Lcpstate& st = c.st;
  for (int j = c.n + 1; j <= c.lend(1); ++j) {
    const int i = std::abs(c.ilist(j));
    const double wi = c.w(i);
    if (wi == 0.0) continue;
    const double ri = c.r(i);
    const double z = wi > 0.0 ? (ri + st.tol) / wi : (c.bl(i) - c.bu(i) + ri - st.tol) / wi;
    if (z < st.amax) {
      st.amax = z;
      st.qj = j;
    }
  }
}

// Infeasible phases: the step may pass the breakpoints of violated candidates up to the last
// one that does not pass the first blocking bound.
void infeasible_candidates(Lcp& c) {
  Lcpstate& st = c.st;
  double alpha1 = kNoStep;
  for (int j = c.n + 1; j <= c.lend(1); ++j) {
    const int i = std::abs(c.ilist(j));
    const double wi = c.w(i);
    if (wi == 0.0) continue;
    const double ri = c.r(i);
    double z = 0.0;
    if (wi > 0.0) {
      // This candidate is already violated and getting worse, so it has no bound ahead to stop at.
      if (ri < 0.0) continue;
      z = (ri + st.tol) / wi;
    } else {
      if (ri < 0.0 && ri / wi < alpha1) {
        alpha1 = ri / wi;
        st.qj1 = j;
      }
      z = (c.bl(i) - c.bu(i) + ri - st.tol) / wi;
    }
    if (z < st.amax) {
      st.amax = z;
      st.qj = j;
    }
  }
  if (st.qj1 == 0 || alpha1 > st.amax) {
    st.qj1 = 0;
    return;
  }
  // Passing a breakpoint repairs a violation, so the longest admissible one is wanted: with
  // breakpoints 1, 3 and 6 and a blocking step of 4, this scan ends at 3.
  double best = alpha1;
  for (int j = c.n + 1; j <= c.lend(1); ++j) {
    const int i = std::abs(c.ilist(j));
    const double wi = c.w(i);
    const double ri = c.r(i);
    if (wi >= 0.0 || ri >= 0.0) continue;
    const double z = ri / wi;
    if (z > best && z <= st.amax) {
      best = z;
      st.qj1 = j;
    }
  }
  st.qj = st.qj1;
  st.amax = best;
}

}  // namespace

Go Lcp::ratio() {
  st.qj = 0;
  st.qj1 = 0;
  st.amax = kNoStep;
  if (!free_variable_bounds(*this)) return Go::kRestart;
  if (out_of_time()) return Go::kReturn;
  const int p = st.p;
  // The released p may meet its own opposite bound first. Then qj is p's own position, and
  // exchange() changes its side without a pivot.
  if (st.ig == 0 && alphac.slope < 0.0 && bu(p) - bl(p) < st.amax) {
    st.amax = bu(p) - bl(p);
    st.qj = alphac.ppos;
  }
  if (st.ninf == 0) {
    feasible_candidates(*this);
  } else {
    infeasible_candidates(*this);
  }
  st.q = st.qj > 0 ? std::abs(ilist(st.qj)) : 0;
  const int q = st.q;
  if (iprint > 1 && q != p && st.qj > n)
    zanio::writefree(nout, {"q,r(q),w(q) =", q, r(q), w(q)});
  // Removes the tol from the step so that q lands on its bound. A breakpoint step (qj1 set) was
  // computed without tol and needs no correction.
  if (st.qj > n && st.qj1 == 0)
    st.amax = w(q) > 0.0 ? r(q) / w(q) : (bl(q) - bu(q) + r(q)) / w(q);
  return Go::kStepChoice;
}

Go Lcp::step_choice() {
  Alphac& al = alphac;
  if (st.amax != 0.0 || al.slope > 0.0) {
    if (st.phase == 2) return Go::kLineSearch;
    // A step of the violation sum that nothing bounds cannot be taken.
    if (st.amax >= kNoStep) return Go::kRestart;
    al.alpha = st.amax;
    const double t = st.plus ? al.alpha : -al.alpha;
    for (int i = 1; i <= n; ++i) x(i) += t * s()(i);
    return Go::kStepUpdate;
  }
  // Nothing can move. A free step still makes q active, an equality q is exchanged at once, and
  // other ties go to the degeneracy levels.
  al.alpha = 0.0;
  if (st.p == 0) return Go::kReached;
  if (is_eq(st.q)) return Go::kExchange;
  return Go::kDegenerate;
}

namespace {

void update_feasible(Lcp& c, double alpha) {
  const double tol = c.st.tol;
  for (int j = c.n + 1; j <= c.lend(1); ++j) {
    const int i = std::abs(c.ilist(j));
    const double wi = c.w(i);
    if (wi == 0.0) continue;
    double ri = c.r(i) - alpha * wi;
    const double range = c.bu(i) - c.bl(i);
    // Once the other bound is nearer, the entry and w change sign together, so w stays the fall
    // rate of the residual now kept. With range 10, r = 4, w = -2 and alpha = 2, r becomes 8 and
    // is stored as 2. This precedes the snap, which reads the side from the entry.
    if (wi < 0.0 && range - ri < ri) {
      c.w(i) = -wi;
      c.ilist(j) = -c.ilist(j);
      ri = range - ri;
    }
    if (ri <= tol) {
      ri = 0.0;
      if (i <= c.n) c.snap_entry(c.ilist(j));
    }
    c.r(i) = ri;
  }
}

// Infeasible phases: new residuals, violation count and sum; a candidate that became satisfied
// leaves the gradient of the violation sum.
void update_infeasible(Lcp& c, double alpha) {
  Lcpstate& st = c.st;
  const double tol = st.tol;
  c.f = 0.0;
  for (int j = c.n + 1; j <= c.lend(1); ++j) {
    const int i = std::abs(c.ilist(j));
    const double wi = c.w(i);
    const double ri0 = c.r(i);
    if (wi == 0.0) {
      // The residual does not change, but f and n_inf are being rebuilt from zero, so its
      // violation must still be counted.
      if (ri0 < 0.0) {
        ++st.n_inf;
        c.f -= ri0;
      }
      continue;
    }
    double ri = ri0 - alpha * wi;
    if (std::fabs(ri) <= tol) ri = 0.0;
    if (ri0 < 0.0 && ri >= 0.0) {
      // residuals_ subtracted this signed gradient when the violation was counted; adding it back
      // takes the constraint out of g.
      const double sg = c.ilist(j) < 0 ? -1.0 : 1.0;
      if (i > c.n) {
        saipy_(sg, c.a, c.la, i - c.n, c.g, c.n);
      } else {
        c.g(i) = 0.0;   // only phase 0 has violated variables, and only they enter g there
      }
    } else if (ri0 < 0.0) {
      ++st.n_inf;
      c.f -= ri;
    }
    if (wi < 0.0) {
      double ro = (c.bu(i) - c.bl(i)) - ri;
      if (std::fabs(ro) <= tol) ro = 0.0;
      if (ro < ri) {
        ri = ro;
        c.ilist(j) = -c.ilist(j);
      }
    }
    if (i <= c.n && ri == 0.0) c.snap_entry(c.ilist(j));
    c.r(i) = ri;
  }
}

}  // namespace

Go Lcp::step_update() {
  if (out_of_time()) return Go::kReturn;
  const double alpha = alphac.alpha;
  if (alpha > 0.0) {
    st.n_inf = 0;
    ++infoc.nmoves;
    if (st.ninf == 0) {
      update_feasible(*this, alpha);
    } else {
      const double ff = f;
      update_infeasible(*this, alpha);
      if (st.n_inf == st.ninf) {
        // With the number of violations unchanged, a sum that rises by eps * ff or more shows lost
        // accuracy.
        if (f >= ff + epsc.eps * ff) return Go::kRestart;
      } else {
        // Afterwards ninf is the new count and n_inf the old one. reached() and exchange() compare
        // the two to see whether a violation has gone.
        std::swap(st.ninf, st.n_inf);
        newg_();
      }
    }
  }
  return st.amax <= alpha ? Go::kReached : Go::kNotReached;
}

Go Lcp::reached() {
  if (out_of_time()) return Go::kReturn;
  const int q = st.q;
  if (iprint > 1) zanio::writefree(nout, {"New active c/s:  alpha =", alphac.alpha, "   q =", q});
  if (st.ig == 0) return Go::kExchange;
  --k;
  if (st.qj <= n) {
    // Free steps run along +s, so a positive s(q) means the upper bound was hit. k is already
    // lowered, which makes n - k the old first free position and the new last active one.
    if (s()(q) > 0.0) ilist(st.qj) = -ilist(st.qj);
    iexch_(ilist(st.qj), ilist(n - k));
    st.ig = 0;
    // The last violation has gone: on to the next phase (phase 0 still has the general
    // constraints to bring within their bounds).
    if (st.n_inf >= 1 && st.ninf == 0) return st.phase == 0 ? Go::kPhase1 : Go::kPhase2;
    return Go::kReport;
  }
  if (fbsub_(n, n - k, n, a, la, q, w, w, ilist, fws(), flws(), 0) != 0) return Go::kRestart;
  // A general constraint q needs a free variable to replace. The largest |w| / e is taken over the
  // old free range, which starts at n - k now that k is lowered.
  double best = 0.0;
  for (int j = n - k; j <= n; ++j) {
    const int i = ilist(j);
    const double t = std::fabs(w(i)) / e(i);
    if (t > best) {
      best = t;
      alphac.ppos = j;
    }
  }
  if (best <= st.tol) {
    if (iprint > 0) zanio::writefree(6, {"no suitable free variable to relax"});
    return Go::kRestart;
  }
  st.p = ilist(alphac.ppos);
  iexch_(ilist(alphac.ppos), ilist(n - k));
  alphac.ppos = n - k;
  if (iprint > 1) zanio::writefree(nout, {"relax free variable", st.p});
  return Go::kExchange;
}

Go Lcp::not_reached() {
  if (st.ig > 0) {
    if (iprint > 0) iteration_line();
    return alphac.alpha > 0.0 ? Go::kPricing : Go::kRestart;
  }
  ++k;
  const int p = st.p;
  // Raising k has already put position ppos into the free range, where entries must be positive,
  // so the sign is dropped.
  if (p <= n) {
    ilist(alphac.ppos) = p;
    return Go::kReport;
  }
  // A general constraint cannot serve as a free variable. The simple bound whose variable moves
  // most along s takes its place through the exchange.
  double best = 0.0;
  st.qj = 0;
  for (int j = n + 1; j <= lend(1); ++j) {
    const int i = std::abs(ilist(j));
    if (i > n) continue;
    if (std::fabs(s()(i)) > best) {
      best = std::fabs(s()(i));
      st.qj = j;
    }
  }
  if (best <= st.snorm * st.tol) {
    if (iprint > 0) zanio::writefree(6, {"no suitable simple bound available"});
    return Go::kRestart;
  }
  st.q = std::abs(ilist(st.qj));
  ilist(st.qj) = st.q;
  if (iprint > 1) zanio::write(nout, "('New free variable',i5)", {st.q});
  return Go::kExchange;
}

namespace {

// Residual of the index p that leaves the basis, and its side.
void leaving_residual(Lcp& c) {
  Lcpstate& st = c.st;
  const int p = st.p;
  const int ppos = alphac.ppos;
  const double alpha = alphac.alpha;
  double t = 0.0;
  if (st.ig < 1) {
    // p has moved alpha away from its old bound; the nearer bound is kept. With range 10, alpha =
    // 7 gives r = 3 and a changed side, alpha = 2 gives r = 2.
    t = std::max(0.0, c.bu(p) - c.bl(p) - alpha);
    if (t < alpha) {
      c.ilist(ppos) = -c.ilist(ppos);
    } else {
      t = alpha;
    }
    if (std::fabs(t) <= st.tol) t = 0.0;
  } else {
    t = c.x(p) - c.bl(p);
    if (c.bu(p) - c.x(p) < t) {
      t = c.bu(p) - c.x(p);
      c.ilist(ppos) = -p;
    }
    if (t <= st.tol) t = 0.0;
    st.ig = 0;
  }
  c.r(p) = t;
}

}  // namespace

Go Lcp::exchange() {
  if (out_of_time()) return Go::kReturn;
  Alphac& al = alphac;
  const int p = st.p;
  const int q = st.q;
  if (st.qj == al.ppos) {
    if (iprint > 0) iteration_line();
    ilist(al.ppos) = -ilist(al.ppos);
    // g may have changed in these cases, so multipliers are computed again. Otherwise the basis
    // and g are as before, and only p's sign is turned.
    if (st.phase == 2 || st.n_inf != st.ninf) return after_violation_change(Go::kMultipliers);
    r(p) = -al.slope;
    return Go::kPricing;
  }
  if (iprint > 1) zanio::writefree(nout, {"replace", p, " by", q});
  if (p == 0) {
    if (iprint > 0) zanio::writefree(6, {"p.eq.0"});
    return Go::kRestart;
  }
  pivot_(p, q, n, st.nm, a, la, e, fws(), flws(), ifail, infoc.npivots);
  if (ifail == 7) return Go::kReturn;
  if (ifail > 0) {
    if (iprint > 0) zanio::writefree(nout, {"failure detected in pivot (1)"});
    return Go::kRestart;
  }
  if (al.slope > 0.0) {
    if (st.phase > 0 && iprint > 0) zanio::writefree(6, {"phase =", st.phase});
    iexch_(ilist(al.ppos), ilist(st.qj));
    // Parks p at the old end of the candidates and shortens the list, so later scans up to lend(1)
    // pass it by.
    iexch_(ilist(st.qj), ilist(lend(1)));
    --lend(1);
    return st.ninf > 0 ? Go::kReport : Go::kPhase1;
  }
  // Must run before the swap below, because it sets p's side through position ppos, which q then
  // takes over.
  leaving_residual(*this);
  iexch_(ilist(al.ppos), ilist(st.qj));
  // An active equality joins the leading block of neq positions.
  if (st.phase > 0 && is_eq(q)) {
    ++neq;
    iexch_(ilist(al.ppos), ilist(neq));
  }
  if (st.ninf != 0) return Go::kReport;
  if (st.phase == 0) return Go::kPhase1;
  if (st.phase == 1) return Go::kPhase2;
  return Go::kReport;
}

}  // namespace filtersd::detail
