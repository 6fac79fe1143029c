// Hook 6's body: the entry and exit settings, the choice between the branch for problems
// with nonlinear terms and the LP branch for problems without them, and the LP branch:
// rounding or diving on the integer variables, then an LP with the integers fixed.
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"

namespace {

constexpr int kSeed = 19631963;

// Holds the LP watch settings off for one call and restores them on every way out.
struct EntrySettings {
  EntrySettings() : watchdog(zanspace.watchdog), safelp(zanspace.safelp) {
    zanspace.watchdog = 0;
    zanspace.safelp = false;
    zanspace.numredelems = -zanspace.numredelems;
  }
  ~EntrySettings() {
    zanspace.watchdog = watchdog;
    zanspace.safelp = safelp;
    zanspace.numredelems = -zanspace.numredelems;
  }
  EntrySettings(const EntrySettings&) = delete;
  EntrySettings& operator=(const EntrySettings&) = delete;
  int watchdog;
  bool safelp;
};

bool workSized(int n) {
  ZanSpace& s = zanspace;
  if (s.lc6.size() < n && zanmem::zanchksizereal(s.lc6, n) != 0) return false;
  return !(s.uc6.size() < n && zanmem::zanchksizereal(s.uc6, n) != 0);
}

void setBox(const Array1<double>& lo, const Array1<double>& up, int n) {
  for (int i = 1; i <= n; ++i) zanspace.lc6(i) = lo(i), zanspace.uc6(i) = up(i);
}

// Clears the row duals of the LP branch: one per linear row, one more for a negative context.
void clearDuals(int context) {
  ZanSpace& s = zanspace;
  int count = zannlpcore::s.mlin - 1 + (context < 0 ? 1 : 0);
  if (count > s.pi6.size()) count = s.pi6.size();
  for (int i = 1; i <= count; ++i) s.pi6(i) = 0;
}

// The node LP over the working box, continuous values clipped into it first.
void solveBoxLp(Array1<double>& x, Array1<double>& marg, int& status, double& f,
                double& dualbound, int pside, int pvar, double pvalue, double zub) {
  ZanSpace& s = zanspace;
  const int n = s.n;
  for (int j = s.numint + 1; j <= n; ++j) {
    if (std::isnan(x(j))) x(j) = s.lc6(j);
    x(j) = std::min(std::max(x(j), s.lc6(j)), s.uc6(j));
  }
  zanlpchgbds_(zanrowmngtstruct.lpid, n, s.lc6, s.uc6);
  zannlpsolvelp_(status, n, s.c, s.lc6, s.uc6, x, marg, f, dualbound, pside, pvar, pvalue, s.c,
                 zub);
}

// The row prices of the LP, one per original constraint through its LP row.
void copyDuals(Array1<double>& pi) {
  ZanSpace& s = zanspace;
  const int m = zannlpcore::s.morig;
  const Array1<double>& duals = zanrowmngtstruct.duals;
  if (s.gotdual != 0)
    for (int i = 1; i <= m && i <= s.pi6.size() && i <= duals.size(); ++i) s.pi6(i) = duals(i);
  for (int i = 1; i <= m && i <= pi.size(); ++i) {
    const int row = i <= s.mapmtoalin.size() ? s.mapmtoalin(i) : 0;
    pi(i) = row >= 1 && row <= s.pi6.size() ? s.pi6(row) : 0;
  }
}

// Mode 2: one random rounding of the integer variables into the working box.
void roundIntegers(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x) {
  ZanSpace& s = zanspace;
  const double r = zanrandom_(kSeed);
  for (int i = 1; i <= s.numint; ++i) {
    const double k = zannlpuser6round_(x(i), r, lo(i), up(i));
    x(i) = s.lc6(i) = s.uc6(i) = k;
  }
}

// Free marks of a diving call: every integer variable whose range is wider than 0.5.
bool markFree(const Array1<double>& lo, const Array1<double>& up) {
  ZanSpace& s = zanspace;
  if (s.free.size() < s.numint && zanmem::zanchksizeint(s.free, s.numint) != 0) return false;
  for (int i = 1; i <= s.numint; ++i) s.free(i) = lo(i) + 0.5 > up(i) ? 0 : 1;
  return true;
}

struct MilpCall {
  const Array1<double>& lo;
  const Array1<double>& up;
  Array1<double>& x;
  Array1<double>& marg;
  Array1<double>& pi;
  double zub;
  int mode;
  int& status;
  double& f;
  double& dualbound;
  int pside, pvar;
  double pvalue, refvalue;
  int nodelevel, context;
};

void milpSolve(MilpCall& c) {
  solveBoxLp(c.x, c.marg, c.status, c.f, c.dualbound, c.pside, c.pvar, c.pvalue, c.zub);
  copyDuals(c.pi);
}

void milpDives(MilpCall& c) {
  ZanSpace& s = zanspace;
  const int n = s.n;
  setBox(c.lo, c.up, n);
  clearDuals(c.context);
  c.f = -s.infinity;
  if (!markFree(c.lo, c.up)) return;
  zannlpuser6divebox_(c.lo, c.up, n);
  // Each dive that goes on fixes at least one variable, so this many dives always suffice.
  const int maxcount = s.numint + s.maxiphdives + 2;
  for (int count = 1; count <= maxcount; ++count) {
    int stop = 0;
    zannlpuser6dar_(c.x, s.lc6, s.uc6, s.numint, n, n, count, stop, c.zub, c.f, c.marg,
                    c.refvalue, c.nodelevel);
    if (stop != 0) return;
    milpSolve(c);
    if (c.mode == 3 || c.status != zanlpstatus::kOptimal) return;
  }
}

void milpBranch(MilpCall& c) {
  ZanSpace& s = zanspace;
  if (s.numint == 0) return;
  if (c.mode == 1 || c.mode == 3) return milpDives(c);
  // Every variable starts from the given box, so no bounds of an earlier call remain.
  setBox(c.lo, c.up, s.n);
  if (c.mode == 2) {
    roundIntegers(c.lo, c.up, c.x);
    clearDuals(c.context);
  }
  milpSolve(c);
}

}  // namespace

void zannlpuser6_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>&,
                  const Array1<double>&, Array1<double>& x, Array1<double>& marg,
                  Array1<double>& pi, const double& zub, const int& nbox, const int&,
                  const int& mode, int& status, double& f, double& dualbound, const int& pside,
                  const int& pvar, const double& pvalue, const double& refvalue,
                  const int& nodelevel, const int& context) {
  ZanSpace& s = zanspace;
  status = zanlpstatus::kOptimal;
  f = -s.infinity;
  dualbound = -s.infinity;
  if (!workSized(s.n)) return;
  EntrySettings settings;
  // The caller may hand in the working box itself; the heuristics work on a copy.
  Array1<double> blo, bup;
  if (zanmem::zanchksizereal(blo, s.n) != 0 || zanmem::zanchksizereal(bup, s.n) != 0) return;
  for (int i = 1; i <= s.n; ++i) blo(i) = lo(i), bup(i) = up(i);
  if (s.ismilp != 0) {
    MilpCall c{blo,    bup, x,    marg,  pi,    zub,    mode,     status,
               f,      dualbound, pside, pvar, pvalue, refvalue, nodelevel, context};
    milpBranch(c);
    return;
  }
  zannlpuser6actual_(blo, bup, x, marg, pi, zub, nbox, mode, status, f, dualbound, pside, pvar,
                     pvalue, refvalue, nodelevel, context);
}
