// Node LP solves with certificate checks, the box-and-objective solve with an optional probe
// bound, and the MIP relaxation solve.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanlplimits.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/reduce/zanbound.h"

namespace {

bool dumplp = false;    // once debug was above 0, every later node LP is written
int mipemphasis = 1;    // 0 from the first MIP solve with a feasible point known

// LP feasibility tolerance of a solve whose point missed the rows at the usual one.
constexpr double kTightFeasibilityTolerance = 1e-10;

double dot(const Array1<double>& a, const Array1<double>& b, int n) {
  double s = 0;
  for (int j = 1; j <= n; ++j) s += a(j) * b(j);
  return s;
}

// Statistics of the node LP solves before the solve (row counts).
void sizestats(int m) {
  ZanSpace& s = zanspace;
  const int k = s.numlpslvd;
  s.numlpslvd += 1;
  s.lpminsz = k == 0 ? m : std::min(s.lpminsz, m);
  s.lpmaxsz = std::max(s.lpmaxsz, m);
  s.lpavgsz = (k * s.lpavgsz + m) / (k + 1);
}

void iterstats() {
  ZanSpace& s = zanspace;
  int it = 0;
  zanlpitcnt_(zanrowmngtstruct.lpid, it);
  if (s.numlpslvd == 1 || it < s.lpmincnt) s.lpmincnt = it;
  s.lpmaxcnt = std::max(s.lpmaxcnt, it);
  s.lpavgcnt = (it + (s.numlpslvd - 1) * s.lpavgcnt) / s.numlpslvd;
}

// Prices and row statuses hold at least lpnumrows entries: when they must grow, they grow by
// at least an eighth of what they hold.
bool pricearrays(int m) {
  ZanRowMngt& r = zanrowmngtstruct;
  if (r.dualssize >= m && r.duals.size() >= m && r.rstat.size() >= m) return true;
  const int held = std::min(r.duals.size(), r.rstat.size());
  const int want = std::max(1, zanmem::grownsize(held, std::max(m, held + 1)));
  const int had = r.dualscopy.size();
  if (zanmem::zanchksizereal(r.duals, want) || zanmem::zanchksizeint(r.rstat, want) ||
      zanmem::zanresizereal(r.dualscopy, want))
    return false;
  for (int i = had + 1; i <= want; ++i) r.dualscopy(i) = 0;
  r.dualssize = want;
  return true;
}

// Basis statuses of the solve, and those of the loaded global cuts.
void readbasis() {
  ZanRowMngt& r = zanrowmngtstruct;
  if (zanmem::zanchksizeint(r.cstat, r.lpnumcols > 0 ? r.lpnumcols : 1)) return;
  int flag = 0;
  zanlpgetbase_(r.lpid, r.cstat, r.rstat, flag);
  if (flag != 1) return;
  for (int i = 1; i <= r.gcutsizerow; ++i) r.gbase(i) = r.glpind(i) >= 0 ? r.rstat(r.glpind(i)) : 0;
}

void reject(int& status, int& quality) {
  ZanSpace& s = zanspace;
  s.numreplp += 1;
  s.thislpisunsafe = 1;
  status = zanlpstatus::kTrouble;
  s.gotdual = 0;
  quality = 2;
}

double gaptol(double value) {
  return std::fabs(value) <= 1 ? zanspace.contol : std::fabs(value) * zanspace.contol;
}

// Optimal result: verified by the dual check when prices came back, else by the primal one.
// The prices bound the LP only from below its own value: a dual objective above the value of
// the LP's optimal point shows the rounding of rows that hold a point within 1e-15 multiplied
// by prices of 1e13, not a better bound (a degenerate node LP of a product equation gave
// 496.355 over a box holding a point of value 496.3165), so the smaller of the two is taken.
void checkoptimal(Array1<double>& x, Array1<double>& marg, int& status, double& value,
                  double& dualvalue, const Array1<double>& obj, const Array1<double>& lb,
                  const Array1<double>& ub, bool prices, int& quality) {
  ZanSpace& s = zanspace;
  s.numlp += 1;
  quality = 0;
  const int primal = zanlpcheckprimfeas_(x, lb, ub);
  value = dot(obj, x, zanrowmngtstruct.lpnumcols);
  if (prices) {
    double dualobj = dualvalue;
    if (zanlpcheckdualfeas_(x, lb, ub, obj, marg, dualobj) == 1) {
      dualvalue = std::fmin(dualobj, value);
      if (value - dualvalue > gaptol(value)) value = dualvalue, quality = 1;
    } else {
      reject(status, quality);
    }
  } else if (primal == 0) {
    reject(status, quality);
  }
  if (value <= -s.infinity) value = dualvalue = -s.infinity;
  else if (value <= -1e29) dualvalue = value;
}

// A solve stopped on its iteration or time limit: its point is not optimal, only a verified
// dual certificate gives a bound (the dual objective).
void checklimitstop(Array1<double>& x, Array1<double>& marg, int& status, double& value,
                    double& dualvalue, const Array1<double>& obj, const Array1<double>& lb,
                    const Array1<double>& ub, bool prices, int& quality) {
  ZanSpace& s = zanspace;
  double dualobj = 0;
  if (s.safelp && prices && zanlpcheckdualfeas_(x, lb, ub, obj, marg, dualobj) == 1) {
    status = zanlpstatus::kOptimal;
    value = dualvalue = dualobj;
    quality = 1;
    return;
  }
  status = zanlpstatus::kTrouble;
  s.gotdual = 0;
  quality = s.safelp ? 2 : 9;
}

void checkinfeasible(Array1<double>& x, Array1<double>& marg, int& status, double& value,
                     double& dualvalue, const Array1<double>& obj, const Array1<double>& lb,
                     const Array1<double>& ub, bool prices, int m, int& quality) {
  ZanSpace& s = zanspace;
  ZanRowMngt& r = zanrowmngtstruct;
  s.numinflp += 1;
  quality = 3;
  // Crossed column bounds prove the box empty by themselves (the LP layer does not hand such
  // an LP to the solver).
  if (zaninf_(lb, ub, r.lpnumcols) != 0) return;
  if (prices && zannonzero_(r.duals, m) != 0) {
    s.numinflpwithpi += 1;
    if (zanlpcheckinfeas_(x, lb, ub) == 1) return;
    s.numrepinflp += 1;
    double dualobj = 0;
    if (zanlpcheckdualfeas_(x, lb, ub, obj, marg, dualobj) == 1) {
      status = zanlpstatus::kOptimal;
      value = dualvalue = dualobj;
      quality = 1;
      return;
    }
  } else {
    // Nothing to test the verdict by: fathoming the node on it could lose the optimum.
    s.numinflpunverified += 1;
  }
  s.thislpisunsafe = 1;
  status = zanlpstatus::kTrouble;
  s.gotdual = 0;
  value = dualvalue = -s.infinity;
  for (int j = 1; j <= r.lpnumcols; ++j) x(j) = (lb(j) + ub(j)) / 2;
  quality = 4;
}

void checkunbounded(Array1<double>& x, Array1<double>& marg, int& status, double& value,
                    double& dualvalue, const Array1<double>& obj, const Array1<double>& lb,
                    const Array1<double>& ub, int& quality) {
  const int n = zanrowmngtstruct.lpnumcols;
  zanlpunbounded_(obj, n, x, marg, value, status);
  quality = 5;
  if (zanlpcheckprimfeas_(x, lb, ub) == 0) status = zanlpstatus::kTrouble, quality = 6;
  value = dualvalue = -zanspace.infinity;
}

void trace(const Array1<double>& x, const Array1<double>& marg, const Array1<double>& lb,
           const Array1<double>& ub, int status, double value, double dualvalue) {
  const ZanSpace& s = zanspace;
  const ZanRowMngt& r = zanrowmngtstruct;
  if (s.debug <= 9) return;
  zanio::writefree(s.dout, {">>> dualobj =", dualvalue});
  zanio::writefree(s.dout, {">>> exiting zanlp"});
  if (s.debug <= 69) return;
  zanio::writefree(s.dout, {">>> zanlp returns solution"});
  zanio::write(s.dout, "(' >>>', t9, a, t19, a, t36, a, t57, a, t72, a, t89, a, t108, a)",
               {"i", "lc", "x", "uc", "marg", "vertex", "direction"});
  for (int j = 1; j <= r.lpnumcols; ++j) {
    const bool ray = s.gotray != 0 && j <= s.vertex.size();
    zanio::write(s.dout, "(' >>>', i5, 6(1x, g18.12))",
                 {j, lb(j), x(j), ub(j), marg(j), ray ? s.vertex(j) : 0.0,
                  ray ? s.direction(j) : 0.0});
  }
  zanio::writefree(s.dout, {"pi"});
  for (int i = 1; i <= r.lpnumrows && i <= r.duals.size(); ++i)
    zanio::writefree(s.dout, {i, r.duals(i)});
  zanio::write(s.dout, "(' >>> ', t11, a, t35, i10)", {"with a status of ", status});
  zanio::write(s.dout, "(' >>> ', t11, a, t35, l10)", {"gotray equal to =  ", s.gotray != 0});
  zanio::write(s.dout, "(' >>> ', t11, a, t35, g18.12)", {"a primal objective of ", value});
  zanio::write(s.dout, "(' >>> ', t11, a, t35, g18.12)", {"and a dual objective of ", dualvalue});
}

// One solve of the node LP as loaded: timed, then its basis read and its solution repaired.
void solveonce(Array1<double>& x, Array1<double>& marg, double t, int& status, double& value,
               int& gotprices, const Array1<double>& lb, const Array1<double>& ub,
               double cutoff) {
  ZanSpace& s = zanspace;
  ZanRowMngt& r = zanrowmngtstruct;
  const double t0 = zanstarttime_(0);
  zanlpsolvelp_(r.lpid, x, marg, t, status, value, gotprices, r.duals, cutoff);
  const double took = zanendtime_(t0);
  if (std::isnan(s.maxlptime) || took > s.maxlptime) s.maxlptime = took;
  s.lpsoltime += took;
  readbasis();
  zanresetsignalhandler_();
  zansmoothsolution_(r.lpnumcols, x, marg, value, lb, ub, status, r.duals, r.lpnumrows);
}

// A node whose checks the search switched off still gets no bound that the LP's prices do
// not back: an optimal result bounds the box by the weak-duality bound of its prices, whatever
// their tolerance tests would say (a bound that may be weak, never one above a point of the
// box), and an infeasible verdict must be proven as with the checks on.
void uncheckedresult(Array1<double>& x, Array1<double>& marg, int& status, double& value,
                     double& dualvalue, const Array1<double>& obj, const Array1<double>& lb,
                     const Array1<double>& ub, bool prices, int m, int& quality) {
  ZanSpace& s = zanspace;
  if (status == zanlpstatus::kInfeasible) {
    checkinfeasible(x, marg, status, value, dualvalue, obj, lb, ub, prices, m, quality);
    return;
  }
  if (status != zanlpstatus::kOptimal) return;
  double bound = 0;
  if (prices && zanlplagrangebound_(lb, ub, obj, marg, bound) == 1) {
    value = dot(obj, x, zanrowmngtstruct.lpnumcols);
    dualvalue = std::fmin(bound, value);
    value = dualvalue;
    return;
  }
  status = zanlpstatus::kTrouble;
  s.gotdual = 0;
  value = dualvalue = -s.infinity;
}

// The LP solver resolves a column only to its feasibility tolerance, so a point it calls
// optimal can miss the LP's rows by far more than the checks allow: at x = y = 0 it meets
// 9.9e9 x + y >= 2 to within 9.9e9 times its tolerance. The prices may still verify a bound,
// but a weak one, and the point holds no row. Such a result is solved again, once, at the
// tightest tolerance, which the rest of the run keeps.
bool needstightersolve(const Array1<double>& x, const Array1<double>& lb,
                       const Array1<double>& ub, int status) {
  const ZanSpace& s = zanspace;
  return s.safelp && status == zanlpstatus::kOptimal &&
         s.subfeastol > kTightFeasibilityTolerance && zanlpcheckprimfeas_(x, lb, ub) == 0;
}

}  // namespace

void zansolvelp_(Array1<double>& x, Array1<double>& marg, int& status, double& value,
                 double& dualvalue, const Array1<double>& obj, const Array1<double>& lb,
                 const Array1<double>& ub, double cutoff, int& quality) {
  ZanSpace& s = zanspace;
  ZanRowMngt& r = zanrowmngtstruct;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> entering zansolvelp with safelp =", s.safelp});
  status = zanlpstatus::kTrouble;
  quality = 9;
  s.gotdual = 0;
  value = s.infinity;
  dualvalue = -s.infinity;
  s.thislpisunsafe = 0;
  int gotprices = 0;
  const int m = r.lpnumrows;
  sizestats(m);
  if (!pricearrays(m)) {
    if (s.debug > 0) zanio::write(zanio::kScreen, "(1x, a)", {"not enough memory for duals"});
    return;
  }
  for (int i = 1; i <= m; ++i) r.duals(i) = 0;
  int nnz = 0;
  zanlpnumnz_(r.lpid, nnz);
  const double t = zanlpmaxtime_(zantimeleft_(), s.lpsol, s.lpalg, m, r.lpnumcols, nnz);
  if (t <= 0) return;
  if (s.debug > 0) dumplp = true;
  if (dumplp) zanlpwriteprob_(r.lpid);
  solveonce(x, marg, t, status, value, gotprices, lb, ub, cutoff);
  if (needstightersolve(x, lb, ub, status)) {
    s.subfeastol = kTightFeasibilityTolerance;
    gotprices = 0;
    for (int i = 1; i <= m; ++i) r.duals(i) = 0;
    solveonce(x, marg, t, status, value, gotprices, lb, ub, cutoff);
  }
  iterstats();
  dualvalue = value;
  const bool prices = gotprices == 1;
  if (prices) s.gotdual = 1;
  if (status == zanlpstatus::kLimitStop) {
    checklimitstop(x, marg, status, value, dualvalue, obj, lb, ub, prices, quality);
  } else if (s.safelp) {
    if (status == zanlpstatus::kOptimal)
      checkoptimal(x, marg, status, value, dualvalue, obj, lb, ub, prices, quality);
    else if (status == zanlpstatus::kInfeasible)
      checkinfeasible(x, marg, status, value, dualvalue, obj, lb, ub, prices, m, quality);
    else if (status == zanlpstatus::kUnbounded)
      checkunbounded(x, marg, status, value, dualvalue, obj, lb, ub, quality);
  } else if (s.uncheckednode != 0) {
    uncheckedresult(x, marg, status, value, dualvalue, obj, lb, ub, prices, m, quality);
  } else if (status == zanlpstatus::kInfeasible) {
    s.numinflpunverified += 1;  // taken unchecked: infeasible, unverified
  }
  if (status == zanlpstatus::kTrouble) s.numlptrouble += 1;
  trace(x, marg, lb, ub, status, value, dualvalue);
}

void zannlpsolvelp_(int& status, int n, const Array1<double>& obj, Array1<double>& lb,
                    Array1<double>& ub, Array1<double>& x, Array1<double>& marg, double& value,
                    double& dualvalue, int ptype, int pvar, double newbound,
                    const Array1<double>& altobj, double cutoff) {
  const int lpid = zanrowmngtstruct.lpid;
  for (int i = 1; i <= n; ++i) {
    if (x(i) < lb(i)) x(i) = lb(i);
    else if (x(i) > ub(i)) x(i) = ub(i);
  }
  const bool probe = ptype == 1 || ptype == -1;
  double saved = 0;
  if (probe) {
    if (pvar <= 0) {
      zanio::write(zanio::kScreen, "(1x, a)", {"zanlp: change pvar and retry"});
      zansearchinternalstop();  // a caller error: the run cannot go on
    }
    double& b = ptype == 1 ? lb(pvar) : ub(pvar);
    saved = b;
    b = newbound;
    zanlpchgbd_(lpid, pvar, lb(pvar), ub(pvar));
  }
  if (zaninf_(lb, ub, n) != 0) {
    status = zanlpstatus::kInfeasible;
  } else {
    zaninfexpand_(lb, ub, n);
    zanlpchgbds_(lpid, n, lb, ub);
    const Array1<double>& c = ptype == 2 ? altobj : obj;
    zanlpchgobj_(lpid, n, c);
    int quality = 9;
    zansolvelp_(x, marg, status, value, dualvalue, c, lb, ub, cutoff, quality);
  }
  if (probe) {
    (ptype == 1 ? lb(pvar) : ub(pvar)) = saved;
    zanlpchgbd_(lpid, pvar, lb(pvar), ub(pvar));
  }
}

void zansolvemip_(Array1<double>& x, const Array1<double>&, const Array1<double>& start,
                  double cutoff, int& status, double& value, double& bound, int nodeid, int n,
                  int& nsol) {
  ZanSpace& s = zanspace;
  const ZanRowMngt& r = zanrowmngtstruct;
  const int lower = nodeid == 1 ? s.mipmaxnodes : s.mipminnodes;
  const int upper = s.mipmaxnodes;
  status = zanlpstatus::kTrouble;
  const double left = zantimeleft_();
  if (left <= 0) return;
  double tlim = std::fmax(100 * s.maxlptime, 0.1);
  if (tlim > left) tlim = left;
  zanlpcopycoltype_(r.mipid, r.lpnumcols, s.typeofvar);
  if (s.debug > 0) zanlpwriteprob_(r.mipid);
  if (s.numsolfound > 0) mipemphasis = 0;
  Array1<double>& y = s.ylevelprime;
  const Array1<int>& intsol = zanmipstruct.intsol;
  auto fill = [&](bool fromstart) {
    for (int i = 1; i <= n; ++i) y(i) = 0;
    for (int i = 1; i <= s.numint; ++i)
      y(i) = fromstart ? start(i) : (i <= intsol.size() ? intsol(i) : 0.0);
  };
  fill(true);
  zanlpaddmipsol_(r.mipid, n, y, 2);
  fill(false);
  zanlpaddmipsol_(r.mipid, n, y, 0);
  fill(false);
  const double t0 = zanstarttime_(0);
  zanlpsolvemip_(r.mipid, y, x, tlim, status, bound, value, cutoff, lower, upper, s.miprelgap,
                 s.mipabsgap, mipemphasis, nsol);
  const double took = zanendtime_(t0);
  s.maxmiptime = std::fmax(s.maxmiptime, took);
  s.mipsoltime += took;
}
