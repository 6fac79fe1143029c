// Phase-2 line search of the LCP/QP solver and its step-length memory. The first trial length
// comes from the eigenvalues of a small tridiagonal matrix built from the reduced gradients of
// the current sequence of free-variable steps; acceptance compares with f0, the value at the
// start of the sequence or at the last refill of the memory.
#include <algorithm>
#include <cmath>

#include "filtersd/glcpd_internal.h"
#include "filtersd/kernels.h"
#include "filtersd/schurQR.h"
#include "newsolver/core/zanunits.h"

namespace filtersd::detail {

namespace {

constexpr double kNone = 1e100;   // no rejected trial yet

// The search's own state.
struct Search {
  double dalpha = 0.0, alphal = 0.0, alphar = 0.0, fr = kNone, fp = 0.0, df = 0.0;
  double gsi = 0.0, gs = 0.0, gps = 0.0, ggo = 0.0;
};

enum class Trial { kAccept, kAgain, kUnbounded, kLeave };

void trial_point(Lcp& c, double alpha) {
  saxpyz_(c.st.plus ? alpha : -alpha, c.s(), c.x, c.xt(), c.n);
}

// One trial at alphac.alpha.
Trial try_length(Lcp& c, Search& ls) {
  Lcpstate& st = c.st;
  double& alpha = alphac.alpha;
  if (c.out_of_time()) return Trial::kLeave;
  trial_point(c, alpha);
  int iflag = 0;
  lcphooks.funct(c.n, c.xt(), ls.fp, c.ws, c.lws, c.cstype, iflag);
  if (iflag > 18) {
    c.ifail = iflag;
    return Trial::kLeave;
  }
  if (ls.fp < c.fmin) return Trial::kUnbounded;
  ++infoc.nfcalls;
  ls.df = c.f - ls.fp;
  if (ls.fp < st.f0) {
    c.f = ls.fp;
    lcphooks.grad(c.n, c.xt(), c.g, c.ws, c.lws, c.cstype, iflag);
    if (iflag > 18) {
      c.ifail = iflag;
      return Trial::kLeave;
    }
    ++infoc.ngcalls;
    newg_();
    ls.gps = scpr_(0.0, c.g, c.s(), c.n);
    if (!st.plus) ls.gps = -ls.gps;
    if (alpha >= st.amax ||
        (ls.gps > ls.gsi && (ls.gps >= 0.25 * ls.gsi || (ls.alphal <= 0.0 && ls.fr >= kNone))))
      return Trial::kAccept;
    ls.alphal = alpha;
    double next = 0.0;
    if (ls.fr == kNone) {
      next = std::min(5.0 * alpha, st.amax);
      ls.dalpha = next - alpha;
    } else {
      double z = 0.5 / ((c.f - ls.fr) / ((ls.alphar - alpha) * ls.gps) + 1.0);
      z = std::fmax(z, 0.2);
      ls.dalpha = z * (ls.alphar - alpha);
      next = std::min(alpha + ls.dalpha, st.amax);
    }
    ls.gs = ls.gps;
    c.nv = 0;
    alpha = next;
    return Trial::kAgain;
  }
  if (ls.dalpha >= 1e-10 || -ls.gs * ls.dalpha <= ls.df) {
    const double z = 0.5 / (ls.df / (ls.gs * ls.dalpha) + 1.0);
    ls.fr = ls.fp;
    ls.alphar = alpha;
    c.nv = 0;
    ls.dalpha = std::fmax(z, 0.1) * ls.dalpha;
    alpha = ls.alphal + ls.dalpha;
    return Trial::kAgain;
  }
  if (ls.alphal <= 0.0) {
    c.ifail = 4;
    return Trial::kLeave;
  }
  // The interval has shrunk: accept the last length that lowered the objective, at which f and
  // g were evaluated.
  alpha = ls.alphal;
  trial_point(c, alpha);
  return Trial::kAccept;
}

// Refill of the step-length memory from the stored gradients.
Go refill(Lcp& c) {
  Lcpstate& st = c.st;
  const Lcpdc& d = lcpdc;
  c.nv = std::min(st.ngv - 1, c.k);
  if (c.nv < 1) {
    zanio::write(6, "('ngv,k,ig,nv =',4i5)", {st.ngv, c.k, st.ig, c.nv});
    return Go::kRestart;
  }
  RV u = c.ws.sub(d.tofirst);
  RV R = c.ws.sub(d.rfirst);
  formr_(c.nv, c.k, st.ig, c.maxg, c.ws.sub(d.ainvfirst), c.ws.sub(d.ggfirst),
         c.ws.sub(d.gpgfirst), c.ws.sub(d.wkfirst), u, c.ws.sub(d.gsfirst), R);
  if (c.nv >= 1) {
    formt_(c.nv, c.maxg, R, c.v, u);
    trid_(c.v, u, c.nv);
    insort_(c.nv, c.v);
  }
  st.nv0 = c.nv;
  st.f0 = c.f;
  return Go::kStepUpdate;
}

// After a free-variable step: the new multipliers and the update of the memory.
Go remember(Lcp& c, const Search& ls) {
  Lcpstate& st = c.st;
  const Lcpdc& d = lcpdc;
  st.ig1 = st.ig + 1 > c.maxg ? 1 : st.ig + 1;
  // The solve writes the basic indices only: the candidates keep their denominators for the
  // update of their residuals that follows.
  if (fbsub_(c.n, 1, c.n, c.a, c.la, 0, c.g, c.w, c.ilist, c.fws(), c.flws(), 1) != 0)
    return Go::kRestart;
  if (st.ngv < c.maxg) ++st.ngv;
  if (st.ngv * c.k > c.kmax * c.maxg) return c.leave(9);
  store_rg_(c.k, st.ig1, c.ws.sub(d.gsfirst), c.w, c.ilist.sub(c.n - c.k + 1));
  double gpg = 0.0;
  st.gg = 0.0;
  for (int j = c.n - c.k + 1; j <= c.n; ++j) {
    const int i = c.ilist(j);
    gpg += c.r(i) * c.w(i);
    st.gg += c.w(i) * c.w(i);
  }
  infoc.rgnorm = std::sqrt(st.gg);
  signst_(c.n, c.r, c.w, c.ilist);
  c.ws(d.ainvbase + st.ig) = 1.0 / alphac.alpha;
  c.ws(d.ggbase + st.ig1) = st.gg;
  c.ws(d.gpgbase + st.ig) = gpg;
  Go to = Go::kStepUpdate;
  if (c.nv == 0 || ls.ggo < st.gg) to = refill(c);
  st.ig = st.ig1;
  return to;
}

}  // namespace

Go Lcp::line_search() {
  double& alpha = alphac.alpha;
  if (nv >= 1 && v(nv) > 0.0) {
    alpha = std::min(st.amax, 1.0 / v(nv));
    --nv;
  } else {
    alpha = st.amax;
    nv = 0;
  }
  Search ls;
  ls.dalpha = alpha;
  ls.ggo = st.gg;
  ls.gsi = ls.gs = alphac.slope;
  ls.alphar = st.amax;
  for (;;) {
    switch (try_length(*this, ls)) {
      case Trial::kAgain: continue;
      case Trial::kLeave: return Go::kReturn;
      case Trial::kUnbounded: return Go::kUnbounded;
      case Trial::kAccept: break;
    }
    break;
  }
  for (int i = 1; i <= n; ++i) x(i) = xt()(i);
  if (st.ig == 0) return Go::kStepUpdate;
  return remember(*this, ls);
}

}  // namespace filtersd::detail
