// Shared routines of the LCP/QP solver: workspace map, pricing, denominators, the free-variable
// direction, signing of multipliers, the warm-start correction, residuals, and the pieces of
// the step-length memory.
#include <cmath>
#include <cstdlib>

#include "filtersd/glcpd.h"
#include "filtersd/kernels.h"
#include "filtersd/schurQR.h"
#include "filtersd/sparseA.h"
#include "newsolver/core/zanunits.h"

namespace filtersd {

// Supplies the numerical pieces that the solver's steps call, and holds the two shared records
// lcpdc and alphac. stmap_ must lay out the workspace first, since the other steps reach their
// arrays through lcpdc. Some routines keep residuals, multipliers and rates consistent with the
// signs in ilist. The rest turn stored reduced gradients into trial steps: store_rg_ fills a slot,
// formr_ builds a triangular factor, formt_ a tridiagonal matrix, and trid_ and insort_ its sorted
// eigenvalues.
Lcpdc lcpdc;
Alphac alphac;

namespace {
// Position of R(i, j) (j >= i) in the packed triangle of capacity maxg.
int rpos(int i, int j, int maxg) { return (i - 1) * maxg - (i - 1) * (i - 2) / 2 + (j - i) + 1; }
// The slot after ii in the circular store of maxg slots.
int next_slot(int ii, int maxg) { return ii >= maxg ? 1 : ii + 1; }
double sign_of(int entry) { return entry < 0 ? -1.0 : 1.0; }
}  // namespace

void stmap_(int n, int nm, int kmax, int maxg) {
  Lcpdc& c = lcpdc;
  int base = wsc.wsused;
  auto place = [&base](int& b, int& first, int len) {
    b = base;
    first = base + 1;
    base += len;
  };
  // Segments follow one another from wsused, and their lengths must add up to total below. With nm
  // = 5, n = 2, kmax = 2, maxg = 3 and wsused = 0, total is 5 + 2 + 6 + 6 + 15 = 34 and the
  // factors start at 35.
  place(c.sbase, c.sfirst, nm);
  place(c.xtbase, c.xtfirst, n);
  place(c.gsbase, c.gsfirst, kmax * maxg);
  place(c.rbase, c.rfirst, maxg * (maxg + 1) / 2);
  place(c.ainvbase, c.ainvfirst, maxg);
  place(c.ggbase, c.ggfirst, maxg);
  place(c.gpgbase, c.gpgfirst, maxg);
  place(c.wkbase, c.wkfirst, maxg);
  place(c.tobase, c.tofirst, maxg);
  const int total = nm + n + kmax * maxg + maxg * (maxg + 1) / 2 + 5 * maxg;
  c.fwsfirst = wsc.wsused + total + 1;
  c.flwsfirst = wsc.lwsused + 1;
  wsc.wssub = total;
  wsc.lwssub = 0;
}

// Finds the most negative r / e: r = -3 with e = 2 (-1.5) beats r = -4 with e = 4 (-1). If none is
// negative, slope stays 0 and ppos is untouched, so slope must be checked first.
int optest_(int j1, int j2, RV r, RV e, IV ilist, double& slope, int& ppos) {
  slope = 0.0;
  for (int j = j1; j <= j2; ++j) {
    const int i = std::abs(ilist(j));
    if (e(i) == 0.0) {
      zanio::writefree(6, {"e(i).eq.0.D0: i =", i});
      return 18;
    }
    const double t = r(i) / e(i);
    if (t < slope) {
      slope = t;
      ppos = j;
    }
  }
  return 0;
}

void form_ats_(int j1, int j2, int n, bool plus, RV a, LaV la, RV s, RV w, IV ilist, double t) {
  for (int j = j1; j <= j2; ++j) {
    const int i = std::abs(ilist(j));
    double wi = i <= n ? s(i) : aiscpr_(n, a, la, i - n, s, 0.0);
    if (wi != 0.0) {
      if (std::fabs(wi) <= t) {
        wi = 0.0;
      } else if (plus ? ilist(j) > 0 : ilist(j) < 0) {
        wi = -wi;
      }
    }
    w(i) = wi;
  }
}

int zprod_(int k, int n, RV a, LaV la, RV s, RV r, RV w, IV ilist, RV ws, IV lws) {
  // Zeros on the active positions keep those constraints fixed along s; only the free part drives
  // the direction.
  for (int j = 1; j <= n - k; ++j) w(std::abs(ilist(j))) = 0.0;
  for (int j = n - k + 1; j <= n; ++j) {
    const int i = ilist(j);
    w(i) = -r(i);
  }
  double unused = 0.0;
  return tfbsub_(n, a, la, 0, w, s, ws, lws, unused, 0);
}

void signst_(int n, RV r, RV w, IV ilist) {
  for (int j = 1; j <= n; ++j) {
    const int i = std::abs(ilist(j));
    r(i) = ilist(j) > 0 ? w(i) : -w(i);
  }
}

int warm_start_(int n, int /*nm*/, RV a, LaV la, RV x, RV bl, RV bu, RV r, IV ilist, RV ws, IV lws,
                RV s, double& vsnorm) {
  for (int j = 1; j <= n; ++j) {
    const int i = std::abs(ilist(j));
    if (i <= n) {
      r(i) = 0.0;
    } else {
      const double b = ilist(j) < 0 ? bu(i) : bl(i);
      // Holds how far the active constraint is from its bound; the solve turns these gaps into the
      // correction s that is subtracted from x.
      r(i) = daiscpr_(n, a, la, i - n, x, -b);
    }
  }
  double unused = 0.0;
  if (const int rc = tfbsub_(n, a, la, 0, r, s, ws, lws, unused, 0); rc != 0) return rc;
  vsnorm = 0.0;
  int iz = 0;
  linf_(n, s, vsnorm, iz);
  if (iprintc.iprint > 0) zanio::writefree(noutc.nout, {"infinity norm of vertical step =", vsnorm});
  for (int i = 1; i <= n; ++i) x(i) -= s(i);
  for (int j = 1; j <= n; ++j) {
    const int i = std::abs(ilist(j));
    if (i > n) continue;
    // The upper bound is tested first, so a variable with equal bounds ends with a negative entry.
    if (x(i) >= bu(i) - epsc.tol) {
      x(i) = bu(i);
      ilist(j) = -i;
    } else {
      ilist(j) = i;
      if (x(i) <= bl(i) + epsc.tol) x(i) = bl(i);
    }
  }
  return 0;
}

void residuals_(int n, int j1, int j2, RV a, LaV la, RV x, RV bl, RV bu, RV r, IV ilist, double& f,
                RV g, int& ninf) {
  f = 0.0;
  ninf = 0;
  for (int i = 1; i <= n; ++i) g(i) = 0.0;
  for (int j = j1; j <= j2; ++j) {
    const int i = std::abs(ilist(j));
    const double val = i <= n ? x(i) : daiscpr_(n, a, la, i - n, x, 0.0);
    double ri = val - bl(i);
    const double ro = bu(i) - val;
    // Keeps the nearer bound, the lower one on a tie. With bl = 0, bu = 10 and a value of 12, ri
    // becomes -2, the entry -i, and f grows by 2.
    if (ro >= ri) {
      ilist(j) = i;
    } else {
      ri = ro;
      ilist(j) = -i;
    }
    if (std::fabs(ri) <= epsc.tol) ri = 0.0;
    if (ri < 0.0) {
      f -= ri;
      ++ninf;
      const double sg = sign_of(ilist(j));
      if (i > n) {
        saipy_(-sg, a, la, i - n, g, n);
      } else {
        g(i) -= sg;
      }
    }
    r(i) = ri;
  }
}

void store_rg_(int k, int ig, RV G, RV r, IV lfree) {
  // Slots are k long, so k = 3 and ig = 2 fill 4..6. A change of k would shift the slots, and
  // stored gradients could no longer be combined.
  for (int j = 1; j <= k; ++j) G((ig - 1) * k + j) = r(lfree(j));
}

namespace {
// One attempt at the factor with nv rows; false when a pivot is not positive (nv is then the
// number of rows that succeeded).
bool try_formr(int& nv, int k, int ig, int maxg, RV ainv, RV ggs, RV gpgs, RV wk, RV u, RV G,
               RV R) {
  int ii = ig - nv;
  // Starts just before the oldest slot needed. With ig = 2, nv = 3 and maxg = 5, -1 becomes 4 and
  // the rows use slots 5, 1, 2.
  if (ii < 0) ii += maxg;
  for (int i = 1; i <= nv; ++i) {
    ii = next_slot(ii, maxg);
    u(i) = ainv(ii);
    // The row runs one column past nv, because formt_ reads R(nv, nv + 1).
    const int len = nv - i + 2;
    wk(1) = ggs(ii);
    wk(2) = gpgs(ii);
    int jj = next_slot(ii, maxg);
    for (int l = 3; l <= len; ++l) {
      jj = next_slot(jj, maxg);
      wk(l) = scpr_(0.0, G.sub((jj - 1) * k + 1), G.sub((ii - 1) * k + 1), k);
    }
    for (int j = 1; j < i; ++j) mysaxpy_(-R(rpos(j, i, maxg)), R.sub(rpos(j, i, maxg)), wk, len);
    if (wk(1) <= 0.0) {
      nv = i - 1;
      return false;
    }
    const int d = rpos(i, i, maxg);
    R(d) = std::sqrt(wk(1));
    for (int l = 1; l <= len - 1; ++l) R(d + l) = wk(l + 1) / R(d);
  }
  return true;
}
}  // namespace

void formr_(int& nv, int k, int ig, int maxg, RV ainv, RV ggs, RV gpgs, RV wk, RV u, RV G, RV R) {
  // A failed pivot lowers nv, and the retry starts at a later slot, so the oldest gradients are
  // dropped. The loop ends at success or at nv = 0.
  while (nv > 0 && !try_formr(nv, k, ig, maxg, ainv, ggs, gpgs, wk, u, G, R)) {
  }
}

void formt_(int nv, int maxg, RV R, RV v, RV u) {
  double tprev = 0.0;
  for (int i = 1; i <= nv; ++i) {
    const double rii = R(rpos(i, i, maxg));
    const double t = R(rpos(i, i + 1, maxg)) * u(i) / rii;
    v(i) = u(i) + tprev - t;
    tprev = t;
    // u(i - 1) is overwritten one turn late, after its old value has served in t.
    if (i >= 2) u(i - 1) = -u(i - 1) * rii / R(rpos(i - 1, i - 1, maxg));
  }
}

namespace {
// One rotation sweep of the QL iteration from m - 1 down to l.
void ql_sweep(RV d, RV u, int l, int m) {
  double g = (d(l + 1) - d(l)) * 0.5 / u(l);
  double r = std::sqrt(g * g + 1.0);
  // Giving r the sign of g avoids cancellation in the shift.
  g = d(m) - d(l) + u(l) / (g + (g >= 0.0 ? r : -r));
  double s = 1.0, cc = 1.0, p = 0.0;
  for (int i = m - 1; i >= l; --i) {
    const double f = s * u(i);
    const double b = cc * u(i);
    // Dividing by the larger of the two keeps the quotient at most 1 in size.
    if (std::fabs(f) >= std::fabs(g)) {
      cc = g / f;
      r = std::sqrt(cc * cc + 1.0);
      u(i + 1) = f * r;
      s = 1.0 / r;
      cc *= s;
    } else {
      s = f / g;
      r = std::sqrt(s * s + 1.0);
      u(i + 1) = g * r;
      cc = 1.0 / r;
      s *= cc;
    }
    g = d(i + 1) - p;
    r = (d(i) - g) * s + 2.0 * cc * b;
    p = s * r;
    d(i + 1) = g + p;
    g = cc * r - b;
  }
  d(l) -= p;
  u(l) = g;
  u(m) = 0.0;
}
}  // namespace

void trid_(RV d, RV u, int n) {
  if (n <= 1) return;
  u(n) = 0.0;
  for (int l = 1; l <= n; ++l) {
    int iter = 0;
    for (;;) {
      int m = l;
      for (; m < n; ++m) {
        const double dd = std::fabs(d(m)) + std::fabs(d(m + 1));
        // An off-diagonal too small to alter the sum counts as zero and splits the matrix here.
        if (std::fabs(u(m)) + dd == dd) break;
      }
      // After 30 sweeps d(l) is accepted as it stands.
      if (m == l || iter == 30) break;
      ++iter;
      ql_sweep(d, u, l, m);
    }
  }
}

// Sorts ascending; line_search() takes values from the end, so the largest one, giving the
// shortest step 1 / v, is tried first.
void insort_(int n, RV v) {
  for (int i = 2; i <= n; ++i) {
    const double t = v(i);
    int j = i - 1;
    while (j >= 1 && v(j) > t) {
      v(j + 1) = v(j);
      --j;
    }
    v(j + 1) = t;
  }
}

}  // namespace filtersd
