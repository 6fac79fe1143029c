// The LCP/QP active-set solver: entry, start-up, passes and phases, pricing and the test at the
// head of each iteration, the phase-2 start, the finish, the unbounded exit and the major
// restart. The steps of an iteration are in glcpd_iterate.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "filtersd/glcpd_internal.h"
#include "filtersd/kernels.h"
#include "filtersd/schurQR.h"
#include "newsolver/core/zanunits.h"

namespace filtersd {

// Solves the bounded subproblem as a state machine: each step does its part and names the next,
// and run dispatches until one answers kReturn. A warm pass first removes violations of the
// variables' own bounds (phase 0), then of the general constraints (phase 1), and only then
// evaluates phi (phase 2); a cold pass begins at phase 1. The phases share the cycle of
// multipliers, pricing and test. A finished pass may be repeated as a refinement on the same
// factors, while a numerical failure leads to a restart that factorises anew.
Lcphooks lcphooks;

namespace detail {
// One block serves every solve and outlives the call; a hook that called glcpd_ itself would
// overwrite the running solve.
Lcpstate lcpstate;
}

void reset_lcp_for_tests() {
  lcpdc = {};
  alphac = {};
  lcphooks = {};
  detail::lcpstate = {};
}

namespace detail {

bool Lcp::out_of_time() {
  if (lcphooks.timeleft == nullptr || lcphooks.timeleft() > 0.0) return false;
  ifail = 19;
  return true;
}

void Lcp::clamp_x() {
  for (int i = 1; i <= n; ++i) x(i) = std::max(bl(i), std::min(bu(i), x(i)));
}

void Lcp::snap_entry(int entry) {
  const int i = std::abs(entry);
  x(i) = entry < 0 ? bu(i) : bl(i);
}

// Solves with the current factors for g and leaves the signed multipliers in r. On a nonzero
// return r has not been re-signed from w, and do_multipliers goes to the restart.
int Lcp::multipliers() {
  for (int i = 1; i <= st.nm; ++i) w(i) = 0.0;
  const int rc = fbsub_(n, 1, n, a, la, 0, g, w, ilist, fws(), flws(), 1);
  if (rc == 0) signst_(n, r, w, ilist);
  return rc;
}

// With no violation left, phase 0 leads to phase 1 and phase 1 to phase 2; otherwise the caller's
// own next step stands.
Go Lcp::after_violation_change(Go otherwise) {
  if (st.ninf > 0 || st.phase == 2) return otherwise;
  return st.phase == 0 ? Go::kPhase1 : Go::kPhase2;
}

Go Lcp::leave(int code) {
  ifail = code;
  return Go::kReturn;
}

// ---- Entry ---------------------------------------------------------------------------------

namespace {

// maxlev must be at least 2 because a degenerate step opens level 2 without testing the limit.
bool arguments_valid(int n, int m, int mode, int maxlev, int kmax, int maxg) {
  return m >= 0 && n >= 1 && mode >= 0 && mode <= 4 && maxlev >= 2 && kmax >= 0 &&
         !(kmax > 0 && maxg < 2) && epsc.tol > 0.0;
}

// Bounds crossed by more than tol end the solve (false); bounds closer than tol meet halfway.
bool bounds_consistent(Lcp& c) {
  for (int i = 1; i <= c.st.nm; ++i) {
    const double t = c.bu(i) - c.bl(i);
    if (t < -c.st.tol) {
      if (c.iprint > 0) zanio::writefree(6, {"i,bl(i),bu(i)", i, c.bl(i), c.bu(i)});
      return false;
    }
    // Storing one value in both makes later exact bl == bu tests see an equality, also for a pair
    // crossed by no more than tol. With tol 0.01, bounds 1.000 and 1.006 both become 1.003.
    if (t <= c.st.tol) c.bl(i) = c.bu(i) = (c.bl(i) + c.bu(i)) * 0.5;
  }
  return true;
}

}  // namespace

Go Lcp::start_up() {
  st.lev = 1;
  lend(1) = st.nm;
  // Mode 4 keeps the existing factors and list, so only the level and the candidate range are
  // reset.
  if (st.mode < 4) {
    start_up_(n, st.nm, st.nm, a, la, st.nk, e, ilist, fws(), flws(), st.mode, ifail);
    if (ifail > 0) return Go::kReturn;
  }
  return Go::kPassStart;
}

Go Lcp::pass_start() {
  if (out_of_time()) return Go::kReturn;
  st.ig = 0;
  st.ninf = 0;
  neq = 0;
  // Move count up to which this pass counts as settled. With minmove 5 and 20 moves so far it is
  // 25: ending at 23 moves stops the solve, ending at 30 allows a refinement.
  st.mpiv = repc.minmove + infoc.nmoves;
  for (int i = 1; i <= n; ++i) g(i) = 0.0;
  if (st.mode > 0) {
    if (warm_start_(n, st.nm, a, la, x, bl, bu, r, ilist, fws(), flws(), s(), infoc.vsnorm) != 0)
      return Go::kRestart;
    // A correction beyond twice the widest variable range discards the warm basis for a cold start
    // from the clamped x. Mode 0 skips this block, so the fallback cannot repeat itself.
    if (infoc.vsnorm > 2.0 * st.vmax) {
      st.mpiv = 0;
      st.mode = 0;
      st.nk = 0;
      clamp_x();
      return Go::kStartUp;
    }
    if (infoc.vsnorm > st.tol) st.mpiv = 0;
  }
  k = 0;
  // Gathers the variables strictly inside their bounds at the end of the basis positions. Going
  // downwards, position n-k is never below j, so the entry swapped into j has already been
  // examined.
  for (int j = n; j >= 1; --j) {
    const int i = std::abs(ilist(j));
    if (i <= n && bl(i) < x(i) && x(i) < bu(i)) {
      ilist(j) = i;
      iexch_(ilist(j), ilist(n - k));
      ++k;
    }
  }
  if (st.mode == 0) {
    for (int j = 1; j <= n - k; ++j)
      if (x(ilist(j)) == bu(ilist(j))) ilist(j) = -ilist(j);
    // An empty candidate range makes phase1 compute the residuals of all positions n+1..nm.
    lend(1) = n;
    return Go::kPhase1;
  }
  st.phase = 0;
  // Sets the general constraints aside behind lend(1), so that phase 0 watches variables only.
  for (int j = st.nm; j >= n + 1; --j) {
    if (std::abs(ilist(j)) > n) {
      iexch_(ilist(j), ilist(lend(1)));
      --lend(1);
    }
  }
  residuals_(n, n + 1, lend(1), a, la, x, bl, bu, r, ilist, f, g, st.ninf);
  if (st.ninf > 0) {
    // Each violated variable bound adds a gradient entry of size 1, so four violations give length
    // 2.
    st.gnorm = std::sqrt(static_cast<double>(st.ninf));
    st.gtol = st.gnorm * repc.gsig;
    rgtol = std::max(st.rgt0l, st.gtol);
    return Go::kReport;
  }
  return Go::kPhase1;
}

Go Lcp::phase1() {
  if (out_of_time()) return Go::kReturn;
  st.phase = 1;
  for (int j = 1; j <= n - k; ++j) {
    if (is_eq(std::abs(ilist(j)))) {
      ++neq;
      iexch_(ilist(j), ilist(neq));
    }
  }
  // Only the positions set aside still need residuals, so lend(1) must not be raised before this
  // call.
  residuals_(n, lend(1) + 1, st.nm, a, la, x, bl, bu, r, ilist, f, g, st.ninf);
  lend(1) = st.nm;
  if (st.ninf > 0) {
    st.gnorm = xlen_(0.0, g, n);
    st.gtol = st.gnorm * repc.gsig;
    rgtol = std::max(st.rgt0l, st.gtol);
    return Go::kReport;
  }
  return Go::kPhase2;
}

Go Lcp::report() {
  if (iprint > 0) iteration_line();
  return Go::kMultipliers;
}

Go Lcp::do_multipliers() { return multipliers() == 0 ? Go::kPricing : Go::kRestart; }

Go Lcp::pricing() {
  if (iprint > 2) {
    costs_vector(nout);
    if (neq > 0 || k > 0) print_counts(nout);
  }
  Alphac& al = alphac;
  if (optest_(neq + 1, n - k, r, e, ilist, al.slope, al.ppos) != 0) return leave(18);
  if (st.phase == 0) {
    // A general constraint replaces optest_'s choice when its scaled multiplier exceeds ten times
    // the size of slope. With slope -0.2 the threshold is 2; r = 6 and e = 2 give 3, so slope
    // becomes +6 and the threshold 3. This positive sign is why test compares absolute values.
    double t = -10.0 * al.slope;
    for (int j = 1; j <= n; ++j) {
      const int i = std::abs(ilist(j));
      if (i <= n) continue;
      if (is_eq(i) && r(i) < 0.0) {
        r(i) = -r(i);
        ilist(j) = -ilist(j);
      }
      if (r(i) / e(i) > t) {
        t = r(i) / e(i);
        al.slope = r(i);
        al.ppos = j;
      }
    }
  }
  if (st.ig == 0) {
    st.gg = 0.0;
    for (int j = n - k + 1; j <= n; ++j) st.gg += r(ilist(j)) * r(ilist(j));
    infoc.rgnorm = std::sqrt(st.gg);
  }
  return Go::kTest;
}

Go Lcp::test() {
  if (out_of_time()) return Go::kReturn;
  const double slope = alphac.slope;
  // The tolerances may stem from an older, longer g, so a first success is confirmed with
  // tolerances rebuilt from the current one.
  if (infoc.rgnorm <= rgtol && std::fabs(slope) <= st.gtol) {
    st.gnorm = xlen_(0.0, g, n);
    st.gtol = st.gnorm * repc.gsig;
    rgtol = std::max(st.rgt0l, st.gtol);
    if (infoc.rgnorm <= rgtol && std::fabs(slope) <= st.gtol) return Go::kFinish;
  }
  if (infoc.ngcalls > maxgrad) return Go::kFinish;
  return infoc.rgnorm < std::fabs(slope) ? Go::kRelease : Go::kFreeStep;
}

Go Lcp::phase2() {
  if (out_of_time()) return Go::kReturn;
  st.phase = 2;
  if (iprint > 0) zanio::writefree(nout, {"FEASIBILITY OBTAINED at level 1"});
  st.n_inf = 0;
  int iflag = 0;
  lcphooks.funct(n, x, f, ws, lws, cstype, iflag);
  if (iflag > 18) return leave(iflag);
  ++infoc.nfcalls;
  if (f < fmin) return Go::kUnbounded;
  lcphooks.grad(n, x, g, ws, lws, cstype, iflag);
  if (iflag > 18) return leave(iflag);
  ++infoc.ngcalls;
  newg_();
  st.gnorm = xlen_(0.0, g, n);
  st.gtol = st.gnorm * repc.gsig;
  rgtol = std::max(st.rgt0l, st.gtol);
  st.ig = 0;
  alphac.alpha = 1.0;
  if (iprint > 0) iteration_line();
  return Go::kMultipliers;
}

Go Lcp::unbounded() {
  if (out_of_time()) return Go::kReturn;
  ++st.irep;
  // An unbounded verdict is trusted only after refinement passes are used up or the last pass made
  // few moves.
  if (st.irep <= repc.maxref && st.mpiv < infoc.nmoves) {
    st.mode = 4;
    if (iprint > 0)
      zanio::writefree(nout, {"unbounded solution identified: refinement step #", st.irep});
    return Go::kPassStart;
  }
  ifail = 1;
  clamp_x();
  for (int j = n + 1; j <= st.nm; ++j) {
    const int i = std::abs(ilist(j));
    if (i <= n && r(i) == 0.0) snap_entry(ilist(j));
  }
  nv = st.nv0;
  return Go::kReturn;
}

Go Lcp::finish() {
  // Active variables are put exactly on their recorded side, removing rounding drift before the
  // remaining ones are clamped.
  for (int j = neq + 1; j <= n - k; ++j)
    if (std::abs(ilist(j)) <= n) snap_entry(ilist(j));
  clamp_x();
  for (int j = n + 1; j <= st.nm; ++j) {
    const int i = std::abs(ilist(j));
    if (i <= n && r(i) <= st.tol) {
      r(i) = 0.0;
      snap_entry(ilist(j));
    }
  }
  // The gradient limit also arrives here from test, so it must be handled before optimality is
  // reported.
  if (infoc.ngcalls > maxgrad) return leave(5);
  if (iprint > 1) {
    zanio::writefree(nout, {"OPTIMAL at level 1"});
    if (iprint > 2) print_candidates(st.nm);
  }
  ++st.irep;
  if (st.irep > repc.maxref || infoc.nmoves <= st.mpiv) {
    if (iprint > 1 && repc.maxref > 0)
      zanio::writefree(nout, {"total number of restarts =", st.ires});
    if (st.ninf > 0) return leave(3);
    nv = st.nv0;
    return leave(0);
  }
  if (iprint > 0) zanio::writefree(nout, {"refinement step #", st.irep});
  st.mode = 4;
  return Go::kPassStart;
}

Go Lcp::restart() {
  if (out_of_time()) return Go::kReturn;
  ifail = 0;
  clamp_x();
  // Keeps the equalities and active general constraints and drops the other active variable
  // bounds. With n = 10, neq = 2, k = 3 and three general constraints in positions 3..7, nk and k
  // both become 5. Compacting in place works because nk never passes j.
  st.nk = neq;
  for (int j = neq + 1; j <= n - k; ++j) {
    if (std::abs(ilist(j)) > n) {
      ++st.nk;
      ilist(st.nk) = ilist(j);
    }
  }
  st.mode = 2;
  k = n - st.nk;
  ++st.ires;
  if (iprint > 0) zanio::writefree(nout, {"major restart #", st.ires});
  // Each restart loosens the tolerance tenfold for the rest of this solve; glcpd_ sets it back at
  // the next call.
  st.tol *= 10.0;
  if (st.ires > repc.maxrst) return leave(10);
  return Go::kStartUp;
}

Go Lcp::run(Go from) {
  Go at = from;
  while (at != Go::kReturn) {
    switch (at) {
      case Go::kStartUp: at = start_up(); break;
      case Go::kPassStart: at = pass_start(); break;
      case Go::kPhase1: at = phase1(); break;
      case Go::kReport: at = report(); break;
      case Go::kMultipliers: at = do_multipliers(); break;
      case Go::kPricing: at = pricing(); break;
      case Go::kTest: at = test(); break;
      case Go::kRelease: at = release(); break;
      case Go::kFreeStep: at = free_step(); break;
      case Go::kDenominators: at = denominators(); break;
      case Go::kRatioPrints: at = ratio_prints(); break;
      case Go::kRatio: at = ratio(); break;
      case Go::kStepChoice: at = step_choice(); break;
      case Go::kStepUpdate: at = step_update(); break;
      case Go::kReached: at = reached(); break;
      case Go::kNotReached: at = not_reached(); break;
      case Go::kExchange: at = exchange(); break;
      case Go::kPhase2: at = phase2(); break;
      case Go::kUnbounded: at = unbounded(); break;
      case Go::kFinish: at = finish(); break;
      case Go::kRestart: at = restart(); break;
      case Go::kDegenerate: at = degenerate(); break;
      case Go::kLevelRatio: at = level_ratio(); break;
      case Go::kLineSearch: at = line_search(); break;
      case Go::kReturn: break;
    }
  }
  return at;
}

}  // namespace detail

void glcpd_(int n, int m, int& k, int kmax, int maxg, RV a, LaV la, RV x, RV bl, RV bu, double& f,
            double fmin, RV g, RV r, RV w, RV e, IV ilist, RV flev, IV lend, int maxlev, int& neq,
            RV ws, IV lws, CV cstype, RV v, int& nv, double& rgtol, int mode, int& ifail,
            int maxgrad, int iprint, int nout) {
  using detail::Lcp;
  detail::Lcpstate& st = detail::lcpstate;
  st.mode = mode;
  st.tol = epsc.tol;
  infoc.nmoves = 0;
  infoc.npivots = 0;
  ifail = 0;
  if (!detail::arguments_valid(n, m, mode, maxlev, kmax, maxg)) {
    ifail = 6;
    return;
  }
  Lcp c{n,  m,     k,    kmax,  maxg, a,    la,    x,     bl,     bu,   f,
        fmin, g,   r,    w,     e,    ilist, flev, lend,  maxlev, neq,  ws,
        lws, cstype, v, nv, rgtol, ifail, maxgrad, iprint, nout};
  st.nm = n + m;
  st.rgt0l = rgtol;
  infoc.nfcalls = 0;
  infoc.ngcalls = 0;
  st.nv0 = nv;
  if (iprint > 2) {
    c.print_reals("lower bounds", bl, 1, st.nm);
    c.print_reals("upper bounds", bu, 1, st.nm);
  }
  st.irep = 0;
  st.ires = 0;
  if (!detail::bounds_consistent(c)) {
    ifail = 2;
    return;
  }
  c.clamp_x();
  st.vmax = 0.0;
  // Measured after close bounds were merged; pass_start judges warm-start corrections against this
  // width.
  for (int i = 1; i <= n; ++i) st.vmax = std::max(st.vmax, bu(i) - bl(i));
  // Modes 3 and 4 skip the layout and so rely on the segment positions recorded by an earlier
  // call.
  if (mode <= 2) {
    stmap_(n, st.nm, kmax, maxg);
    st.nk = 0;
    if (mode == 1) {
      for (int i = 1; i <= st.nm; ++i)
        if (bl(i) == bu(i)) ilist(++st.nk) = i;
    } else if (mode == 2) {
      st.nk = n - k;
    }
  }
  c.run(detail::Go::kStartUp);
}

}  // namespace filtersd
