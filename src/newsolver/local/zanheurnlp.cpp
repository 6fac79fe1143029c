// Hook 6's branch for problems with nonlinear terms: local solves in the working box, with a
// random rounding or a dive-and-round on the integer variables when a local solution is not
// integral.
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/local/zanlocal.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

constexpr int kSeed = 19631963;

// Success of the last solve, an LP's or a local one's: both families give it the same value.
constexpr int kSolved = zanlpstatus::kOptimal;
static_assert(kSolved == static_cast<int>(NlpsStatus::kAccepted));

struct NlpCall {
  Array1<double>& x;
  Array1<double>& marg;
  Array1<double>& pi;
  double zub;
  int nbox, mode;
  int& status;
  double& f;
  double& dualbound;
  int pside, pvar;
  double pvalue, refvalue;
  int nodelevel, context;
};

// One local solve in the working box [lc6, uc6] from x.
void localSolve(NlpCall& c, double& value) {
  ZanSpace& s = zanspace;
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  const int keepbasis = 0, unused = 0;
  zannlps_(c.zub, c.context, d.mb, d.nb, d.neb, s.lc6, s.uc6, keepbasis, unused, c.x, c.marg,
           value, c.dualbound, c.status, unused, c.pside, c.pvar, c.pvalue, unused, d.nnobj,
           d.nnconjac, d.nnjac, d.nenl, kNlpProblemMarker, c.pi);
}

// The node LP over the working box into (x, marg); a closed LP layer gives a failure.
void boxLp(Array1<double>& x, Array1<double>& marg, int& status, double zub, int pside,
           int pvar, double pvalue) {
  ZanSpace& s = zanspace;
  if (s.lpinit == 0) {
    status = zanlpstatus::kTrouble;
    return;
  }
  double value = 0, dualvalue = 0;
  zanlpchgbds_(zanrowmngtstruct.lpid, s.n, s.lc6, s.uc6);
  zannlpsolvelp_(status, s.n, s.c, s.lc6, s.uc6, x, marg, value, dualvalue, pside, pvar, pvalue,
                 s.c, zub);
}

bool diveSized(int n) {
  ZanSpace& s = zanspace;
  for (Array1<double>* a : {&s.lcdar, &s.ucdar, &s.xdar, &s.margdar})
    if (a->size() < n && zanmem::zanchksizereal(*a, n) != 0) return false;
  if (s.free.size() < s.numint && zanmem::zanchksizeint(s.free, s.numint) != 0) return false;
  return true;
}

void save(const NlpCall& c, int n) {
  ZanSpace& s = zanspace;
  for (int i = 1; i <= n; ++i) {
    s.lcdar(i) = s.lc6(i), s.ucdar(i) = s.uc6(i);
    s.xdar(i) = c.x(i), s.margdar(i) = c.marg(i);
  }
}

// One random rounding of the integers into the working box (each fixed there), with the
// binary fixings propagated.
void roundIntegers(Array1<double>& x) {
  ZanSpace& s = zanspace;
  const double r = zanrandom_(kSeed);
  for (int i = 1; i <= s.numint; ++i) {
    const double near = std::round(x(i));
    double v = near;
    if (!(s.lc6(i) + 0.5 > s.uc6(i)) && !(std::fabs(x(i) - near) <= s.inttol))
      v = zannlpuser6round_(x(i), r, s.lc6(i), s.uc6(i));
    s.lc6(i) = s.uc6(i) = v;
    if (s.typeofvar.size() >= i && s.typeofvar(i) == 1) {
      int changed = 0;
      zanmipbinaryfix_(i, v != 0 ? 1 : 0, 0, s.lc6, s.uc6, changed);
    }
  }
}

// Without integer variables: one local solve, after the LP in mode 3.
void continuousOnly(NlpCall& c) {
  if (c.mode == 3) {
    boxLp(c.x, c.marg, c.status, c.zub, c.pside, c.pvar, c.pvalue);
    if (c.status != kSolved) return;
  }
  localSolve(c, c.f);
}

// Rounding and a local solve with the integers fixed; true when the call ends (an
// integral point was found, or mode 2 makes one attempt only).
bool roundAndSolve(NlpCall& c) {
  ZanSpace& s = zanspace;
  roundIntegers(c.x);
  double value = -s.infinity;
  localSolve(c, value);
  if (c.status == kSolved && value < 1e50 && zanintfeas_(c.x, s.numint) == 1) {
    c.f = value;
    return true;
  }
  return c.mode == 2;
}

// One pass of the loop: the LP (mode 3) or a local solve from the saved point, then rounding
// with a fixed-integer solve (modes 2 and 3), then one dive that fixes further integers;
// true when the call ends.
bool loopPass(NlpCall& c, int& count) {
  ZanSpace& s = zanspace;
  const int n = s.n;
  save(c, n);
  if (c.mode == 3) {
    boxLp(s.xdar, s.margdar, c.status, c.zub, c.pside, c.pvar, c.pvalue);
    if (c.status != kSolved) return true;
  } else {
    localSolve(c, c.f);
    if (zanintfeas_(c.x, s.numint) == 1) return true;
  }
  if (c.status != kSolved || c.mode == 0) return true;
  for (int i = 1; i <= n; ++i) c.x(i) = s.xdar(i), c.marg(i) = s.margdar(i);
  if ((c.mode == 2 || c.mode == 3) && roundAndSolve(c)) return true;
  int stop = 0;
  zannlpuser6dar_(s.xdar, s.lcdar, s.ucdar, s.numint, c.nbox, n, ++count, stop, c.zub, c.f,
                  s.margdar, c.refvalue, c.nodelevel);
  if (stop != 0) return true;
  for (int i = 1; i <= n; ++i) s.lc6(i) = s.lcdar(i), s.uc6(i) = s.ucdar(i);
  return false;
}

}  // namespace

void zannlpuser6actual_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x,
                        Array1<double>& marg, Array1<double>& pi, const double& zub,
                        const int& nbox, const int& mode, int& status, double& f,
                        double& dualbound, const int& pside, const int& pvar,
                        const double& pvalue, const double& refvalue, const int& nodelevel,
                        const int& context) {
  ZanSpace& s = zanspace;
  const int n = s.n;
  NlpCall c{x,    marg, pi,     zub,      nbox,      mode,   status, f,
            dualbound, pside, pvar, pvalue, refvalue, nodelevel, context};
  for (int i = 1; i <= n; ++i) s.lc6(i) = lo(i), s.uc6(i) = up(i);
  if (s.numint <= 0) return continuousOnly(c);
  f = -s.infinity;
  if (!diveSized(n)) return;
  for (int i = 1; i <= s.numint; ++i) s.free(i) = lo(i) + 0.5 > up(i) ? 0 : 1;
  zannlpuser6divebox_(lo, up, n);
  // Each pass that goes on fixes at least one variable in its dive, so this many suffice.
  const int maxpass = s.numint + s.maxiphdives + 2;
  int count = 0;
  for (int pass = 1; pass <= maxpass; ++pass)
    if (loopPass(c, count)) return;
}
