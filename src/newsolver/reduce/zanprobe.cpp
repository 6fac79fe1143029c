// Probing: extra relaxation solves on one node that shrink the ranges of its most violated
// variables. A fixing probe restricts a variable to an end part of its range, an objective
// probe minimises and maximises the variable over the relaxation; an infeasible part is cut
// away, a returned bound moves the range, and the reduced costs of a solved probe feed the
// marginals-based reduction. The number of probes per call adapts to how often they pay.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

// A bound moves only when it gains more than this.
constexpr double kProbeGain = 1e-5;
// Violations at or below this leave a variable unprobed.
constexpr double kLeastViolation = 1e-6;
// Ranges at or below these are not probed: any variable, and integers unless pbin is set.
constexpr double kNarrowRange = 0.1;
constexpr double kNarrowIntegerRange = 1.5;
// Bounds beyond this magnitude count as missing when a probe is judged.
constexpr double kHugeBound = 1e20;
constexpr double kLeastJudgedRange = 1e-6;
// With pdo 0 one variable is probed on every this-many calls.
constexpr int kIdleCalls = 10;

// Kept from call to call for the whole run.
struct ProbeRuns {
  int calls = 0;  // calls since the last probe while pdo is 0
  int wins = 0;
  int fails = 0;
};
ProbeRuns runs;

// The debug level is lowered to 0 for the call unless it asks for probing's own traces.
struct QuietDebug {
  QuietDebug() : kept(zanspace.debug) {
    if (kept <= 65) zanspace.debug = 0;
  }
  ~QuietDebug() { zanspace.debug = kept; }
  QuietDebug(const QuietDebug&) = delete;
  QuietDebug& operator=(const QuietDebug&) = delete;
  int kept;
};

void trace(int level, const char* text, int j) {
  const ZanSpace& s = zanspace;
  if (s.debug > level) zanio::writefree(s.dout, {text, j});
}

// The reduced costs of a probe serve only a solved probe with a verified finite value: an
// infeasible or failed relaxation leaves stale prices and no bound.
bool verified(int status, double value) {
  const ZanSpace& s = zanspace;
  return status == zanlbstatus::kSolved && s.gotdual == 1 && std::isfinite(value) && std::fabs(value) < s.infinity;
}

bool finitevalue(double value) { return std::isfinite(value) && std::fabs(value) < zanspace.infinity; }

// What one call works on.
struct Call {
  ZanProbeNode& node;
  Array1<double>& lo;
  Array1<double>& up;
  Array1<double>& ylevel;
  Array1<double>& work;
  int n;
  double margtol, bndtol;
};

int reduceWith(Call& c, const Array1<double>& point, const Array1<double>& marg, double relvalue,
               double upper) {
  if (zanspace.pmdo != 1) return 0;
  int moved = 0;
  zanreduce_(c.lo, point, c.up, marg, c.margtol, c.bndtol, relvalue, upper, moved, c.n);
  return moved;
}

// Marginals-based reduction of the node box from a solved fixing probe of variable j split
// at t (left: j was held in [lo, t]; right: in [t, up]). The probe's prices hold over the
// whole node box; only j's bound term changes, and only when the probe's own bound is the
// one its reduced cost belongs to: then the value drops by that term's change and j counts
// at the node's bound. A reduced cost of the other sign keeps the value and j's position.
int reduceFromFixing(Call& c, Array1<double>& point, const Array1<double>& marg, int j, double t,
                     double value, bool left) {
  double relvalue = value;
  const double m = marg(j);
  if (left && m < 0) {
    relvalue = value - std::fabs((c.up(j) - t) * m);
    point(j) = c.up(j);
  } else if (!left && m > 0) {
    relvalue = value - std::fabs((c.lo(j) - t) * m);
    point(j) = c.lo(j);
  }
  return reduceWith(c, point, marg, relvalue, c.node.target());
}

bool saveProbe(Call& c) {
  ZanSpace& s = zanspace;
  if (zanmem::zanchksizereal(s.stylevel, c.n) != 0 || zanmem::zanchksizereal(s.stmarg, c.n) != 0)
    return false;
  for (int i = 1; i <= c.n; ++i) s.stylevel(i) = c.work(i), s.stmarg(i) = s.pmarg(i);
  return true;
}

// Range reduction after a side that moved a bound; false when the box became infeasible and
// the rest of the probe is skipped.
bool afterSide(Call& c, int moved, int& changed) {
  if (moved == 0) return true;
  changed = 1;
  if (zanspace.tdo != 1) return true;
  const int r = c.node.tighten(c.lo, c.up);
  return !(r == zanreducestatus::kInfeasible || zaninf_(c.lo, c.up, c.n) != 0);
}

bool ended(const Call& c) { return !c.node.alive() || zanspace.killall != 0; }

// A win: a missing bound found, or a finite range shrunk to at most prowinratio of itself.
bool isWin(double lo0, double up0, double lo, double up) {
  if (lo0 < -kHugeBound && !(lo < -kHugeBound)) return true;
  if (up0 > kHugeBound && !(up > kHugeBound)) return true;
  const bool bounded = lo0 >= -kHugeBound && up0 <= kHugeBound;
  return bounded && up0 - lo0 > kLeastJudgedRange &&
         up - lo <= zanspace.prowinratio * (up0 - lo0);
}

// Adaptive effort: a run of manyprobes wins raises pdo, a run of fails lowers it; pxdo and
// the limit of this call follow.
void adapt(bool win, int& won, int& limit) {
  ZanSpace& s = zanspace;
  bool step = false;
  if (win) {
    runs.fails = 0;
    won = 1;
    if (++runs.wins >= s.manyprobes) {
      runs.wins = 0;
      s.pdo = std::min(s.pdo + 1, s.numbranch);
      step = true;
    }
  } else {
    runs.wins = 0;
    if (++runs.fails >= s.manyprobes) {
      runs.fails = 0;
      s.pdo = std::max(s.pdo - 1, 0);
      step = true;
    }
  }
  if (step) {
    s.pxdo = s.pdo;
    limit = s.pdo;
  }
}

// The eligible variable of largest violation (first on ties), 0 when none exceeds the least.
int choose(const Call& c) {
  ZanSpace& s = zanspace;
  int j = 0;
  double best = -s.infinity;
  for (int i = 1; i <= c.n; ++i) {
    const double range = c.up(i) - c.lo(i);
    if ((s.pbin == 0 && i <= s.numint && range <= kNarrowIntegerRange) || range <= kNarrowRange)
      s.probeit(i) = 0;
    if (s.probeit(i) != 0 && s.violas(i) > best) best = s.violas(i), j = i;
  }
  return j != 0 && best > kLeastViolation ? j : 0;
}

bool arrays(int n) {
  ZanSpace& s = zanspace;
  if (zanmem::zanchksizereal(s.pmarg, n) != 0 || zanmem::zanchksizelogical(s.probeit, n) != 0 ||
      zanmem::zanchksizereal(s.violas, n) != 0)
    return false;
  if (s.pobj.size() < n) {
    if (zanmem::zanchksizereal(s.pobj, n) != 0) return false;
    for (int i = 1; i <= n; ++i) s.pobj(i) = 0;
  }
  return true;
}

}  // namespace

void zanproberesetruns_() { runs = ProbeRuns{}; }

bool zanprobesolveupdate_(ZanProbeNode& node, int kind, int j, double split, Array1<double>& lo,
                          Array1<double>& up, Array1<double>& work, int n, double& value,
                          int& status) {
  ZanSpace& s = zanspace;
  for (int i = 1; i <= n; ++i) work(i) = std::min(std::max(work(i), lo(i)), up(i));
  node.relax(lo, up, work, s.pmarg, kind, j, split, s.pobj, value, status);
  if (kind == 2) s.gotray = 0;  // a ray of the variable's objective says nothing of the model's
  bool offer = status != zanlbstatus::kInfeasible;
  if (status == zanlbstatus::kInfeasible) {
    node.acceptstored();
    offer = node.alive() && s.opennodes > 0 && s.numsolfound != s.firstfeas;
  }
  if (!offer) return false;
  if (node.unboundedflag() >= -1 && s.gotray != 0 &&
      (s.ismilp != 0 || (s.nncon == 0 && s.missingbounds == 0))) {
    node.unbounded();
    return true;
  }
  node.accept(work);
  return false;
}

void zanprobefix_(ZanProbeNode& node, int j, int left, int right, Array1<double>& lo,
                  Array1<double>& up, Array1<double>& ylevel, Array1<double>& work, int n,
                  double margtol, double bndtol, int& changed) {
  ZanSpace& s = zanspace;
  Call c{node, lo, up, ylevel, work, n, margtol, bndtol};
  const bool integer = j <= s.numint;
  bool leftduals = false;
  double leftvalue = 0, leftsplit = 0;
  if (left != 0 && lo(j) < up(j)) {
    trace(9, ">>> fixed left probe on variable", j);
    if (ylevel(j) < lo(j)) ylevel(j) = lo(j);
    const double p = ylevel(j);
    double t = p - s.profra * (p - lo(j));
    if (integer) t = std::floor(t + s.inttol);
    double v = 0;
    int status = 0;
    if (zanprobesolveupdate_(node, -1, j, t, lo, up, work, n, v, status) || ended(c)) {
      changed = 1;
      return;
    }
    int moved = 0;
    if (verified(status, v)) {
      leftduals = saveProbe(c);
      leftvalue = v, leftsplit = t;
      moved = reduceFromFixing(c, work, s.pmarg, j, t, v, true);
    } else if (status == zanlbstatus::kInfeasible) {
      const double b = integer ? t + 1 : t;
      if (b - lo(j) > kProbeGain) lo(j) = b, moved = 1;
    }
    if (!afterSide(c, moved, changed)) return;
  }
  if (right != 0 && lo(j) < up(j)) {
    trace(9, ">>> fixed right probe on variable", j);
    if (ylevel(j) > up(j)) ylevel(j) = up(j);
    const double p = ylevel(j);
    double t = p + s.profra * (up(j) - p);
    if (integer) t = std::ceil(t - s.inttol);
    double v = 0;
    int status = 0;
    if (zanprobesolveupdate_(node, 1, j, t, lo, up, work, n, v, status) || ended(c)) {
      changed = 1;
      return;
    }
    int moved = 0;
    if (verified(status, v)) {
      moved = reduceFromFixing(c, work, s.pmarg, j, t, v, false);
    } else if (status == zanlbstatus::kInfeasible) {
      const double b = integer ? t - 1 : t;
      if (up(j) - b > kProbeGain) up(j) = b, moved = 1;
    }
    if ((status == zanlbstatus::kSolved || status == zanlbstatus::kInfeasible) && leftduals)
      moved |= reduceFromFixing(c, s.stylevel, s.stmarg, j, leftsplit, leftvalue, true);
    afterSide(c, moved, changed);
  }
}

void zanprobexobj_(ZanProbeNode& node, int j, int left, int right, Array1<double>& lo,
                   Array1<double>& up, Array1<double>& ylevel, Array1<double>& work, int n,
                   double margtol, double bndtol, int& changed) {
  ZanSpace& s = zanspace;
  Call c{node, lo, up, ylevel, work, n, margtol, bndtol};
  const double lo0 = lo(j);
  bool leftduals = false;
  double leftvalue = 0;
  // One side: minimise sign * x_j; false when the probe ended the node or the box.
  auto side = [&](double sign) {
    s.pobj(j) = sign;
    double v = 0;
    int status = 0;
    const bool unbounded = zanprobesolveupdate_(node, 2, j, 0.0, lo, up, work, n, v, status);
    s.pobj(j) = 0;
    if (unbounded || ended(c)) {
      changed = 1;
      return false;
    }
    if (status == zanlbstatus::kInfeasible) {  // no point of the box beats the target
      node.fathom();
      changed = 1;
      return false;
    }
    int moved = 0;
    if (status == zanlbstatus::kSolved && finitevalue(v)) {
      if (sign > 0 && v - lo0 > kProbeGain) lo(j) = v, moved = 1;
      if (sign < 0 && up(j) + v > kProbeGain) up(j) = -v, moved = 1;
      if (verified(status, v)) {
        if (sign > 0) {
          leftduals = saveProbe(c);
          leftvalue = v;
          moved |= reduceWith(c, work, s.pmarg, v, up(j));
        } else {
          moved |= reduceWith(c, work, s.pmarg, v, -lo(j));
          if (leftduals) moved |= reduceWith(c, s.stylevel, s.stmarg, leftvalue, up(j));
        }
      }
    }
    return afterSide(c, moved, changed);
  };
  if (left != 0 && lo(j) < up(j)) {
    trace(9, ">>> xobj left probe on variable", j);
    if (!side(1.0)) return;
  }
  if (right != 0 && lo(j) < up(j)) {
    trace(9, ">>> xobj right probe on variable", j);
    side(-1.0);
  }
}

void zanprobe_(ZanProbeNode& node, Array1<double>& lo, Array1<double>& up,
               Array1<double>& ylevel, Array1<double>& work, int n, double margtol,
               double bndtol, int& changed, int& won) {
  ZanSpace& s = zanspace;
  QuietDebug quiet;
  won = 0;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> entered zanprobe"});
  int limit = s.pdo;
  if (s.pdo == 0) {
    if (++runs.calls < kIdleCalls) return;
    runs.calls = 0;
    limit = 1;
  }
  changed = 0;
  if (!arrays(n)) return;
  for (int i = 1; i <= n; ++i) {
    work(i) = ylevel(i);
    s.probeit(i) = s.redbranch == 1 ? 1 : s.branchit(i);
  }
  Call c{node, lo, up, ylevel, work, n, margtol, bndtol};
  int count = 0, xprobes = 0;
  for (;;) {
    node.measure(lo, up, work);
    const int j = choose(c);
    if (j == 0) break;
    trace(29, ">>> probing on variable", j);
    s.probeit(j) = 0;
    const double lo0 = lo(j), up0 = up(j);
    int left = 1, right = 1;
    if (s.twoways != 1) {
      if (ylevel(j) - lo(j) > up(j) - ylevel(j)) right = 0;
      else left = 0;
    }
    int probed = 0;
    if (xprobes < s.pxdo && (j > s.numint || up(j) - lo(j) > 1)) {
      ++xprobes;
      zanprobexobj_(node, j, left, right, lo, up, ylevel, work, n, margtol, bndtol, probed);
    } else {
      zanprobefix_(node, j, left, right, lo, up, ylevel, work, n, margtol, bndtol, probed);
    }
    if (zaninf_(lo, up, n) != 0 || ended(c) || s.opennodes == 0 ||
        s.numsolfound == s.firstfeas) {
      changed = 1;
      if (s.pauto != 0) adapt(true, won, limit);
      break;
    }
    bool win = false;
    if (probed != 0) {
      changed = 1;
      win = isWin(lo0, up0, lo(j), up(j));
    }
    if (s.pauto != 0) adapt(win, won, limit);
    if (++count >= limit) break;
    for (int i = 1; i <= n; ++i)
      work(i) = ylevel(i) >= lo(i) && ylevel(i) <= up(i) ? ylevel(i) : (lo(i) + up(i)) / 2;
    zanisalive_(2);
  }
  if (s.debug > 9) zanio::writefree(s.dout, {">>> exiting zanprobe with changed", changed});
}
