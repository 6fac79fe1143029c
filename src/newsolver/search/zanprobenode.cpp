// The node in process as probing sees it: the probe relaxations through hook 2, range
// reduction through hook 1, the violation measure through hook 5, and the loop's point
// acceptance, fathoming and unbounded end, with the probing and step clocks paused around
// the services that other accounts own.
#include <algorithm>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/search/zanbranch.h"
#include "newsolver/search/zanhooks.h"
#include "newsolver/search/zanloop.h"

namespace {

// Stops the probing and Step 6 clocks for the lifetime of the object.
struct OtherAccount {
  OtherAccount() {
    ZanSpace& s = zanspace;
    s.probtime = zanendtime_(s.probtime);
    s.step6time = zanendtime_(s.step6time);
  }
  ~OtherAccount() {
    ZanSpace& s = zanspace;
    s.step6time = zanstarttime_(s.step6time);
    s.probtime = zanstarttime_(s.probtime);
  }
  OtherAccount(const OtherAccount&) = delete;
  OtherAccount& operator=(const OtherAccount&) = delete;
};

class LoopProbeNode final : public ZanProbeNode {
 public:
  explicit LoopProbeNode(ZanLoop& L) : L_(L) {}

  void relax(Array1<double>& lo, Array1<double>& up, Array1<double>& x, Array1<double>& marg,
             int kind, int var, double split, const Array1<double>& pobj, double& value,
             int& status) override {
    ZanSpace& s = zanspace;
    // The loop's own records of the node stay as they are: a probe has its own outputs.
    int lbpoint = 0, mipsolved = 0, tightened = 0;
    double zlbrelax = 0, lpobj = 0, ubnode = 0, firstlp = 0, bestlp = L_.lastlpnode;
    zandeb2in_(lo, up, L_.n, s.debug, s.dout);
    {
      StepTimer t(s.reltime);
      zanuser2_(lo, up, x, s.xlevel, *L_.xbest, lbpoint, zanloopuserdata(L_), zlbrelax, lpobj,
                *L_.xlo, *L_.xup, L_.zlsecond, s.zub, ubnode, L_.periodic, mipsolved, marg,
                L_.n, s.numint, s.norig, s.margloc, s.piloc, status, kind, var, split, pobj,
                s.debug, s.dout, tightened, L_.nodepass, firstlp, bestlp, L_.parentbrvar,
                L_.brvarcomp, L_.brpoint, L_.lastlp, 0, 0, s.numleftopen, s.numrightopen, 0,
                L_.nodelevel, L_.nodeid, L_.parentid, L_.zubreducenode, L_.zubnode,
                L_.feasknown, s.itera);
    }
    zandeb2out_(lo, up, x, marg, zlbrelax, L_.n, status, s.debug, s.dout);
    // The bound of the relaxation and its dual value: the smaller one holds. A box settled
    // at its midpoint reports no relaxation value, so it gives no probe value either.
    value = status == zanlbstatus::kSolved && lpobj > -s.infinity ? std::min(zlbrelax, lpobj) : -s.infinity;
  }

  int tighten(Array1<double>&, Array1<double>&) override {
    ZanSpace& s = zanspace;
    s.probtime = zanendtime_(s.probtime);  // booked as tightening
    const int r = zanloophook1(L_, L_.zubnode);
    s.probtime = zanstarttime_(s.probtime);
    return r;
  }

  void measure(const Array1<double>& lo, const Array1<double>& up,
               const Array1<double>& x) override {
    const ZanSpace& s = zanspace;
    double brpoint = 0;
    int brvar = 0, brvarcomp = 0, fixedcharge = 0, bropen = 0;
    zanuser5_(lo, up, x, L_.nodelevel, zanloopuserdata(L_), s.marg, brpoint, L_.n, s.numint,
              s.numbranch, brvar, brvarcomp, fixedcharge, bropen, s.brvarstra, s.brptstra,
              s.convexratio, 0, 0, s.numleftopen, s.numrightopen, s.writebranch, s.debug,
              s.dout, 0);
  }

  void accept(const Array1<double>& x) override {
    OtherAccount paused;
    L_.candidate = x;  // acceptance completes the point in place; the probe's stays
    zanloopaccept(L_, L_.candidate, 0);
  }

  void acceptstored() override {
    OtherAccount paused;
    L_.candidate = zanspace.xlevel;
    zanloopaccept(L_, L_.candidate, 0);
  }

  void fathom() override { zanloopfathom(L_); }

  void unbounded() override {
    OtherAccount paused;
    zanunboundedterminate_(*L_.status, 1);
    zanspace.killall = 1;
  }

  bool alive() const override { return L_.nodealive != 0; }
  double target() const override { return L_.zubreducenode; }
  int unboundedflag() const override { return zanspace.nodeopt; }

 private:
  ZanLoop& L_;
};

}  // namespace

void zanloopprobe(ZanLoop& L, int& changed, int& won) {
  ZanSpace& s = zanspace;
  won = 0;
  if (zanmem::zanchksizereal(L.probepoint, L.n) != 0) return;
  LoopProbeNode node(L);
  zanprobe_(node, s.ylo, s.yup, s.ylevel, L.probepoint, L.n, 1e-6, 1e-6, changed, won);
  // An emptied box holds no point: the node ends here whatever the later steps would do.
  if (L.nodealive != 0 && s.killall == 0 && zaninf_(s.ylo, s.yup, L.n) != 0) zanloopfathom(L);
}
