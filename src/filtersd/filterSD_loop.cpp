// Main loop of the filter SQP method: the linear subproblem with its multiplier estimates, the
// LCP iterations, the filter test, radius changes, projection sequences and acceptance.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "filtersd/filterSD_internal.h"
#include "filtersd/kernels.h"
#include "filtersd/sparseA.h"
#include "newsolver/core/zanunits.h"

namespace filtersd::detail {

namespace {

// Kept from one solve to the next: the predicted reduction of the last filter test, read again
// when a step is accepted without a test.
double dq = 0.0;
// Start mode of the subproblem solver: 0 for the first linear subproblem of a solve, then 2.
int lcp_mode = 0;

constexpr int kLinearGradLimit = 100000000;

enum class Step { kLinear, kLcp, kReject, kProject, kAccept };

// The state of one solve and its steps; each step returns the next one, or sets `code` and
// sets `done` when the solve ends.
struct Loop {
  explicit Loop(const SqpArgs& args);

  const SqpArgs& a;
  const int n, m;
  RV x, y, ay, xd, c, cd, d, dl, du, g, e, flev, filh, filf;
  IV ilist, lend;
  LaV la;
  int nfil = 0;
  double phi = 0.0, hxd = 0.0, hx = 0.0, fx = 0.0;
  bool projecting = false;         // x holds a projection iterate; ay the accepted point
  bool after_projection = false;   // the accepted point came from a projection sequence
  bool done = false;
  bool listed = false;   // a subproblem has filled ilist and r
  int code = 0;

  RV store_a() const { return a.ws.sub(functc.iga); }
  RV store_b() const { return a.ws.sub(functc.igb); }
  double& h() { return statsc.h; }

  void stop(int rc) {
    done = true;
    code = rc;
  }
  Step finish(int rc) {
    stop(rc);
    return Step::kLinear;
  }
  [[nodiscard]] bool out_of_time() const {
    return lcphooks.timeleft != nullptr && lcphooks.timeleft() <= 0.0;
  }
  void message(const char* text) const {
    if (a.iprint > 1) zanio::writefree(a.nout, {text});
  }

  void variable_box();
  void constraint_box(RV cv);
  void multipliers();
  [[nodiscard]] int subproblem(RV grads, double floor, int maxgrad);
  [[nodiscard]] bool blocked(double ht, double ft) const;
  [[nodiscard]] int evaluate_trial();
  void restore_accepted();

  [[nodiscard]] bool start();
  Step linear();
  Step lcp();
  Step reject();
  Step project();
  Step accept();
  int run();
};

Loop::Loop(const SqpArgs& args)
    : a(args),
      n(args.n),
      m(args.m),
      x(args.ws.sub(functc.ix1)),
      y(args.ws.sub(functc.iy1)),
      ay(args.ws.sub(functc.iay1)),
      xd(args.ws.sub(functc.ixd1)),
      c(args.ws.sub(functc.ic1)),
      cd(args.ws.sub(functc.icd1)),
      d(args.ws.sub(sqpmap.d)),
      dl(args.ws.sub(sqpmap.dl)),
      du(args.ws.sub(sqpmap.du)),
      g(args.ws.sub(sqpmap.g)),
      e(args.ws.sub(sqpmap.e)),
      flev(args.ws.sub(sqpmap.flev)),
      filh(args.ws.sub(sqpmap.filh)),
      filf(args.ws.sub(sqpmap.filf)),
      ilist(args.lws.sub(sqpmap.ilist)),
      lend(args.lws.sub(sqpmap.lend)),
      la(args.lws.data() + (functc.ila - 1)) {}

// Step bounds of the variables: the trust region around x cut by the simple bounds; d := 0.
void Loop::variable_box() {
  for (int i = 1; i <= n; ++i) {
    dl(i) = std::max(-a.rho, a.bl(i) - x(i));
    du(i) = std::min(a.rho, a.bu(i) - x(i));
    d(i) = 0.0;
  }
}

void Loop::constraint_box(RV cv) {
  for (int i = 1; i <= m; ++i) {
    dl(n + i) = a.bl(n + i) - cv(i);
    du(n + i) = a.bu(n + i) - cv(i);
  }
}

// y from the active constraints of the last subproblem, ay := sum y(i) * grad c_i(x).
void Loop::multipliers() {
  for (int i = 1; i <= m; ++i) y(i) = 0.0;
  for (int j = 1; j <= n; ++j) {
    const int i = std::abs(ilist(j));
    if (i > n) y(i - n) = ilist(j) > 0 ? a.r(i) : -a.r(i);
  }
  for (int i = 1; i <= n; ++i) ay(i) = 0.0;
  for (int i = 1; i <= m; ++i) saipy_(y(i), store_a(), la, i, ay, n);
}

int Loop::subproblem(RV grads, double floor, int maxgrad) {
  int ifail = 0;
  statsc.k = 0;
  glcpd_(n, m, statsc.k, a.kmax, a.maxg, grads, la, d, dl, du, phi, floor, g, a.r, a.w, e, ilist,
         flev, lend, defaultc.maxlev, statsc.neq, a.ws, a.lws, a.cstype, a.v, a.nv, a.rgtol,
         lcp_mode, ifail, maxgrad, 0, 0);
  if (ifail == 0) listed = true;
  return ifail;
}

// A pair (ht, ft) is blocked by a filter entry or by the current point.
bool Loop::blocked(double ht, double ft) const {
  int rc = 0;
  testfil_(ht, ft, filh, filf, 1, nfil, rc);
  if (rc != 0) return true;
  return ht / 0.99999 >= statsc.h && ft + 1e-5 * ht > a.f;
}

// Makes ftrial, c(xd) and store B those of x + d. The subproblem's last model evaluation was
// normally there already; a final point it moved afterwards is evaluated here.
int Loop::evaluate_trial() {
  int rc = 0;
  if (set_trial(n, d, a.ws)) {
    eval_values(n, a.ws, a.lws, rc);
    if (rc > 18) return rc;
    eval_gradients(n, a.ws, a.lws, rc);
  } else if (!trial_gradients_current()) {
    eval_gradients(n, a.ws, a.lws, rc);
  }
  return rc > 18 ? rc : 0;
}

void Loop::restore_accepted() {
  for (int i = 1; i <= n; ++i) x(i) = ay(i);
  projecting = false;
}

bool Loop::start() {
  functc.iph = 2;
  lcp_mode = 0;
  nfil = 0;
  iprintc.iprint = a.iprint;
  repc.maxref = 0;
  statsc.itn = statsc.nft = statsc.ngt = 0;
  lcphooks.funct = funct_;
  lcphooks.grad = grad_;
  forget_trial();
  int rc = 0;
  sqphooks.functions(n, m, x, a.f, c, a.ws, a.lws, rc);
  if (rc <= 18) sqphooks.gradients(n, m, x, store_a(), a.ws, a.lws, rc);
  if (rc > 18) {
    stop(rc);
    return false;
  }
  h() = violation(n, m, c, a.bl, a.bu);
  if (h() > defaultc.ubd) {
    if (a.iprint > 1) zanio::write(a.nout, "(' h.gt.ubd: h =',e15.7)", {h()});
    stop(static_cast<int>(SqpCode::kStartViolation));
    return false;
  }
  if (a.iprint > 0)
    zanio::write(a.nout, "(a)", {" itn     h/hJt          f/hJ      "
                                 "           rgnorm       dnorm        rho"});
  return true;
}

Step Loop::linear() {
  if (out_of_time()) return finish(static_cast<int>(SqpCode::kTimeUp));
  if (a.rho < a.htol) {
    if (a.iprint > 1) zanio::write(a.nout, "(' rho less than htol: rho =',e15.7)", {a.rho});
    return finish(static_cast<int>(SqpCode::kRadius));
  }
  variable_box();
  for (int i = 1; i <= m; ++i) {
    a.cstype(i) = 'N';
    y(i) = 0.0;
  }
  constraint_box(c);
  functc.iph = 0;
  const int ifail = subproblem(store_a(), -defaultc.infty, kLinearGradLimit);
  if (ifail > 0) return finish(ifail);
  lcp_mode = 2;
  functc.iph = 2;
  if (a.iprint > 0)
    zanio::write(a.nout, "(i4,e14.6,e16.8,'  << feasible LP    ',13x,e12.4)",
                 {statsc.itn, h(), a.f, a.rho});
  if (out_of_time()) return finish(static_cast<int>(SqpCode::kTimeUp));
  multipliers();
  return Step::kLcp;
}

Step Loop::lcp() {
  if (out_of_time()) return finish(static_cast<int>(SqpCode::kTimeUp));
  if (statsc.itn >= a.maxit) {
    message("itn.ge.maxit");
    return finish(static_cast<int>(SqpCode::kIterations));
  }
  functc.iph = 2;
  variable_box();
  functc.ytc = scpr_(0.0, y, c, m);
  const int ifail = subproblem(store_a(), a.fmin, ngrc.maxgrad);
  if (ifail > 0) return finish(ifail);
  ++statsc.itn;
  statsc.nft += infoc.nfcalls;
  statsc.ngt += infoc.ngcalls;
  statsc.dnorm = 0.0;
  for (int i = 1; i <= n; ++i) statsc.dnorm = std::max(statsc.dnorm, std::fabs(d(i)));
  if (const int rc = evaluate_trial(); rc != 0) return finish(rc);
  hxd = violation(n, m, cd, a.bl, a.bu);
  if (a.iprint > 0)
    zanio::write(a.nout, "(i4,e14.6,e16.8,'  << LCP',e13.5,2e12.4)",
                 {statsc.itn, hxd, functc.ftrial, infoc.rgnorm, statsc.dnorm, a.rho});
  if (hxd <= a.htol && (functc.ftrial <= a.fmin || statsc.dnorm <= a.htol)) return Step::kAccept;
  if (hxd >= defaultc.ubd) {
    message("upper bound on h exceeded (3)");
    a.rho = statsc.dnorm * std::max(0.1, 0.5 * h() / hxd);
    return Step::kLinear;
  }
  const double df = a.f - functc.ftrial;
  dq = a.f - phi;
  if (!blocked(hxd, functc.ftrial) && (dq < epsc.tol || df >= 0.1 * dq)) return Step::kAccept;
  return Step::kReject;
}

Step Loop::reject() {
  if (hxd == 0.0 || dq < epsc.tol) {
    message("hxd.eq.0.D0.or.dq.lt.tol");
    const double ratio = 0.5 * h() / hxd;
    a.rho = statsc.dnorm * (std::isnan(ratio) ? 0.5 : std::min(0.5, std::max(0.1, ratio)));
    return Step::kLinear;
  }
  functc.iph = -2;
  a.nv = 1;
  a.v(1) = 1.0;
  for (int i = 1; i <= n; ++i) ay(i) = x(i);
  projecting = true;
  return Step::kProject;
}

// One projection step from the last trial point towards the linearised feasible region.
Step Loop::project() {
  if (out_of_time()) return finish(static_cast<int>(SqpCode::kTimeUp));
  hx = hxd;
  fx = functc.ftrial;
  for (int i = 1; i <= n; ++i) x(i) = xd(i);
  variable_box();
  constraint_box(cd);
  const int ifail = subproblem(store_b(), 0.0, ngrc.maxgrad);
  if (ifail > 0) return finish(ifail);
  (void)set_trial(n, d, a.ws);
  int rc = 0;
  eval_values(n, a.ws, a.lws, rc);
  if (rc <= 18) eval_gradients(n, a.ws, a.lws, rc);
  if (rc > 18) return finish(rc);
  hxd = violation(n, m, cd, a.bl, a.bu);
  if (a.iprint > 0)
    zanio::write(a.nout, "(i4,e14.6,e16.8,'  << project')", {statsc.itn, hxd, functc.ftrial});
  if (hxd >= defaultc.ubd) {
    message("upper bound on h exceeded (4)");
    restore_accepted();
    a.rho = statsc.dnorm * std::max(0.1, 0.5 * h() / hxd);
    return Step::kLinear;
  }
  const double df = a.f - functc.ftrial;
  if (!blocked(hxd, functc.ftrial) && df >= 0.1 * dq) {
    restore_accepted();
    after_projection = true;
    return Step::kAccept;
  }
  // Go on while the violation falls by 20% per step and the objective that the line through
  // the last two pairs predicts at zero violation is still low enough.
  if (hxd <= 0.8 * hx && a.f - (functc.ftrial * hx - fx * hxd) / (hx - hxd) >= 0.1 * dq)
    return Step::kProject;
  restore_accepted();
  a.rho = 0.5 * statsc.dnorm;
  message("phase 2 projection step fails");
  return Step::kLinear;
}

Step Loop::accept() {
  if (out_of_time()) return finish(static_cast<int>(SqpCode::kTimeUp));
  if (dq < epsc.tol) {
    int rc = 0;
    addfil_(h(), a.f, filh, filf, 1, nfil, defaultc.maxfil, rc);
    if (rc != 0) return finish(rc);
  }
  h() = hxd;
  a.f = functc.ftrial;
  if (a.rho == statsc.dnorm) a.rho = 2.0 * a.rho;
  for (int i = 1; i <= n; ++i) {
    x(i) = xd(i);
    ay(i) = 0.0;
  }
  for (int i = 1; i <= m; ++i) c(i) = cd(i);
  std::swap(functc.iga, functc.igb);
  trial_gradients_moved();
  if (after_projection) {
    after_projection = false;
    return Step::kLinear;
  }
  if (h() <= a.htol) {
    if (a.f <= a.fmin) {
      message("phase 2 LCP unbounded");
      return finish(static_cast<int>(SqpCode::kUnbounded));
    }
    if (statsc.dnorm <= a.htol) {
      message("local NLP solution found");
      return finish(static_cast<int>(SqpCode::kSolved));
    }
  }
  multipliers();
  constraint_box(c);
  return Step::kLcp;
}

int Loop::run() {
  if (!start()) return code;
  Step step = Step::kLinear;
  while (!done) {
    switch (step) {
      case Step::kLinear: step = linear(); break;
      case Step::kLcp: step = lcp(); break;
      case Step::kReject: step = reject(); break;
      case Step::kProject: step = project(); break;
      case Step::kAccept: step = accept(); break;
    }
  }
  if (projecting) restore_accepted();
  return code;
}

}  // namespace

void reset_loop_state() {
  dq = 0.0;
  lcp_mode = 0;
  forget_trial();
}

double violation(int n, int m, RV c, RV bl, RV bu) {
  double h = 0.0;
  for (int i = 1; i <= m; ++i)
    h += std::max({0.0, bl(n + i) - c(i), c(i) - bu(n + i)});
  return h;
}

int filter_sd_(const SqpArgs& args, bool& listed) {
  Loop loop(args);
  const int rc = loop.run();
  listed = loop.listed;
  return rc;
}

}  // namespace filtersd::detail
