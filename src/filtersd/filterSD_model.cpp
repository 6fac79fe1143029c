// Model functions of the SQP method's subproblems and the evaluations of the problem at the
// trial point x + d.
//
// The gradient hook may rely on the value hook having just been called at the same point, so
// the trial point xd is evaluated only through here, and the record of what xd holds tells a
// gradient call whether the values there must be computed first.
#include "filtersd/filterSD_internal.h"
#include "filtersd/kernels.h"
#include "filtersd/sparseA.h"

namespace filtersd {

namespace detail {

namespace {
bool xd_evaluated = false;   // the last value evaluation was at the point xd holds
bool xd_gradients = false;   // store B holds the gradients at that point
}  // namespace

bool set_trial(int n, RV d, RV ws) {
  const RV x = ws.sub(functc.ix1);
  const RV xd = ws.sub(functc.ixd1);
  bool changed = !xd_evaluated;
  for (int i = 1; i <= n; ++i) {
    const double t = x(i) + d(i);
    if (xd(i) != t) changed = true;
    xd(i) = t;
  }
  return changed;
}

void eval_values(int n, RV ws, IV lws, int& code) {
  const Functc& fc = functc;
  code = 0;
  xd_gradients = false;
  sqphooks.functions(n, fc.m, ws.sub(fc.ixd1), functc.ftrial, ws.sub(fc.icd1), ws, lws, code);
  xd_evaluated = true;
}

void eval_gradients(int n, RV ws, IV lws, int& code) {
  const Functc& fc = functc;
  code = 0;
  sqphooks.gradients(n, fc.m, ws.sub(fc.ixd1), ws.sub(fc.igb), ws, lws, code);
  xd_gradients = code <= 18;
}

bool trial_gradients_current() { return xd_evaluated && xd_gradients; }

void forget_trial() {
  xd_evaluated = false;
  xd_gradients = false;
}

void trial_gradients_moved() { xd_gradients = false; }

}  // namespace detail

namespace {
LaV la_of(IV lws) { return LaV(lws.data() + (functc.ila - 1)); }
}  // namespace

void funct_(int n, RV d, double& value, RV ws, IV lws, CV, int& code) {
  const Functc& fc = functc;
  code = 0;
  if (fc.iph == -2) {
    value = 0.5 * scpr_(0.0, d, d, n);
    return;
  }
  if (fc.iph == 0) {
    value = aiscpr_(n, ws.sub(fc.iga), la_of(lws), 0, d, 0.0);
    return;
  }
  (void)detail::set_trial(n, d, ws);
  detail::eval_values(n, ws, lws, code);
  if (code > 18) return;
  // phi(d) = f(x + d) - y'c(x + d) + y'c(x) + ay'd
  const RV y = ws.sub(fc.iy1);
  const RV cd = ws.sub(fc.icd1);
  const RV ay = ws.sub(fc.iay1);
  double t = functc.ftrial + fc.ytc;
  for (int i = 1; i <= fc.m; ++i) t -= y(i) * cd(i);
  for (int i = 1; i <= n; ++i) t += ay(i) * d(i);
  value = t;
}

void grad_(int n, RV d, RV g, RV ws, IV lws, CV, int& code) {
  const Functc& fc = functc;
  code = 0;
  if (fc.iph == -2) {
    for (int i = 1; i <= n; ++i) g(i) = d(i);
    return;
  }
  const LaV la = la_of(lws);
  if (fc.iph != 0) {
    if (detail::set_trial(n, d, ws)) {
      detail::eval_values(n, ws, lws, code);
      if (code > 18) return;
    }
    detail::eval_gradients(n, ws, lws, code);
    if (code > 18) return;
  }
  for (int i = 1; i <= n; ++i) g(i) = 0.0;
  if (fc.iph == 0) {
    saipy_(1.0, ws.sub(fc.iga), la, 0, g, n);
    return;
  }
  // grad phi(d) = g_f(x + d) - sum y(i) grad c_i(x + d) + ay
  const RV b = ws.sub(fc.igb);
  const RV y = ws.sub(fc.iy1);
  const RV ay = ws.sub(fc.iay1);
  saipy_(1.0, b, la, 0, g, n);
  for (int i = 1; i <= fc.m; ++i) saipy_(-y(i), b, la, i, g, n);
  for (int i = 1; i <= n; ++i) g(i) += ay(i);
}

}  // namespace filtersd
