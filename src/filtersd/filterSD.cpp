// Entry of the filter SQP method: workspace map, bound check, mapping of the results; and the
// model functions through which the subproblem solver sees the problem.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "filtersd/filterSD_internal.h"
#include "newsolver/core/zanunits.h"

namespace filtersd {

Sqphooks sqphooks;

namespace detail {
Sqpmap sqpmap;
void reset_loop_state();
}  // namespace detail

void reset_sqp_for_tests() {
  sqphooks = {};
  detail::sqpmap = {};
  detail::reset_loop_state();
}

namespace {

using detail::sqpmap;

// Lays out both workspaces and records the positions in functc, sqpmap and wsc.
void lay_out(int n, int m, int maxa, int maxla, int maxu, int maxiu) {
  Functc& fc = functc;
  fc.m = m;
  fc.iga = maxu + 1;
  fc.igb = maxu + maxa + 1;
  int base = maxu + 2 * maxa;
  auto place = [&base](int& before, int& first, int len) {
    before = base;
    first = base + 1;
    base += len;
  };
  place(fc.ix, fc.ix1, n);
  place(fc.iy, fc.iy1, m);
  place(fc.iay, fc.iay1, n);
  place(fc.ixd, fc.ixd1, n);
  place(fc.ic, fc.ic1, m);
  place(fc.icd, fc.icd1, m);
  int unused = 0;
  place(unused, sqpmap.d, n);
  place(unused, sqpmap.dl, n + m);
  place(unused, sqpmap.du, n + m);
  place(unused, sqpmap.g, n);
  place(unused, sqpmap.e, n + m);
  place(unused, sqpmap.flev, defaultc.maxlev);
  place(unused, sqpmap.filh, defaultc.maxfil);
  place(unused, sqpmap.filf, defaultc.maxfil);
  wsc.wsused = base;
  fc.ila = maxiu + 1;
  sqpmap.ilist = maxiu + maxla + 1;
  sqpmap.lend = sqpmap.ilist + n + m;
  wsc.lwsused = maxiu + maxla + n + m + defaultc.maxlev;
}

// The map must fit the lengths the caller declared before anything is written into it.
bool map_fits() { return wsc.wsused <= wsc.mxws && wsc.lwsused <= wsc.mxlws; }

// Multipliers of the final point: y for the constraints, the signed residuals of the active
// variable bounds. Returns false on a zero entry in the index list. A solve that ended before
// any subproblem (codes 4 and 6 at the start) has no bound multipliers.
bool map_multipliers(int n, int m, RV r, RV lam, RV bl, RV bu, RV ws, IV lws, bool listed) {
  const RV x = ws.sub(functc.ix1);
  const RV y = ws.sub(functc.iy1);
  const IV ilist = lws.sub(sqpmap.ilist);
  for (int i = 1; i <= n; ++i) lam(i) = 0.0;
  for (int i = 1; i <= m; ++i) lam(n + i) = y(i);
  for (int j = 1; listed && j <= n; ++j) {
    const int i = std::abs(ilist(j));
    if (i == 0) return false;
    if (i > n) continue;
    if (x(i) == bl(i)) {
      lam(i) = r(i);
    } else if (x(i) == bu(i)) {
      lam(i) = -r(i);
    }
  }
  return true;
}

// A solve that ended without a usable subproblem state hands back the last accepted point
// with zero multipliers: the work vectors in x and lam are no solution.
void return_point_only(int n, int m, RV x, RV lam, RV ws) {
  const RV xs = ws.sub(functc.ix1);
  for (int i = 1; i <= n; ++i) x(i) = xs(i);
  for (int i = 1; i <= n + m; ++i) lam(i) = 0.0;
}

}  // namespace

void filtersd_(int n, int m, RV x, RV lam, double& f, double fmin, CV cstype, RV bl, RV bu,
               RV ws, IV lws, RV v, int& nv, int maxa, int maxla, int maxu, int maxiu, int kmax,
               int maxg, double& rho, double htol, double& rgtol, int maxit, int iprint, int nout,
               int& inform) {
  lay_out(n, m, maxa, maxla, maxu, maxiu);
  if (!map_fits()) {
    inform = static_cast<int>(SqpCode::kWorkspace);
    return;
  }
  const RV xs = ws.sub(functc.ix1);
  for (int i = 1; i <= n; ++i) {
    if (bl(i) > bu(i)) {
      if (iprint > 1) zanio::write(nout, "(' simple bounds infeasible')");
      inform = static_cast<int>(SqpCode::kBounds);
      return;
    }
    xs(i) = std::min(std::max(x(i), bl(i)), bu(i));
  }
  const detail::SqpArgs args{n,    m,  x,  lam,  f,    fmin, cstype, bl,   bu,    ws,     lws,
                             v,    nv, kmax, maxg, rho, htol, rgtol,  maxit, iprint, nout};
  bool listed = false;
  inform = detail::filter_sd_(args, listed);
  if (inform > 6) {
    return_point_only(n, m, x, lam, ws);
    return;
  }
  if (!map_multipliers(n, m, x, lam, bl, bu, ws, lws, listed)) {
    inform = static_cast<int>(SqpCode::kZeroEntry);
    return_point_only(n, m, x, lam, ws);
    return;
  }
  for (int i = 1; i <= n; ++i) x(i) = xs(i);
}

}  // namespace filtersd
