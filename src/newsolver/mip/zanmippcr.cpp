// Probing: each integer variable (and, at the root on request, each continuous one) is split in
// two; range reduction on both sides fixes the variable when one side is infeasible and
// otherwise shrinks the node box to the union of the two reduced boxes. Binaries take the
// known conflicts and implications into both sides first and leave what the probe showed in
// the conflict graph and the implication store. Every probed integer variable then has its
// rows' coefficients reduced.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/mip/zanmipcg.h"
#include "newsolver/mip/zanmipcr.h"
#include "newsolver/mip/zanmipimpl.h"
#include "newsolver/mip/zanmipstruct.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/search/zantraces.h"

namespace {

constexpr double kFixedRange = 0.01;   // a range this small counts as fixed
constexpr double kMinSplit = 0.1;      // integer sides closer than this are not probed
constexpr double kWideRange = 1e8;     // continuous ranges beyond this split near a bound
constexpr double kWideStep = 100;      // ... this far from it
constexpr double kBinaryRule = 1e-5;   // a general integer in [0, 1] takes the binary rules
constexpr int kProbePasses = 2;        // range-reduction passes of one probe

struct Saved {
  int watchdog, kerberos, debug, maxredpass;
};

Saved save() {
  const ZanSpace& s = zanspace;
  return {s.watchdog, s.kerberos, s.debug, s.maxredpass};
}

void restore(const Saved& v) {
  ZanSpace& s = zanspace;
  s.watchdog = v.watchdog, s.kerberos = v.kerberos, s.debug = v.debug;
  s.maxredpass = v.maxredpass;
}

bool boxes(int n) {
  ZanSpace& s = zanspace;
  using namespace zanmem;
  return zanchksizereal(s.pcrlc0, n) == 0 && zanchksizereal(s.pcruc0, n) == 0 &&
         zanchksizereal(s.pcrlc1, n) == 0 && zanchksizereal(s.pcruc1, n) == 0 &&
         zanchksizelogical(s.fixed, n) == 0;
}

// Range reduction (hook 1) of one box; returns its status.
int hook1(Array1<double>& lo, Array1<double>& up, int n, const Array1<double>& xloorig,
          const Array1<double>& xuporig, int ptype, int nodelevel, double zub) {
  ZanSpace& s = zanspace;
  int status = 0, infeasible = 0;
  zandeb1in_(lo, up, zub, n, s.debug, s.dout);
  zanuser1_(lo, up, zub, nullptr, n, status, ptype, nodelevel, xloorig, xuporig, infeasible);
  zandeb1out_(lo, up, n, status, s.debug, s.dout);
  return status;
}

// The split of variable j: box 0 gets upper bound w, box 1 lower bound v. false: skip it.
bool split(int j, int nodelevel, const Array1<double>& ylo, const Array1<double>& yup, double& w,
           double& v) {
  const ZanSpace& s = zanspace;
  const int t = s.typeofvar(j);
  if (t == 1 || t == 2) {
    w = std::round(ylo(j));
    v = std::isnan(yup(j)) ? w + 1 : std::round(std::min(yup(j), w + 1));
    return v - w > kMinSplit;
  }
  if (s.ppcdo == 0 || nodelevel > 0 || !(yup(j) - ylo(j) > 1)) return false;
  if (yup(j) - ylo(j) > kWideRange)
    w = std::fabs(yup(j)) >= std::fabs(ylo(j)) ? ylo(j) + kWideStep : yup(j) - kWideStep;
  else
    w = (ylo(j) + yup(j)) / 2;
  v = w;
  return true;
}

template <class Step>
void timed(double& acc, Step step) {
  acc = zanstarttime_(acc);
  step();
  acc = zanendtime_(acc);
}

void markfixed(Array1<int>& mark, const Array1<double>& lo, const Array1<double>& up, int n) {
  for (int k = 1; k <= n && k <= mark.size(); ++k) mark(k) = up(k) - lo(k) <= kFixedRange ? 1 : 0;
}

// Known conflicts and implications of binary j into both probe boxes.
void preload(int j, int n) {
  ZanSpace& s = zanspace;
  ZanMipStruct& p = zanmipstruct;
  timed(p.timegencg, [&] { loadconflictgraph_(j, n, s.pcrlc0, s.pcruc0, s.pcrlc1, s.pcruc1); });
  timed(p.timegenimpl, [&] { loadimplications_(j, n, s.pcrlc0, s.pcruc0, s.pcrlc1, s.pcruc1); });
  markfixed(zanmipcrstruct.fixed0, s.pcrlc0, s.pcruc0, n);
  markfixed(zanmipcrstruct.fixed1, s.pcrlc1, s.pcruc1, n);
}

// The node box shrinks to the union of the two reduced boxes. A variable with a bound that is
// not a number in either box keeps its bounds: nothing is known about that side.
int unite(Array1<double>& ylo, Array1<double>& yup, int n) {
  const ZanSpace& s = zanspace;
  int changed = 0;
  for (int k = 1; k <= n; ++k) {
    const double l0 = s.pcrlc0(k), u0 = s.pcruc0(k), l1 = s.pcrlc1(k), u1 = s.pcruc1(k);
    if (std::isnan(l0) || std::isnan(u0) || std::isnan(l1) || std::isnan(u1)) continue;
    // The ends are bounds that each side's reduction moved under its own rule: exact here.
    zanreduceit_(ylo(k), yup(k), std::min(l0, l1), std::max(u0, u1), changed,
                 kZanExactRounding);
  }
  return changed;
}

// Coefficient reduction of the rows of integer variable j after its probe.
void reducecoefficients(int j, double w, const Array1<double>& ylo, const Array1<double>& yup,
                        int nodeid) {
  ZanSpace& s = zanspace;
  const int t = s.typeofvar(j);
  if (s.numredelems <= 0 || s.crstarts.size() <= j) return;
  if (!((t == 1 && s.crdo > 0) || (t == 2 && s.crdo > 1))) return;
  const bool binary =
      t == 1 || (std::fabs(w) <= kBinaryRule && std::fabs(yup(j) - 1) <= kBinaryRule);
  for (int el = s.crstarts(j); el < s.crstarts(j + 1); ++el) {
    const int i = s.crelemrow(el), e = s.crelemared(el);
    if (binary)
      (void)zancrbin_(i, e, j, s.pcrlc0, s.pcruc0, s.pcrlc1, s.pcruc1, nodeid);
    else
      (void)zancrint_(i, e, j, ylo, yup, s.pcrlc1, s.pcruc1, nodeid);
  }
}

struct Probe {
  Array1<double>& ylo;
  Array1<double>& yup;
  int n, nodeid, nodelevel, ptype;
  const Array1<double>& xloorig;
  const Array1<double>& xuporig;
  double zub;
  int success = 0;
  int realstatus = 0;

  int hook(Array1<double>& lo, Array1<double>& up) {
    return hook1(lo, up, n, xloorig, xuporig, ptype, nodelevel, zub);
  }

  // Both sides feasible: the union, then what a binary's probe showed.
  int bothsides(int j, int status0, int status1, bool learn) {
    ZanSpace& s = zanspace;
    ZanMipStruct& p = zanmipstruct;
    int united = 0;
    if (status0 + status1 > 0) united = unite(ylo, yup, n);
    if (united == 1) success = 1;
    if (learn) {
      timed(p.timegenimpl, [&] {
        zanmipstoreimpl2_(j, n, ylo, yup, s.pcrlc0, s.pcruc0, s.pcrlc1, s.pcruc1);
      });
      timed(p.timegencg, [&] {
        zanmipstorecg_(j, n, ylo, yup, s.pcrlc0, s.pcruc0, s.pcrlc1, s.pcruc1);
      });
    }
    return united;
  }

  // Probes variable j split at w (box 0) and v (box 1); false when the loop goes on with the
  // next variable at once (a continuous variable fixed at its split).
  bool variable(int j, double w, double v, int savedebug) {
    ZanSpace& s = zanspace;
    const bool integer = s.typeofvar(j) == 1 || s.typeofvar(j) == 2;
    s.watchdog = s.kerberos = 0;
    for (int k = 1; k <= n; ++k) {
      s.pcrlc0(k) = s.pcrlc1(k) = ylo(k);
      s.pcruc0(k) = s.pcruc1(k) = yup(k);
    }
    s.pcruc0(j) = w;
    s.pcrlc1(j) = v;
    const bool learn = s.typeofvar(j) == 1 && s.miprel > 0 &&
                       zanmipstruct.revmap.size() >= n && zanmipcrstruct.fixed0.size() >= n;
    if (learn) preload(j, n);
    // A side proved empty moves the variable to the other one: a continuous variable to the
    // split point (and on to the next variable), an integer one by a step of one.
    auto emptyside = [&](double& bound, double split, double step) {
      success = 1;
      bound = integer ? split + step : split;
      s.debug = savedebug;
      return integer;
    };
    int united = 0;
    const int status0 = hook(s.pcrlc0, s.pcruc0);
    if (status0 == zanreducestatus::kInfeasible) {
      if (!emptyside(ylo(j), w, 1)) return false;
    } else {
      const int status1 = hook(s.pcrlc1, s.pcruc1);
      if (status1 == zanreducestatus::kInfeasible) {
        if (!emptyside(yup(j), v, -1)) return false;
      } else {
        united = bothsides(j, status0, status1, learn);
      }
    }
    s.debug = savedebug;
    if (integer) reducecoefficients(j, w, ylo, yup, nodeid);
    if (united == 1) realstatus = hook(ylo, yup);
    return true;
  }
};

void tracebounds(const char* head, const Array1<double>& lo, const Array1<double>& up, int n) {
  const ZanSpace& s = zanspace;
  zanio::writefree(s.dout, {head});
  for (int k = 1; k <= n; ++k) zanio::writefree(s.dout, {k, lo(k), up(k)});
}

}  // namespace

void zanpcr_(Array1<double>& ylo, Array1<double>& yup, int n, int nodeid, int& success,
             const Array1<double>& xloorig, const Array1<double>& xuporig, int nodelevel,
             int ptype, double zub) {
  ZanSpace& s = zanspace;
  ZanMipCrState& c = zanmipcrstate;
  success = 0;
  if (nodelevel > 0 && s.numredelems > 0) zanmipcrresetared_();
  if (s.ppdo == 0) return;
  if (nodelevel > 0 && nodelevel % s.ppdo != 0) return;
  if (!boxes(n)) return;
  if (s.debug > 4) zanio::writefree(s.dout, {">>> entered zanpcr"});
  if (s.debug >= 90) {
    zanio::writefree(s.dout, {">>> input to zanpcr"});
    zanio::writefree(s.dout, {">>> nodelevel = ", nodelevel, ">>> nodeid = ", nodeid});
    zanio::writefree(s.dout, {">>> numredrows = ", c.numredrows, ">>> numredelems = ",
                              s.numredelems});
    tracebounds(">>> lc uc", ylo, yup, n);
  }
  if (c.firstpcrcall != 0)
    for (int k = 1; k <= n; ++k) s.fixed(k) = yup(k) - ylo(k) <= kFixedRange ? 1 : 0;
  const Saved saved = save();
  s.maxredpass = kProbePasses;
  Probe p{ylo, yup, n, nodeid, nodelevel, ptype, xloorig, xuporig, zub};
  for (int j = 1; j <= n; ++j) {
    if (zantimeleft_() <= 0) {
      restore(saved);
      success = p.success;
      return;
    }
    if (p.realstatus == zanreducestatus::kInfeasible) break;
    double w = 0, v = 0;
    if (!split(j, nodelevel, ylo, yup, w, v)) continue;
    (void)p.variable(j, w, v, saved.debug);
  }
  restore(saved);
  if (p.success == 1) (void)p.hook(ylo, yup);
  success = p.success;
  if (nodelevel <= 0 && s.numredelems > 0) zancrreducearoot_();
  ZanMipStruct& m = zanmipstruct;
  if (s.miprel > 0) {
    timed(m.timegencg, [&] { if (nodelevel <= 0) storerootcg_(); });
    timed(m.timegenimpl, [&] { if (nodelevel <= 0) storerootimpl2_(); });
  }
  c.firstpcrcall = 0;
  if (s.debug > 4) zanio::writefree(s.dout, {">>> exiting zanpcr", "with success = ", success});
  if (s.debug > 90) tracebounds(">>> output from zanpcr", ylo, yup, n);
}
