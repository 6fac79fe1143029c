// The three layers above the branching measure: the search loop's wrapper (refusals and the
// node's violation key), hook 5 (strategies and NaN guard) and the node-level restriction.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/search/zanbranch.h"
#include "newsolver/search/zanbranchimpl.h"
#include "newsolver/search/zantraces.h"

namespace {

/// First position of the largest entry, NaN entries ignored: 1 when all are NaN, 0 only for
/// an empty array.
int firstlargest(const Array1<double>& v) {
  if (v.size() == 0) return 0;
  int best = 1;
  // Until a number has been seen, v(best) may be NaN and every comparison with it false, so the
  // flag lets the first number in. The strict > keeps the earliest of equal entries: {NaN, 2, 5,
  // 5} gives 3.
  bool found = false;
  for (int j = 1; j <= v.size(); ++j) {
    if (std::isnan(v(j))) continue;
    if (!found || v(j) > v(best)) best = j, found = true;
  }
  return best;
}

}  // namespace

// The measure must run before either selection, since it fills zanspace.violas. With mode >= 1 the
// variable is simply the largest violation, and point and complement keep the defaults of
// ZanBranchChoice; mode 0 leaves all three to choose.
void zannlpuser5actual_(const ZanBranchInput& in, ZanBranchChoice& out) {
  out = ZanBranchChoice{};
  zanbranch::measure(in);
  if (in.mode >= 1) {
    out.brvar = firstlargest(zanspace.violas);
    return;
  }
  zanbranch::choose(in, out);
}

void zannlpuser5_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x,
                  int varstrategy, int pointstrategy, const Array1<double>& /*marg*/,
                  double& brpoint, int n, int& brvar, int& brvarcomp, int mode, int nodelevel) {
  auto& s = zanspace;
  ZanBranchInput in;
  // The input borrows the caller's arrays by address, so it must not outlive this call.
  in.lo = &lo, in.up = &up, in.x = &x;
  in.n = n, in.norig = zannlpcore::s.norig, in.numint = s.numint;
  // At even depths only the original variables are candidates of the strategy passes.
  in.numbranch = nodelevel % 2 == 0 ? std::min(s.numbranch, in.norig) : s.numbranch;
  in.varstrategy = varstrategy, in.pointstrategy = pointstrategy;
  in.convexratio = s.convexratio, in.writebranch = s.writebranch;
  in.nodeboxtol = s.nodeboxtol;
  in.debug = s.debug, in.dout = s.dout, in.mode = mode;
  ZanBranchChoice out;
  zannlpuser5actual_(in, out);
  brvar = out.brvar, brpoint = out.brpoint, brvarcomp = out.brvarcomp;
}

void zanuser5_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x,
               int nodelevel, const void* /*userdata*/, const Array1<double>& marg,
               double& brpoint, int n, int /*numint*/, int /*numbranch*/, int& brvar,
               int& brvarcomp, int& fixedcharge, int& bropen, int brvarstra, int brptstra,
               double /*convexratio*/, int, int, int, int, int /*writebranch*/, int debug,
               int dout, int mode) {
  auto& v = zanspace.violas;
  if (debug > 19) zanio::writefree(dout, {">>> user5 called at nodelevel", nodelevel});
  // Clears the whole array, not just the first n entries, so nothing from an earlier node remains
  // behind the current variables.
  for (int j = 1; j <= v.size(); ++j) v(j) = 0;
  fixedcharge = 0, bropen = 0;
  // Strategies out of range fall back to defaults instead of failing: variable strategy 1 and
  // point strategy 3. A brptstra of 7 therefore acts as 3.
  int varstrategy = brvarstra == 1 || brvarstra == 2 ? brvarstra : 1;
  int pointstrategy = brptstra >= 1 && brptstra <= 3 ? brptstra : 3;
  if (mode >= 1) varstrategy = pointstrategy = 1;
  zannlpuser5_(lo, up, x, varstrategy, pointstrategy, marg, brpoint, n, brvar, brvarcomp, mode,
               nodelevel);
  // Runs after the selection and before zanviola_ reads the measure. A chosen variable whose
  // violation was NaN then fails the > 0 test there, and the node's sum is not turned into NaN.
  for (int j = 1; j <= n && j <= v.size(); ++j)
    if (std::isnan(v(j))) v(j) = 0;
}

void zanviola_(const Array1<double>& lo, const Array1<double>& x, const Array1<double>& up,
               const void* userdata, const Array1<double>& marg, int nodelevel,
               double& brpoint, int n, int numint, int numbranch, int& brvar, int& brvarcomp,
               int& fixedcharge, int& bropen, int brvarstra, int brptstra,
               double convexratio, int writebranch, int leftopen, int rightopen,
               int numleftopen, int numrightopen, int debug, int dout, double fallback,
               double& nodeviola, int doviola, zanheap& violaheap, ZanHeapPos& violaindex,
               int slot) {
  brvar = brvarcomp = 0;
  zandeb5in_(lo, up, x, n, debug, dout);
  zanuser5_(lo, up, x, nodelevel, userdata, marg, brpoint, n, numint, numbranch, brvar,
            brvarcomp, fixedcharge, bropen, brvarstra, brptstra, convexratio, leftopen,
            rightopen, numleftopen, numrightopen, writebranch, debug, dout, 0);
  zandeb5out_(lo, up, x, zanspace.violas, brpoint, n, brvar, brvarcomp, fixedcharge, bropen,
              debug, dout);
  const int numstore = zanspace.numstore;
  // The index checks come before v, lo and up are read at brvar; 0 stands for no variable.
  if (brvar < 1 || brvar > numstore) brvar = 0;
  if (brvarcomp < 1 || brvarcomp > numstore) brvarcomp = 0;
  const auto& v = zanspace.violas;
  // A variable is accepted only with a positive violation and a box that can still be split. The
  // node's key is then the sum over the first numbranch violations, so 0.3, 0.5 and 0.2 give 1.0.
  if (brvar != 0 && v(brvar) > 0 && lo(brvar) < up(brvar)) {
    double sum = 0;
    for (int j = 1; j <= numbranch; ++j) sum += v(j);
    nodeviola = sum;
  } else {
    // On refusal nodeviola keeps the value it came in with. zanloopbranch reacts to brvar 0 by
    // calling again from the box midpoint, and ends with kSensitive if that is refused too.
    brvar = 0;
    brpoint = fallback;
  }
  nodeviola = std::min(nodeviola, 1e10);
  // The heap key is refreshed after a refusal as well, always with the capped value.
  if (doviola == 1) zanheapupdate2_(violaheap, violaindex, slot, nodeviola);
}

// Adds each row's absolute coefficients to the weights of its columns, scaled by the row's dual
// when duals are available and reach that LP row. A coefficient of -2 with dual 0.5 adds 1,
// without a dual 2. Row r spans ia(r) to ia(r + 1) - 1, so ia needs nrows + 1 entries.
void zanarefpr1_(Array1<double>& weights, const Array1<double>& a, const Array1<int>& ia,
                 const Array1<int>& ja, int nrows, const Array1<double>& duals,
                 const Array1<int>& lpindex, int allrows) {
  const bool priced = zanspace.gotdual != 0;
  for (int r = 1; r <= nrows; ++r) {
    // With allrows set, lpindex is not read and may be empty; otherwise an index below 1 skips the
    // row.
    const int lprow = allrows != 0 ? r : lpindex(r);
    if (lprow < 1) continue;
    for (int e = ia(r); e < ia(r + 1); ++e)
      weights(ja(e)) += priced && lprow <= duals.size() ? std::fabs(a(e) * duals(lprow))
                                                        : std::fabs(a(e));
  }
}

void zanarefpr_(int n) {
  auto& w = zanspace.arefpr;
  // Starting at 1 leaves a variable that occurs in no row with a neutral weight. A start at 0
  // would make measure clear its violation, because it multiplies by this weight.
  for (int j = 1; j <= n; ++j) w(j) = 1;
  const ZanRowMngt& r = zanrowmngtstruct;
  const Array1<int> none;
  // Root rows are LP rows 1.. in order; a cut counts through its own LP row.
  if (r.rootsizerow > 0)
    zanarefpr1_(w, r.aroot, r.iaroot, r.jaroot, r.rootsizerow, r.duals, none, 1);
  if (r.gcutsizerow > 0)
    zanarefpr1_(w, r.gacut, r.giacut, r.gjacut, r.gcutsizerow, r.duals, r.glpind, 0);
  // All three row groups add into the same weights, so a variable's total covers root rows, global
  // and local cuts alike.
  if (r.lcutsizerow > 0)
    zanarefpr1_(w, r.lacut, r.liacut, r.ljacut, r.lcutsizerow, r.duals, r.llpind, 0);
}
