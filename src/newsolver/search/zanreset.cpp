// The search reset between two searches of the same run: the search values, the node store,
// the LP layer and the relaxation state go back to their start, and the root range reduction
// runs again on the new box of the model's variables.
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/convexity/zanconvexity.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/search/zansearch.h"
#include "newsolver/search/zantraces.h"

namespace {

constexpr double kNone = 1e51;  // the unset incumbent and bounds of a fresh search

void trace(const char* text) {
  if (zanspace.debug > 9) zanio::writefree(zanspace.dout, {text});
}

// The incumbent starts at the cutoff widened by the gap tolerances, when there is one.
void searchValues() {
  ZanSpace& s = zanspace;
  s.zub = kNone;
  s.hizub = -kNone;
  s.pointlb = kNone;
  s.validlb = -kNone;
  s.validub = kNone;
  s.alowerbound = -kNone;
  s.zubreduce = kNone;
  s.zlbest = -kNone;
  const double rel = s.epsr * std::fabs(s.objadd + s.cutoff);
  const double t = std::isnan(s.epsa) ? rel : std::fmax(s.epsa, rel);
  if (s.cutoff + t + s.contol < kNone) s.zub = s.cutoff + t + s.contol;
}

void counters() {
  ZanSpace& s = zanspace;
  s.agglbttdo = 0;  // the aggregated rows stay out of the range reduction from now on
  s.calls6 = s.wins6 = s.fails6 = 0;
  s.calls1 = s.wins1 = s.fails1 = 0;
  s.callspro = s.winspro = s.failspro = 0;
}

// Every open node is fathomed, every block past the first released, the block-level heaps
// emptied; block 1 keeps its storage for the next search.
void emptyStore() {
  ZanSpace& s = zanspace;
  int headslot = 0, headblk = 0;  // the next search starts with an empty free list
  for (int b = s.numblks; b >= 1; --b) {
    zanblock& k = zanbbb.bbb[static_cast<std::size_t>(b - 1)];
    bool fathomed = false;
    while (zanheapsize_(k.upperheap) > 0) {
      const int slot = zanheapfindmin_(k.upperheap);
      zanfathomslot(slot, b, headslot, headblk, s.opennodes);
      fathomed = true;
    }
    if (fathomed) {
      int bs = 0, vs = 0, ns = 0;
      double bk = 0, vk = 0, nk = 0;
      zanupdatetreeheaps_(b, bs, vs, ns, bk, vk, nk);
    }
  }
  for (int b = s.numblks; b >= 2; --b) zanbbbfreeblk_(b);
  s.numblks = std::min(s.numblks, 1);
  zanbbb.bbtlowerheap.size = 0;
  zanbbb.bbtviolaheap.size = 0;
  zanbbb.bbtlifoheap.size = 0;
}

void searchState() {
  ZanSpace& s = zanspace;
  s.numredelems = 0;
  s.killall = 0;
  s.user2calling = 0;
  s.numsolfound = 0;
  s.nodeopt = -3;
  s.gotray = s.gotraybest = s.gotdual = s.gotdualbest = 0;
  s.missingbounds = -1;
  s.numrtmarg = 0;
  s.rtimproved = 0;
  s.rtzub = kNone;
  s.firstrtlbndset = 0;
  s.firstrtlbnd = -kNone;
  s.rtlbnd = -kNone;
}

void presolvedBox(const Array1<double>& xlo, const Array1<double>& xup) {
  ZanSpace& s = zanspace;
  for (int j = 1; j <= s.norig; ++j) s.xlopres(j) = xlo(j), s.xuppres(j) = xup(j);
  for (int j = s.norig + 1; j <= s.n; ++j) s.xlopres(j) = -s.infinity, s.xuppres(j) = s.infinity;
}

// Constraints that are nonlinear and bounded on both sides.
int nonlinearConstraints() {
  const ZanSpace& s = zanspace;
  int count = 0;
  for (int i = 1; i <= s.morig && i <= s.nleq.size(); ++i)
    if (s.nleq(i) != 0 && s.lr(i) > -1e30 && s.ur(i) < 1e30) ++count;
  return count;
}

void convexity() {
  ZanSpace& s = zanspace;
  if (s.iscvxdo != 1) return;
  s.iscvxtime = zanstarttime_(s.iscvxtime);
  zaniscvxreset_();
  s.thisnlpisconvex = zannlpisconvexbox_(s.xlopres, s.xuppres, s.n, 0);
  s.iscvxtime = zanendtime_(s.iscvxtime);
  s.usednlpinuser2 = 0;
}

void extremePoints() {
  ZanSpace& s = zanspace;
  s.numextreme = 0;
  if (s.xtrmdo != 1) return;
  zaninitpurify_(s.xlopres, s.xuppres, zannlpcore::s.mlin, s.n, s.norig, zannlpcore::s.mlinbase);
  for (int j = 1; j <= s.n && j <= s.xtrm.size(); ++j)
    if (s.xtrm(j) != 0) ++s.numextreme;
}

// The MIP layer starts again from the linear form, with the cut limits of the first assembly:
// nothing it learned on the data of the last search (conflicts, implications, reduced rows)
// is kept.
void mipLayer() {
  ZanSpace& s = zanspace;
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  if (s.numint <= 0 || s.miprel <= 0) return;
  zanmipreset_();
  int cuts = d.mmipcut, nnz = d.nemipcut, initcuts = d.mmipinit, initnnz = d.nemipinit;
  const int restore = 1;
  zanmipassemble_(s.alin.data(), s.ialin.data(), s.jalin.data(), d.mlin, s.n, s.norig, s.numint,
                  s.lrlin.data(), s.urlin.data(), s.xlopres.data(), s.xuppres.data(),
                  s.nlinvar.data(), s.typeofvar.data(), cuts, nnz, initcuts, initnnz, restore);
}

// The root range reduction and probing with coefficient reduction on the presolved box.
void rootReduction(int& result, int& infvar) {
  ZanSpace& s = zanspace;
  int r = 0;
  if (s.tdo == 1) {
    trace(">>> reset calls user1");
    zandeb1in_(s.xlopres, s.xuppres, s.zub, s.n, s.debug, s.dout);
    zanuser1_(s.xlopres, s.xuppres, s.zub, nullptr, s.n, r, 0, 0, s.xlopres, s.xuppres, infvar);
    zandeb1out_(s.xlopres, s.xuppres, s.n, r, s.debug, s.dout);
    if (r != zanreducestatus::kUnchanged) result = r;
  }
  if (r != zanreducestatus::kInfeasible && s.numint != 0 && s.numredelems > 0) {
    int success = 0;
    zanpcr_(s.xlopres, s.xuppres, s.n, 1, success, s.xlopres, s.xuppres, 0, 0, s.zub);
    if (success == 1) result = zanreducestatus::kReduced;
  }
}

}  // namespace

int zanreset_(Array1<double>& xlo, Array1<double>& xup, int& result, int& infvar) {
  ZanSpace& s = zanspace;
  trace(">>> entered zanreset");
  result = zanreducestatus::kUnchanged;
  infvar = 0;
  searchValues();
  counters();
  emptyStore();
  const int lp = zanresetlpsolver_(s.n, s.alin, s.ialin, s.jalin, zannlpcore::s.mlin, s.lrlin,
                                   s.urlin, s.xlopres, s.xuppres);
  if (lp != 0) {
    s.lpinit = 0;
    return lp;
  }
  s.lpinit = 1;
  // Range reduction may have changed the model's own coefficients of alin; the head of the
  // aggregated form holds them unchanged.
  const int ownrows = zannlpcore::s.mlinbase - 1;  // the linear rows before the static ones
  if (s.numint > 0 && s.nelinplusagg > 0 && ownrows >= 1 && s.ialin.size() > ownrows) {
    const int count = s.ialin(ownrows + 1) - 1;
    for (int k = 1; k <= count && k <= s.alinplusagg.size() && k <= s.alin.size(); ++k)
      s.alin(k) = s.alinplusagg(k);
  }
  searchState();
  presolvedBox(xlo, xup);
  if (s.domtdo == 1) {
    int changed = 0;
    zannlpchkdomains_(s.xlopres, s.xuppres, s.n, changed);
    if (changed != 0) result = zanreducestatus::kReduced;
  }
  s.nncon = nonlinearConstraints();
  zancvxreset_();
  convexity();
  extremePoints();
  mipLayer();
  rootReduction(result, infvar);
  trace(">>> exiting zanreset");
  for (int j = 1; j <= s.norig; ++j) xlo(j) = s.xlopres(j), xup(j) = s.xuppres(j);
  if (infvar == 0) infvar = zaninf_(s.xlopres, s.xuppres, s.n);
  if (infvar > 0) result = zanreducestatus::kInfeasible;
  return 0;
}
