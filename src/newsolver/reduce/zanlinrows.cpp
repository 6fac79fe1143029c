// Feasibility-based tightening on sparse linear rows lr <= sum a(j) x(ja(j)) <=
// ur: activity bounds of each row, infeasibility tests, fixing of rows tight at
// one end, and new bounds of each variable from the row and the bounds of the
// others.
#include <cmath>

#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

constexpr double kBig = 1e8;         // a side or contribution at or beyond this is infinite
constexpr double kInfeasTol = 1e-5;  // infeasibility of a row, coinciding activities
constexpr double kGainTol = 1e-6;    // gain, snap onto the opposite bound, width worth fixing
constexpr double kTiny = 1e-8;       // least width of a variable and magnitude of a coefficient

/// Rows as 0-based views: row i (1..m) holds entries ia[i-1] .. ia[i]-1
/// (1-based positions).
struct RowSet {
  const double* a;
  const int* ja;
  const int* ia;
  const double* lr;
  const double* ur;
  int m;
};

/// One activity (minimum or maximum) of the row in process: finite part and
/// infinite count, with the magnitudes of every finite contribution added to or taken out
/// of the finite part and their number, which bound its rounding.
struct Activity {
  double fin = 0;
  int inf = 0;
  double mag = 0;
  int terms = 0;
  bool finite() const { return inf == 0; }
};

// Whether a coefficient's contribution to the maximum (minimum) activity, using
// bound v, is infinite. For a > 0 the maximum uses the upper bound and the
// minimum the lower one; for a < 0 the other way round.
bool maxInfinite(double a, double v) {
  if (a > 0) return v >= kBig || a * v >= kBig;
  return v <= -kBig || a * v >= kBig;
}
bool minInfinite(double a, double v) {
  if (a > 0) return v <= -kBig || a * v <= -kBig;
  return v >= kBig || a * v <= -kBig;
}

void addFinite(Activity& act, double a, double v, int sign) {
  act.fin += sign * a * v;
  act.mag += std::fabs(a * v);
  ++act.terms;
}
void addMax(Activity& act, double a, double v, int sign) {
  if (maxInfinite(a, v))
    act.inf += sign;
  else
    addFinite(act, a, v, sign);
}
void addMin(Activity& act, double a, double v, int sign) {
  if (minInfinite(a, v))
    act.inf += sign;
  else
    addFinite(act, a, v, sign);
}

/// The rounding of a new bound (side - rest) / a, rest being the activity without the
/// variable's own contribution a*v (v = 0 when that one is infinite and not in the finite
/// part): the sum's rounding over the side, every contribution that went into the activity and
/// the own one taken out, then the division's.
ZanRounding boundRounding(const Activity& act, double side, double a, double v) {
  const ZanRounding sum =
      zansumrounding(std::fabs(side) + act.mag + std::fabs(a * v), act.terms + 2);
  return {kZanUlp, sum.abs / std::fabs(a)};
}

struct RowState {
  Array1<double>& lower;
  Array1<double>& upper;
  const RowSet& rows;
  Activity mn, mx;
  int first = 0, last = -1;  // 1-based positions of the row's entries
  double lr = 0, ur = 0;
  bool changed = false;
  int infcol = 0;
  double a(int p) const { return rows.a[p - 1]; }
  int col(int p) const { return rows.ja[p - 1]; }
};

void buildActivities(RowState& s) {
  for (int p = s.first; p <= s.last; ++p) {
    const double a = s.a(p);
    const int j = s.col(p);
    if (a > 0) {
      addMin(s.mn, a, s.lower(j), 1);
      addMax(s.mx, a, s.upper(j), 1);
    } else if (a < 0) {
      addMin(s.mn, a, s.upper(j), 1);
      addMax(s.mx, a, s.lower(j), 1);
    }
  }
}

/// The activity less the own contribution a*v, when the other contributions are
/// finite.
bool othersFinite(const Activity& act, bool ownInfinite, double a, double v, double& rest) {
  if (act.inf == 0) {
    rest = act.fin - a * v;
    return true;
  }
  if (act.inf == 1 && ownInfinite) {
    rest = act.fin;
    return true;
  }
  return false;
}

/// Fixes every variable at the end giving the minimum (atMin) or the maximum
/// activity.
void fixRow(RowState& s, bool atMin) {
  for (int p = s.first; p <= s.last; ++p) {
    const double a = s.a(p);
    const int j = s.col(p);
    const bool toLower = (a > 0) == atMin;
    if (a == 0 || !(a > 0 || a < 0)) continue;
    if (toLower && s.upper(j) > s.lower(j) + kGainTol) {
      s.upper(j) = s.lower(j);
      s.changed = true;
    } else if (!toLower && s.lower(j) < s.upper(j) - kGainTol) {
      s.lower(j) = s.upper(j);
      s.changed = true;
    }
  }
}

/// Raises lower(j) to t when it gains, or when it gives lower(j) a strict sign beyond t's
/// rounding; moves a*lower between the activities' records. Returns false when the new bound
/// crosses the upper bound (infeasible).
bool raiseLower(RowState& s, int j, double a, double t, const ZanRounding& round, Activity& act,
                bool isMin) {
  if (t > s.upper(j) && t <= s.upper(j) + kGainTol) t = s.upper(j);
  t = zansignedmove(s.lower(j), t, round);
  if (!(t > s.lower(j) + kGainTol) && !zangivessign(s.lower(j), t, round)) return true;
  if (isMin)
    addMin(act, a, s.lower(j), -1);
  else
    addMax(act, a, s.lower(j), -1);
  s.lower(j) = t;
  if (t > s.upper(j) + kGainTol) {
    s.infcol = j;
    return false;
  }
  if (isMin)
    addMin(act, a, t, 1);
  else
    addMax(act, a, t, 1);
  s.changed = true;
  return true;
}

/// Lowers upper(j) to t when it gains or gives upper(j) a strict sign (mirror of raiseLower).
bool lowerUpper(RowState& s, int j, double a, double t, const ZanRounding& round, Activity& act,
                bool isMin) {
  if (t < s.lower(j) && t >= s.lower(j) - kGainTol) t = s.lower(j);
  t = zannegatedmove(s.upper(j), t, round);
  if (!(t < s.upper(j) - kGainTol) && !zangivessign(-s.upper(j), -t, round)) return true;
  if (isMin)
    addMin(act, a, s.upper(j), -1);
  else
    addMax(act, a, s.upper(j), -1);
  s.upper(j) = t;
  if (s.lower(j) > t + kGainTol) {
    s.infcol = j;
    return false;
  }
  if (isMin)
    addMin(act, a, t, 1);
  else
    addMax(act, a, t, 1);
  s.changed = true;
  return true;
}

/// The new bound (side - rest) / a from the activity act without the variable's own
/// contribution a*v, with its rounding; false when the other contributions are not finite.
struct Proposal {
  double t = 0;
  ZanRounding round;
};
bool propose(const Activity& act, bool ownInfinite, double side, double a, double v,
             Proposal& p) {
  double rest = 0;
  if (!othersFinite(act, ownInfinite, a, v, rest)) return false;
  p.t = (side - rest) / a;
  p.round = boundRounding(act, side, a, ownInfinite ? 0.0 : v);
  return true;
}

bool tightenPositive(RowState& s, int j, double a) {
  Proposal p;
  if (s.lr > -kBig && propose(s.mx, maxInfinite(a, s.upper(j)), s.lr, a, s.upper(j), p) &&
      !raiseLower(s, j, a, p.t, p.round, s.mn, true))
    return false;
  if (s.ur < kBig && propose(s.mn, minInfinite(a, s.lower(j)), s.ur, a, s.lower(j), p) &&
      !lowerUpper(s, j, a, p.t, p.round, s.mx, false))
    return false;
  return true;
}

bool tightenNegative(RowState& s, int j, double a) {
  Proposal p;
  if (s.ur < kBig && propose(s.mn, minInfinite(a, s.upper(j)), s.ur, a, s.upper(j), p) &&
      !raiseLower(s, j, a, p.t, p.round, s.mx, false))
    return false;
  if (s.lr > -kBig && propose(s.mx, maxInfinite(a, s.lower(j)), s.lr, a, s.lower(j), p) &&
      !lowerUpper(s, j, a, p.t, p.round, s.mn, true))
    return false;
  return true;
}

enum class RowOutcome { kDone, kInfeasible };

/// Processes row i of the set; kInfeasible when it proves the box empty.
RowOutcome processRow(RowState& s, int i, int rowsonly) {
  s.first = s.rows.ia[i - 1];
  s.last = s.rows.ia[i] - 1;
  s.lr = s.rows.lr[i - 1];
  s.ur = s.rows.ur[i - 1];
  s.mn = {};
  s.mx = {};
  if (s.last < s.first || (s.lr <= -kBig && s.ur >= kBig)) return RowOutcome::kDone;
  buildActivities(s);
  if ((s.mn.finite() && s.mn.fin > s.ur + kInfeasTol) ||
      (s.mx.finite() && s.mx.fin < s.lr - kInfeasTol))
    return RowOutcome::kInfeasible;
  const bool bothFinite = s.mn.finite() && s.mx.finite();
  if (bothFinite && s.mn.fin > s.lr + kGainTol && s.mx.fin < s.ur - kGainTol)
    return RowOutcome::kDone;
  if (s.mn.inf >= 2 && s.mx.inf >= 2) return RowOutcome::kDone;
  if (bothFinite && (s.mx.fin - s.mn.fin < kInfeasTol && s.mn.fin - s.mx.fin < kInfeasTol))
    return RowOutcome::kDone;
  if (rowsonly != 0) return RowOutcome::kDone;
  if (s.mn.finite() && s.mn.fin == s.ur) {
    fixRow(s, true);
    return RowOutcome::kDone;
  }
  if (s.mx.finite() && s.mx.fin == s.lr) {
    fixRow(s, false);
    return RowOutcome::kDone;
  }
  for (int p = s.first; p <= s.last; ++p) {
    const double a = s.a(p);
    const int j = s.col(p);
    if (!(s.upper(j) - s.lower(j) > kTiny)) continue;
    if (a > kTiny && !tightenPositive(s, j, a)) return RowOutcome::kInfeasible;
    if (a < -kTiny && !tightenNegative(s, j, a)) return RowOutcome::kInfeasible;
  }
  return RowOutcome::kDone;
}

void traceFlag(int dout, const char* text, int v) {
  zanio::write(dout, "(' >>> ', a, t35, i10)", {text, v});
}

void traceBounds(int dout, const Array1<double>& lower, const Array1<double>& upper, int n) {
  zanio::write(dout, "(' >>>', t9, 'i', t20, a, t39, a)", {"lc", "uc"});
  for (int i = 1; i <= n && i <= lower.size() && i <= upper.size(); ++i)
    zanio::write(dout, "(' >>>', i5, 2(1x, g18.12))", {i, lower(i), upper(i)});
}

void traceRows(int dout, const RowSet& r, int n) {
  traceFlag(dout, ">>> m  =", r.m);
  traceFlag(dout, ">>> n  =", n);
  zanio::write(dout, "(a)", {">>> matrix coefficients"});
  zanio::write(dout, "(' >>>', t9, 'i', t20, a, t35, a, t51, a)", {"a(i)", "ja(i)", "ia(i)"});
  const int nnz = r.ia[r.m] - 1;
  for (int p = 1; p <= nnz; ++p) {
    if (p <= r.m + 1)
      zanio::write(dout, "(' >>>', i5, 1x, g18.12, 2(1x, i15))",
                   {p, r.a[p - 1], r.ja[p - 1], r.ia[p - 1]});
    else
      zanio::write(dout, "(' >>>', i5, 1x, g18.12, 2(1x, i15))", {p, r.a[p - 1], r.ja[p - 1]});
  }
  zanio::write(dout, "(a)", {">>> row bounds"});
  zanio::write(dout, "(' >>>', t9, 'i', t20, a, t39, a)", {"lr(i)", "ur(i)"});
  for (int i = 1; i <= r.m; ++i)
    zanio::write(dout, "(' >>>', i5, 2(1x, g18.12))", {i, r.lr[i - 1], r.ur[i - 1]});
}

/// The sweep over a row set with its traces; returns the routine's own outcome
/// (0/1).
int sweep(Array1<double>& lower, Array1<double>& upper, const RowSet& rows, int n, int& success,
          int debug, int dout, int& infrow, int& infcol, int rowsonly) {
  infrow = 0;
  infcol = 0;
  if (debug > 79) {
    zanio::write(dout, "(a)", {">>> entered zanlbtt"});
    traceFlag(dout, "with success = ", success);
    zanio::write(dout, "(a)", {">>> input to lbtt"});
    traceBounds(dout, lower, upper, n);
  }
  if (debug > 90) traceRows(dout, rows, n);
  RowState s{lower, upper, rows, {}, {}};
  int own = 0;
  for (int i = 1; i <= rows.m; ++i) {
    if (processRow(s, i, rowsonly) == RowOutcome::kInfeasible) {
      infrow = i;
      infcol = s.infcol;
      own = 1;
      break;
    }
  }
  if (s.changed) own = 1;
  if (own == 1) success = 1;
  if (debug > 79) {
    zanio::write(dout, "(a)", {">>> exiting zanlbtt"});
    zanio::write(dout, "(a)", {">>> output from lbtt"});
    traceBounds(dout, lower, upper, n);
    traceFlag(dout, "with lbttsuccess = ", own);
    traceFlag(dout, "and with success = ", success);
  }
  return own;
}

}  // namespace

void zanlbtt_(Array1<double>& lower, Array1<double>& upper, const Array1<double>& a,
              const Array1<double>& lr, const Array1<double>& ur, int m, int n,
              const Array1<int>& ia, const Array1<int>& ja, int& success, int debug, int dout,
              int& infrow, int& infcol, int rowsonly) {
  const RowSet rows{a.data(), ja.data(), ia.data(), lr.data(), ur.data(), m};
  (void)sweep(lower, upper, rows, n, success, debug, dout, infrow, infcol, rowsonly);
}

void zanlbttone_(Array1<double>& lower, Array1<double>& upper, const Array1<double>& a,
                 const Array1<double>& lr, const Array1<double>& ur, int row, int m, int n,
                 const Array1<int>& ia, const Array1<int>& ja, int& success, int debug, int dout,
                 int& infrow, int& infcol, int rowsonly) {
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> entered zanlbttone"});
    traceFlag(dout, "with success = ", success);
  }
  if (row < 1 || row > m) {
    if (debug >= 80) zanio::write(dout, "(a)", {">>> unacceptable row in zanlbttone"});
  } else {
    const int start = ia(row);
    const int starts[2] = {1, ia(row + 1) - start + 1};
    const std::size_t off = static_cast<std::size_t>(start - 1);
    const RowSet one{a.data() + off, ja.data() + off, starts, &lr(row), &ur(row), 1};
    int own = 0;
    if (sweep(lower, upper, one, n, own, debug, dout, infrow, infcol, rowsonly) == 1 && own == 1)
      success = 1;
  }
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> exiting zanlbttone"});
    traceFlag(dout, "with success = ", success);
  }
}
