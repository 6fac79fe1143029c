// The LCP/QP solver's kept state and its steps; shared by the files of the solver only.
#pragma once

#include <string>

#include "filtersd/glcpd.h"

namespace filtersd::detail {

/// State of the solver kept between calls (start modes 3 and 4 rely on it).
struct Lcpstate {
  int nm = 0;
  int mode = 0, lev = 1, plev = 0, phase = 0, p = 0, q = 0, qj = 0, qj1 = 0;
  int ig = 0, ig1 = 0, ngv = 0;
  int ninf = 0, n_inf = 0, nk = 0, mpiv = 0, irep = 0, ires = 0, nv0 = 0;
  double rgt0l = 0.0, tol = 0.0, gtol = 0.0, gnorm = 0.0, gg = 0.0, snorm = 0.0, amax = 0.0;
  bool plus = false;
  double f0 = 0.0, vmax = 0.0;
};
extern Lcpstate lcpstate;

/// The named steps of the solver; each step returns the next one.
enum class Go {
  kStartUp, kPassStart, kPhase1, kReport, kMultipliers, kPricing, kTest, kRelease, kFreeStep,
  kDenominators, kRatioPrints, kRatio, kStepChoice, kStepUpdate, kReached, kNotReached,
  kExchange, kPhase2, kUnbounded, kFinish, kRestart, kDegenerate, kLevelRatio, kLineSearch,
  kReturn
};

/// The arguments of one call and the steps over them.
struct Lcp {
  int n, m;
  int& k;
  int kmax, maxg;
  RV a;
  LaV la;
  RV x, bl, bu;
  double& f;
  double fmin;
  RV g, r, w, e;
  IV ilist;
  RV flev;
  IV lend;
  int maxlev;
  int& neq;
  RV ws;
  IV lws;
  CV cstype;
  RV v;
  int& nv;
  double& rgtol;
  int& ifail;
  int maxgrad, iprint, nout;
  Lcpstate& st = lcpstate;

  // Views of the workspace segments and of the factor workspaces.
  RV s() const { return ws.sub(lcpdc.sfirst); }
  RV xt() const { return ws.sub(lcpdc.xtfirst); }
  RV fws() const { return ws.sub(lcpdc.fwsfirst); }
  IV flws() const { return lws.sub(lcpdc.flwsfirst); }

  // Common actions.
  bool out_of_time();                 ///< polls; sets ifail 19 when no time is left
  void clamp_x();
  void snap(int i);                   ///< x(i) to the bound of i's side (entry sign in ilist)
  void snap_entry(int entry);
  [[nodiscard]] bool is_eq(int i) const { return bl(i) == bu(i); }
  [[nodiscard]] int multipliers();    ///< w := B^-1 g, r := signed w; 0 or 12
  /// `otherwise`, or the next phase when an infeasible phase has lost its last violation.
  [[nodiscard]] Go after_violation_change(Go otherwise);
  [[nodiscard]] Go leave(int code);   ///< kReturn with ifail := code

  // Printing.
  void iteration_line();
  void level_line(int lev);
  void costs_vector(int unit);
  void print_counts(int unit);
  void print_candidates(int jend);
  void print_reals(const char* label, RV vals, int from, int to);

  // Steps of the main method (glcpd.cpp, glcpd_iterate.cpp).
  Go start_up();
  Go pass_start();
  Go phase1();
  Go report();
  Go do_multipliers();
  Go pricing();
  Go test();
  Go release();
  Go free_step();
  Go denominators();
  Go ratio_prints();
  Go ratio();
  Go step_choice();
  Go step_update();
  Go reached();
  Go not_reached();
  Go exchange();
  Go phase2();
  Go unbounded();
  Go finish();
  Go restart();
  // Degeneracy levels (glcpd_degen.cpp).
  Go degenerate();
  Go level_ratio();
  // Line search (glcpd_search.cpp).
  Go line_search();

  Go run(Go from);
};

}  // namespace filtersd::detail
