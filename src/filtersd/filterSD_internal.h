// The SQP method's workspace map beyond functc and its main loop; shared by the files of the
// method only.
#pragma once

#include "filtersd/filterSD.h"

namespace filtersd::detail {

/// First positions of the method's segments that functc does not record: d, dl, du, g, e,
/// the level list and the filter lists in ws; ilist and lend in lws.
struct Sqpmap {
  int d = 0, dl = 0, du = 0, g = 0, e = 0, flev = 0, filh = 0, filf = 0;
  int ilist = 0, lend = 0;
};
extern Sqpmap sqpmap;

/// The arguments of one solve that the main loop reads.
struct SqpArgs {
  int n, m;
  RV r, w;   ///< the caller's x and lam: the subproblem's residual and work vectors
  double& f;
  double fmin;
  CV cstype;
  RV bl, bu, ws;
  IV lws;
  RV v;
  int& nv;
  int kmax, maxg;
  double& rho;
  double htol;
  double& rgtol;
  int maxit, iprint, nout;
};

/// The main loop from the start point in the x segment of ws; returns the termination code.
/// On every return the x segment holds the last accepted point and f its objective value;
/// `listed` tells whether a subproblem of this solve has filled ilist and r.
[[nodiscard]] int filter_sd_(const SqpArgs& args, bool& listed);

/// Constraint violation of the values c(1..m) against bl(n+i), bu(n+i).
[[nodiscard]] double violation(int n, int m, RV c, RV bl, RV bu);

}  // namespace filtersd::detail

namespace filtersd::detail {

/// xd := x + d in ws. True when xd then holds a point at which the problem functions were not
/// the last to be evaluated (the values and gradients in c(xd), ftrial, store B are stale).
[[nodiscard]] bool set_trial(int n, RV d, RV ws);
/// ftrial and c(xd) := the problem values at xd; code as the value hook's.
void eval_values(int n, RV ws, IV lws, int& code);
/// Store B := the gradients at xd (right after eval_values at xd); code as the hook's.
void eval_gradients(int n, RV ws, IV lws, int& code);
/// True when store B holds the gradients at the point last evaluated at xd.
[[nodiscard]] bool trial_gradients_current();
/// Marks xd as not evaluated (the problem functions were evaluated at another point).
void forget_trial();
/// Marks store B as no longer holding the gradients at xd (the stores exchanged roles).
void trial_gradients_moved();

}  // namespace filtersd::detail
