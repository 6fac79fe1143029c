// The convexity detector's driver: on its first request it builds the private copy of the
// problem and chooses the class whose test answers this and every later request; a verdict
// found at the root is kept for the run.
#include <algorithm>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/convexity/zanisconvexqcp.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"

ZanNlpIsConvex zannlpisconvexstruct;

namespace {

using namespace zanisconvex;

constexpr int kGaveUp = static_cast<int>(ConvexVerdict::kGaveUp);
constexpr int kUnproven = static_cast<int>(ConvexVerdict::kUnproven);
constexpr int kLinear = static_cast<int>(ConvexVerdict::kLinear);
constexpr int kConvex = static_cast<int>(ConvexVerdict::kConvex);

int fail() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  d.isconvex1 = kGaveUp;
  d.isfirst1 = 0;
  zannlpisconvexdetectionfree_();
  return kGaveUp;
}

void copybox(const Array1<double>& lower, const Array1<double>& upper) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int k = 0;
  for (int i = 1; i <= d.callern; ++i)
    if (d.mappv(i) == 1) ++k, d.lc(k) = lower(i), d.uc(k) = upper(i);
  // Variables that a reformulation added are bounded by nothing the caller knows.
  for (int v = d.n2 + 1; d.chosen == ConvexClass::kStdNlp && v <= d.n; ++v)
    d.lc(v) = -1e50, d.uc(v) = 1e50;
}

// The standard NLP proof: the copy is rewritten once and sized for the proof; false when an
// array could not be sized.
bool preparestdnlp() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int ok = 0;
  zannlpisconvexallocatestdnlp1_(ok);
  if (ok == 0) return false;
  d.n2 = d.n;
  zannlpisconvexreformulate_(ok);
  if (ok == 0) return false;
  zannlpisconvexallocatestdnlp2_(ok);
  return ok == 1;
}

// The class of the copy, by its term counts: the SOCP question first when there are only
// monomials, then the convex QCP question without powers and logarithms, then the simple
// NLP question when there is no bilinear term, then the standard NLP proof. ok 0 when an
// allocation failed.
ConvexClass choose(int level, bool& socp, int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  socp = false;
  if (d.mbil == 0 && d.mpow == 0 && d.mlog == 0) {
    zannlpisconvexissocp_(d.socp1);
    // A cone axis's sign read in a node box holds only below that node.
    if (d.socp1 == 1 && (level <= 0 || d.socpsigned == 0)) return socp = true, ConvexClass::kSocp;
    d.socp1 = 0;
  }
  ok = 1;
  if (d.mpow == 0 && d.mlog == 0) {
    // The class question reads only the copy and its auxeq list: the test's arrays are
    // allocated once the answer is yes.
    zannlpisconvexisqcp_(d.qcp1);
    if (d.qcp1 == 1) {
      zannlpisconvexallocateqcp_(ok);
      return ok == 1 ? ConvexClass::kQcp : ConvexClass::kNone;
    }
    zannlpisconvexfreeqcp_();
  }
  if (d.mbil == 0) {
    zannlpisconvexissimplenlp_(d.simplenlp1);
    if (d.simplenlp1 == 1) return ConvexClass::kSimpleNlp;
    zannlpisconvexfreesimplenlp_();
  }
  return ConvexClass::kStdNlp;
}

int runtest(int level) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (d.chosen == ConvexClass::kNone || d.chosen == ConvexClass::kSocp) return kUnproven;
  // With an equality row relaxed through a slack, a box that bounds the slack on its
  // restoring side makes the relaxed problem no longer equivalent.
  if (!zannlpisconvexslacksfree_()) return kUnproven;
  int r = kUnproven;
  if (d.chosen == ConvexClass::kQcp) zannlpisconvexqcp_(d.isfirst1, level, r);
  else if (d.chosen == ConvexClass::kSimpleNlp) zannlpisconvexsimplenlp_(d.isfirst1, level, r);
  else zannlpisconvexstdnlp_(d.isfirst1, level, r);
  return r;
}

int firstrequest(const ZanIsConvexInput& in, const Array1<double>& lower,
                 const Array1<double>& upper, int level) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  d.iscvxtime = zannlpisconvexmaxtime_(zanspace.maxtime, in.H, in.n);
  int ok = 0;
  zannlpisconvexupdatestr_(in, ok);
  if (ok == 0) return fail();
  copybox(lower, upper);
  zannlpisconvexeq2ineq_(1);
  bool socp = false;
  d.chosen = choose(level, socp, ok);
  if (ok == 0) return fail();
  if (socp) {
    d.isfirst1 = 0;
    d.isconvex1 = kConvex;
    zannlpisconvexdetectionfree_();
    return kConvex;
  }
  if (d.chosen == ConvexClass::kStdNlp && !preparestdnlp()) return fail();
  return runtest(level);
}

}  // namespace

int zannlpisconvex_(const Array1<double>& alin, const Array1<int>& ialin,
                    const Array1<int>& jalin, int m, const Array1<double>& lr,
                    const Array1<double>& ur, const Array1<double>& lower,
                    const Array1<double>& upper, int n, int norig, int mmono, int mbil, int mpow,
                    int mlog, const Array1<int>& monox, const Array1<double>& monop,
                    const Array1<int>& monoy, const Array1<double>& powp,
                    const Array1<int>& powx, const Array1<int>& powy, const Array1<int>& logx,
                    const Array1<int>& logy, const Array1<int>& bilx, const Array1<int>& bily,
                    const Array1<int>& bilw, const Array1<int>& nlinvar, double, int level,
                    int H, const Array1<int>& eqtype) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (zanspace.ismilp != 0) return kLinear;
  int r = kUnproven;
  if (d.isfirst1 == 1) {
    const ZanIsConvexInput in{alin,  ialin, jalin, m,     lr,    ur,    n,     norig,
                              mmono, mbil,  mpow,  mlog,  monox, monop, monoy, powp,
                              powx,  powy,  logx,  logy,  bilx,  bily,  bilw,  nlinvar,
                              H,     eqtype};
    r = firstrequest(in, lower, upper, level);
    if (d.isfirst1 == 0) return r;  // a failure or a final SOCP verdict
  } else {
    // A stored verdict answers for good; so does a failure at a node, which released the
    // copy that a further test would need.
    if (d.isconvex1 != 0) return d.isconvex1;
    if (d.chosen == ConvexClass::kNone) return kUnproven;
    copybox(lower, upper);
    r = runtest(level);
  }
  if (r == kGaveUp || (level <= 0 && r > 0)) zannlpisconvexdetectionfree_();
  if (r == kGaveUp || (level <= 0 && r != 0)) d.isconvex1 = r;
  if (r > kLinear) ++d.numconvex;
  d.isfirst1 = 0;
  return r;
}

int zannlpisconvexbox_(const Array1<double>& lower, const Array1<double>& upper, int n,
                       int level) {
  const ZanSpace& s = zanspace;
  const zannlpcore::ZanDimensions& dim = zannlpcore::s;
  return zannlpisconvex_(s.alin, s.ialin, s.jalin, dim.mlin, s.lrlin, s.urlin, lower, upper,
                         n, s.norig, s.mmono, s.mbil, s.mpow, s.mlog, s.monox, s.monop,
                         s.monoy, s.powp, s.powx, s.powy, s.logx, s.logy, s.bilx, s.bily,
                         s.bilw, s.nlinvar, s.contol, level, dim.mlinbase, s.eqtype);
}

void zaniscvxreset_() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  d.isfirst1 = 1;
  d.isconvex1 = 0;
  d.qcp1 = d.simplenlp1 = d.socp1 = 0;
  d.numconvex = 0;
  d.firstcheckkkt = 1;
  d.classified = 0;
  d.chosen = ConvexClass::kNone;
}

double zannlpisconvexmaxtime_(double maxtime, int H, int n) {
  const int s = std::max(H, n);
  double budget = std::min(0.5 * maxtime, zantimeleft_());
  if (s <= 9) budget = std::min(budget, 2.0);
  else if (s <= 49) budget = std::min(budget, 5.0);
  else if (s <= 99) budget = std::min(budget, 10.0);
  else if (s <= 499) budget = std::min(budget, 50.0);
  return budget;
}

void zannlpisconvexfree_() {
  zannlpisconvexdetectionfree_();
  zannlpisconvexkktfree_();
}

void zannlpisconvexisstdnlp_(int& flag) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  flag = 1;
  for (int k = 1; k <= d.mlog; ++k) {
    const int x = d.logx(k);
    if (x > d.norig && kindof(x) == VarKind::kMonomial) flag = 0;
  }
}
