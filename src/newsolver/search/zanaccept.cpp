// Point acceptance: whether a candidate point becomes the incumbent, in the three variants of
// the root preprocessing (feasibility first), the clean-up solves (objective first) and the
// search loop (objective first, with the incumbent update and fathoming of open nodes).
#include <algorithm>
#include <cmath>

#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zanhooks.h"
#include "newsolver/search/zansearch.h"

namespace {

// Screens a candidate point by objective value and feasibility, then copies an accepted one into
// the incumbent and offers it to the solution pool. The two static-style variants end in the
// shared helper that files duals and writes the report, while the search-loop variant hands that
// work to zanupdate_ and then tightens the bounds from its results. All of them read limits,
// counters and the flags gotray and gotdualbest from zanspace. The caller learns the outcome
// through isfeas. The dual flag of the old incumbent has to be tested before it is overwritten, so
// the order of the closing steps matters.
constexpr const char* kPointRow = "(' >>>', i5, 2(1x, g18.12))";

// What the pool offer and the report of an accepted point need besides the point itself.
struct Candidate {
  // The pointers borrow the caller's arrays, so a Candidate must not outlive the call that builds
  // it.
  const Array1<double>* x;
  double f;
  int n, norig, nrows;
  const Array1<double>* marg;
  const Array1<double>* pi;
  int gotdual;
};

// Holds references, so what zannewsolution_ changes in the count, points and heap reaches the
// caller directly.
struct Pool {
  int& numsolfound;
  Array1<double>& solutions;
  zanheap& solheap;
  ZanHeapPos& solindex;
};

struct Report {
  double zlbest;
  int opennodes, nodememmax, stamp;
};

// Copies no more than the shortest of count and the two sizes: count 5 into size 3 from size 4
// copies 3 entries. The rest of the target keeps its old values, and a count of 0 or less copies
// nothing.
void copyprefix(Array1<double>& to, const Array1<double>& from, int count) {
  const int m = std::min({count, to.size(), from.size()});
  for (int j = 1; j <= m; ++j) to(j) = from(j);
}

// Offers the candidate to the pool; when the pool keeps it, or when it became the best point
// and brings duals the incumbent lacks, files its duals (nmarg marginals), stamps the
// incumbent and writes the new-incumbent report.
void fileandreport(const Candidate& c, bool best, int k, double& threshold, Pool& pool,
                   Array1<double>& vardual, Array1<double>& rowdual, int nmarg, int& nodeopt,
                   const Report& r) {
  ZanSpace& s = zanspace;
  int stored = 0;
  // This call gets the old nodeopt, so the stamp may be written only after it returns.
  zannewsolution_(threshold, s.hizub, s.numsol, pool.numsolfound, c.norig, k, pool.solutions,
                  pool.solheap, pool.solindex, *c.x, stored, c.f, s.isoltol, nodeopt);
  // Covers a best point the pool declined: its duals are still worth filing if the incumbent has
  // none. The test uses the old gotdualbest, which the last line of this function replaces.
  const bool dualsonly = best && c.gotdual != 0 && s.gotdualbest == 0;
  if (stored == 0 && !dualsonly) return;
  if (c.gotdual != 0) {
    copyprefix(vardual, *c.marg, nmarg);
    copyprefix(rowdual, *c.pi, c.nrows);
  }
  // The callers treat a nodeopt of -3 as "take this point whatever its value", so they must
  // evaluate that test before this stamp replaces it.
  nodeopt = r.stamp;
  zanwritebfs_(c.n, r.stamp, r.opennodes, r.nodememmax, r.zlbest, threshold, c.f, *c.x,
               *c.marg, *c.pi, c.nrows, c.gotdual, 0);
  s.gotdualbest = c.gotdual;
}

// Best value and point: the candidate's first norig entries, auxiliaries recomputed.
void takebest(Array1<double>& xbest, const Array1<double>& x, int norig, int n, bool copy) {
  // The copy comes first because the auxiliaries are recomputed from xbest itself. That
  // recomputation runs even when copy is false and the point stays the same.
  if (copy) copyprefix(xbest, x, norig);
  zanconintro_(xbest, n);
}

// min over the operands that are numbers; a when all are NaN.
double minnumber(double a, double b) {
  // Needed because std::min returns its first argument when a comparison fails, so a NaN in a
  // would otherwise be the result. For example, NaN and 3 give 3.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

void exitline(const char* text, int isfeas) {
  const ZanSpace& s = zanspace;
  if (s.debug > 9) zanio::writefree(s.dout, {text, isfeas});
}

}  // namespace

// Feasibility decides first, then the cutoff, and only a point passing both can touch zbest, xbest
// or the pool. A rejected point leaves with isfeas 0.
void zanuser37up_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x, int n,
                  int norig, int& isfeas, Array1<double>& xbest, double zlbest, double& zbest,
                  double& threshold, Array1<double>& vardual, Array1<double>& rowdual,
                  int nrows, const Array1<double>& marg, const Array1<double>& pi, int gotdual,
                  int& numsolfound, Array1<double>& solutions, zanheap& solheap,
                  ZanHeapPos& solindex, int opennodes, int nodememmax, int& nodeopt,
                  int stamp) {
  ZanSpace& s = zanspace;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> in zanuser37up"});
  if (s.debug > 99) {
    zanio::writefree(s.dout, {">>> point examined is as follows"});
    for (int i = 1; i <= n; ++i) zanio::write(s.dout, kPointRow, {i, x(i)});
  }
  // Number of leading variables handed to the pool. With n = 10, numbranch -1 gives 10, 4 gives 4
  // and 25 gives 10.
  const int k = s.numbranch == -1 ? n : std::min(n, s.numbranch);
  zanuser3_(lo, up, x, n, s.numint, isfeas, s.debug, s.dout);
  if (isfeas == 0) {
    if (s.debug > 99) zanio::writefree(s.dout, {">>> point failed user3 test"});
    exitline(">>> exiting zanuser37up with isfeas = ", isfeas);
    return;
  }
  double f = 0;
  zanuser7_(x, f, n, s.numint, s.debug, s.dout);
  // Written as a negated comparison so that a NaN objective is rejected too. With cutoff 5, a
  // value of 5 + 5e-11 still passes.
  if (!(f <= s.cutoff + 1e-10)) {
    isfeas = 0;
    if (s.debug > 99) zanio::writefree(s.dout, {">>> point failed cutoff test"});
    exitline(">>> exiting zanuser37up with isfeas = ", isfeas);
    return;
  }
  // A tie counts as best only when it brings duals the incumbent lacks. This must be settled
  // before fileandreport changes nodeopt and gotdualbest.
  const bool best = f < zbest || nodeopt == -3 ||
                    (f == zbest && gotdual != 0 && s.gotdualbest == 0);
  // With nodeopt -3 this assignment can also raise zbest, since the point is then taken without
  // comparing values.
  if (best) zbest = f;
  takebest(xbest, x, norig, n, best);
  const Candidate c{&x, f, n, norig, nrows, &marg, &pi, gotdual};
  Pool pool{numsolfound, solutions, solheap, solindex};
  // Passes n as the number of marginals to file, where zanuser73up_ passes norig.
  fileandreport(c, best, k, threshold, pool, vardual, rowdual, n, nodeopt,
                Report{zlbest, opennodes, nodememmax, stamp});
  exitline(">>> exiting zanuser37up with isfeas = ", isfeas);
}

// The objective is evaluated first, and the feasibility test runs only for a point below the
// threshold or one that supplies missing duals at about the best value.
void zanuser73up_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x, int n,
                  int norig, int& isfeas, Array1<double>& xbest, double zlbest, double& zbest,
                  double& threshold, Array1<double>& vardual, Array1<double>& rowdual,
                  int nrows, const Array1<double>& marg, const Array1<double>& pi, int gotdual,
                  int& numsolfound, Array1<double>& solutions, zanheap& solheap,
                  ZanHeapPos& solindex, int opennodes, int nodememmax, int& nodeopt,
                  int stamp) {
  ZanSpace& s = zanspace;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> in zanuser73up"});
  isfeas = 0;
  // Unlike in zanuser37up_, 0 has its own meaning here. With n = 12 and norig = 8, numbranch 0
  // gives 8, -1 and 20 give 12, and 5 gives 5.
  int k = s.numbranch == 0 ? norig : s.numbranch;
  if (k == -1 || k > n) k = n;
  double f = 0;
  zanuser7_(x, f, n, s.numint, s.debug, s.dout);
  const bool tieduals = f <= zbest + 1e-8 && gotdual != 0 && s.gotdualbest == 0;
  // A NaN objective fails both tests, so isfeas stays 0 and the point is rejected below.
  if (f < threshold || tieduals) {
    zanuser3_(lo, up, x, n, s.numint, isfeas, s.debug, s.dout);
    // When a ray is available, a point that failed the feasibility test gets a second chance:
    // zanunbounded_ may change x, f and isfeas.
    if (isfeas == 0 && s.gotray != 0) zanunbounded_(lo, up, x, f, isfeas, n, s.numint);
  }
  if (isfeas != 1) {
    // Clears the ray flag on rejection, also when the objective test failed and zanunbounded_ was
    // not called.
    s.gotray = 0;
    exitline(">>> exiting zanuser73up with isfeas = ", isfeas);
    return;
  }
  // Only a point at least as good as the best one replaces it: with a pool of several points
  // a candidate can beat the pool's threshold and still be worse than the best point.
  const bool best = f <= zbest || tieduals || nodeopt == -3;
  // The minimum matters for a dual tie: with zbest 2 and f = 2 + 5e-9 the point is copied, yet
  // zbest stays 2.
  zbest = std::min(zbest, f);
  takebest(xbest, x, norig, n, best);
  const Candidate c{&x, f, n, norig, nrows, &marg, &pi, gotdual};
  Pool pool{numsolfound, solutions, solheap, solindex};
  fileandreport(c, best, k, threshold, pool, vardual, rowdual, norig, nodeopt,
                Report{zlbest, opennodes, nodememmax, stamp});
  exitline(">>> exiting zanuser73up with isfeas = ", isfeas);
}

// Forwards to the long overload with the pool, counters and stamp taken from zanspace. Here ubound
// plays the part of zbest and zub that of threshold; both are double references, so swapping them
// would compile unnoticed.
void zanuser73up_(Array1<double>& xlo, Array1<double>& xup, Array1<double>& point, int nb,
                  int norig, int& feasible, Array1<double>& xbest, double& ubound,
                  double& zub, Array1<double>& vardual, Array1<double>& rowdual, int morig,
                  const Array1<double>& marginals, const Array1<double>& multipliers,
                  int gotdual) {
  ZanSpace& s = zanspace;
  zanuser73up_(xlo, xup, point, nb, norig, feasible, xbest, s.zlbest, ubound, zub, vardual,
               rowdual, morig, marginals, multipliers, gotdual, s.numsolfound, s.solutions,
               s.solpoolheap, s.solindex, s.opennodes, s.nodememmax, s.nodeopt, s.itera);
}

void zanuser73update_(const Array1<double>& xlo, const Array1<double>& xup, Array1<double>& x,
                      int n, int norig, Array1<double>& vardualbest,
                      Array1<double>& rowdualbest, int nrows, const Array1<double>& margloc,
                      const Array1<double>& piloc, int gotdual, int& isfeas,
                      Array1<double>& xbest, double& zlbest, double& zub, double& zubreduce,
                      double& zbest, double& zubnode, double& zubreducenode, int& opennodes,
                      int nodememmax, int itera, double acceptdelta, double& delmin,
                      int& nodealive, int& feasknown, int& newincumbent, int& headslot,
                      int& headblk, int node, int blk, int numblks, int& headerdone,
                      int& nodeopt, int& numsolfound, Array1<double>& solutions,
                      zanheap& solheap, ZanHeapPos& solindex, int reportmode) {
  ZanSpace& s = zanspace;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> in zanuser73update"});
  isfeas = 0;
  double f = 0;
  zanuser7_(x, f, n, s.numint, s.debug, s.dout);
  const bool dualsonly = f <= zub && s.gotdualbest == 0 && gotdual != 0;
  // An ordinary candidate must improve by more than acceptdelta: with zub 10 and acceptdelta 0.1,
  // a value of 9.95 is refused unless it brings missing duals.
  if (f < zub - acceptdelta || dualsonly) {
    zanuser3_(xlo, xup, x, n, s.numint, isfeas, s.debug, s.dout);
    if (isfeas == 0 && s.gotray != 0) zanunbounded_(xlo, xup, x, f, isfeas, n, s.numint);
  }
  if (isfeas != 1) {
    s.gotray = 0;
    exitline(">>> exiting zanuser73update with isfeas = ", isfeas);
    return;
  }
  // Recomputes the auxiliaries of x before zanupdate_ receives it as the possible new incumbent.
  zanconintro_(x, n);
  int stored = 0;
  zanupdate_(s.cutoff, zub, zbest, s.hizub, f, xbest, x, stored, vardualbest, rowdualbest,
             nrows, margloc, piloc, gotdual, s.epsa, s.epsr, acceptdelta, s.isoltol, delmin,
             nodealive, opennodes, n, norig, s.numbranch, headslot, headblk, node, blk,
             numblks, s.debug, s.dout, s.numsol, numsolfound, solutions, solheap, solindex,
             nodeopt, itera);
  // Keeps the lower bound from exceeding the updated zub or delmin; NaN operands are ignored. It
  // must follow zanupdate_, which receives both.
  zlbest = minnumber(minnumber(zlbest, zub), delmin);
  zubreduce = zanzubreduce_(zub, s.cutoff, s.epsr, s.epsa, s.epsred);
  zubnode = minnumber(zubnode, zub);
  // Uses zubnode as just lowered. With zubnode 7, zub 5 and zubreduce 4.9, zubnode becomes 5 and
  // this becomes 4.9.
  zubreducenode = minnumber(zubnode, zubreduce);
  if (stored == 1 || (gotdual != 0 && s.gotdualbest == 0))
    zanwritebfs_(n, itera, opennodes, nodememmax, zlbest, zub, f, x, margloc, piloc, nrows,
                 gotdual, reportmode);
  // Must stay after the report test, which needs the previous incumbent's flag.
  s.gotdualbest = gotdual;
  // Reached only by an accepted point; the early return above leaves these three flags as they
  // were.
  headerdone = feasknown = newincumbent = 1;
  exitline(">>> exiting zanuser73update with isfeas = ", isfeas);
}
