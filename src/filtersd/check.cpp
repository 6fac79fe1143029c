// Diagnostics of the LCP/QP solver: the check of its list, residuals, objective and first-order
// conditions, and the dense recomputation of the tridiagonal matrix of its step-length memory.
// Nothing on a solve path calls them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "filtersd/glcpd.h"
#include "filtersd/kernels.h"
#include "filtersd/sparseA.h"
#include "newsolver/core/zanunits.h"

namespace filtersd {

namespace {

// Keeps the largest absolute error offered and the index of the variable or constraint that gave
// it. The comparison is strict, so the first of equal errors stays, and i remains 0 while no error
// exceeds zero.
struct Largest {
  double e = 0.0;
  int i = 0;
  void offer(double err, int at) {
    if (std::fabs(err) > e) {
      e = std::fabs(err);
      i = at;
    }
  }
};

bool list_ok(int n, int nm, RV bl, RV bu, IV ilist, int neq, int k) {
  const int unit = noutc.nout;
  // Signs mark the bound and are dropped here. A list naming each of 1..nm once sums to
  // nm(nm+1)/2, so four entries must give 10.
  long long sum = 0;
  for (int j = 1; j <= nm; ++j) sum += std::abs(ilist(j));
  if (sum != static_cast<long long>(nm) * (nm + 1) / 2) {
    zanio::writefree(unit, {"indexing error"});
    return false;
  }
  for (int j = 1; j <= neq; ++j) {
    const int i = std::abs(ilist(j));
    if (bu(i) > bl(i)) {
      zanio::writefree(unit, {"non-equality constraint i =", i});
      return false;
    }
  }
  // The free variables fill the last k of the first n positions, unsigned: for n = 5 and k = 2,
  // positions 4 and 5.
  for (int j = n - k + 1; j <= n; ++j) {
    if (ilist(j) < 1 || ilist(j) > n) {
      zanio::writefree(unit, {"faulty free variable: i, j =", ilist(j), j});
      return false;
    }
  }
  return true;
}

double value_of(int n, int i, RV a, LaV la, RV x) {
  return i <= n ? x(i) : aiscpr_(n, a, la, i - n, x, 0.0);
}

// Recomputes the residuals of the entries behind the first n. A positive entry measures from the
// lower bound, a negative one from the upper: value 3 with bl = 1 needs r = 2.
bool candidates_ok(int n, int jend, RV a, LaV la, RV x, RV bl, RV bu, RV r, IV ilist) {
  const double tol = epsc.tol;
  Largest big;
  for (int j = n + 1; j <= jend; ++j) {
    const int i = std::abs(ilist(j));
    const double val = value_of(n, i, a, la, x);
    double err = ilist(j) > 0 ? r(i) - (val - bl(i)) : r(i) - (bu(i) - val);
    if (std::fabs(err) <= std::max(std::fabs(r(i)), 1.0) * tol) err = 0.0;
    big.offer(err, i);
  }
  if (big.e > tol) zanio::writefree(noutc.nout, {"residual error at level 1 =", big.e, big.i});
  // Errors above tol are reported, but only one above 1e-6 fails the check.
  return big.e <= 1e-6;
}

// The objective afresh into ff and g; false when an evaluation fails.
bool objective(int n, int jend, RV a, LaV la, RV x, RV r, IV ilist, RV g, RV ws, IV lws,
               CV cstype, int sumflag, double& ff) {
  ff = 0.0;
  // The objective is then the sum of infeasibilities: each negative residual adds -r(i) to ff, and
  // its gradient, signed by the violated bound, goes into g.
  if (sumflag != 0) {
    for (int i = 1; i <= n; ++i) g(i) = 0.0;
    for (int j = n + 1; j <= jend; ++j) {
      const int i = std::abs(ilist(j));
      if (r(i) >= 0.0) continue;
      ff -= r(i);
      const double sg = ilist(j) < 0 ? -1.0 : 1.0;
      if (i > n) {
        saipy_(-sg, a, la, i - n, g, n);
      } else {
        g(i) -= sg;
      }
    }
    return true;
  }
  int iflag = 0;
  lcphooks.funct(n, x, ff, ws, lws, cstype, iflag);
  if (iflag > 18) return false;
  lcphooks.grad(n, x, g, ws, lws, cstype, iflag);
  return iflag <= 18;
}

// Checks that the first n entries sit at their bounds, free variables only that they lie within
// them. On the way it subtracts each residual times its signed gradient from g, leaving the
// stationarity error there for check_.
bool basis_ok(int n, RV a, LaV la, RV x, RV bl, RV bu, RV r, IV ilist, RV g, int k) {
  Largest big;
  for (int j = 1; j <= n; ++j) {
    const int i = std::abs(ilist(j));
    const double sg = ilist(j) < 0 ? -1.0 : 1.0;
    double err = 0.0;
    if (i > n) {
      saipy_(-sg * r(i), a, la, i - n, g, n);
      const double val = aiscpr_(n, a, la, i - n, x, 0.0);
      err = ilist(j) < 0 ? bu(i) - val : val - bl(i);
    } else {
      g(i) -= sg * r(i);
      if (j > n - k) {
        err = std::max({bl(i) - x(i), 0.0, x(i) - bu(i)});
      } else {
        err = ilist(j) < 0 ? bu(i) - x(i) : x(i) - bl(i);
      }
    }
    big.offer(err, i);
  }
  if (big.e > epsc.tol) zanio::writefree(noutc.nout, {"residual error at level 2 =", big.e, big.i});
  return big.e <= 1e-6;
}

}  // namespace

void check_(int n, int jend, int nm, RV a, LaV la, RV x, RV bl, RV bu, RV r, IV ilist, RV g,
            double f, RV ws, IV lws, CV cstype, int sumflag, int neq, int k, int lev, int& ifail) {
  ifail = 1;
  if (!list_ok(n, nm, bl, bu, ilist, neq, k)) return;
  if (!candidates_ok(n, jend, a, la, x, bl, bu, r, ilist)) return;
  double ff = 0.0;
  // From here a failed evaluation or an expired time limit ends the check with ifail 0.
  ifail = 0;
  if (!objective(n, jend, a, la, x, r, ilist, g, ws, lws, cstype, sumflag, ff)) return;
  // The norm must be taken before basis_ok changes g, as it scales the final tolerance.
  const double gnm = xlen_(0.0, g, n);
  // The tolerance is relative above |f| = 1 and absolute below: f = 200 allows a difference of 200
  // tol.
  if (std::max(std::fabs(f), std::fabs(ff)) < 1e20 && lev == 1 &&
      std::fabs(ff - f) > std::max(std::fabs(f), 1.0) * epsc.tol) {
    zanio::writefree(noutc.nout, {"function error =", std::fabs(ff - f), "   f(x) =", ff});
    ifail = 1;
    return;
  }
  if (lcphooks.timeleft != nullptr && lcphooks.timeleft() <= 0.0) return;
  if (!basis_ok(n, a, la, x, bl, bu, r, ilist, g, k)) {
    ifail = 1;
    return;
  }
  double ex = 0.0;
  int at = 1;
  linf_(n, g, ex, at);
  if (ex > gnm * epsc.tol) {
    zanio::writefree(noutc.nout, {"KT condition error = ", ex, at, ilist(at), gnm});
    // The report uses a tolerance relative to gnm, the failure an absolute one.
    if (ex > 1e-4) ifail = 1;
  }
}

void checkt_(int nv, int maxg, RV R, RV u, RV y, int& ifail) {
  ifail = 0;
  if (nv >= 10) {
    zanio::writefree(6, {"Increase dimension of T"});
    ifail = 1;
    return;
  }
  // Dense nv x (nv + 1) trapezoid of R, then column i := (column i - column i+1) * u(i).
  std::vector<double> t(static_cast<std::size_t>(10 * 11), 0.0);
  auto T = [&t](int i, int j) -> double& { return t[static_cast<std::size_t>((j - 1) * 10 + i - 1)]; };
  int pos = 1;
  // R is packed by rows from the diagonal, each row one shorter than the last: with maxg = 5 they
  // start at 1, 6 and 10.
  for (int i = 1; i <= nv; ++i) {
    for (int j = i; j <= nv + 1; ++j) T(i, j) = R(pos + j - i);
    pos += maxg - i + 1;
  }
  // Going left to right keeps column i + 1 unchanged until column i has used it. For nv = 1, a row
  // (2, 5) and u(1) = 3 give -9.
  for (int i = 1; i <= nv; ++i)
    for (int r = 1; r <= nv; ++r) T(r, i) = (T(r, i) - T(r, i + 1)) * u(i);
  zanio::writefree(6, {"T matrix"});
  // Each row passes through y for the solve with R, so the caller's y is overwritten.
  for (int i = 1; i <= nv; ++i) {
    for (int j = 1; j <= nv; ++j) y(j) = T(i, j);
    int nn = 0;
    rtsol_(nv, nn, maxg, R, y);
    std::vector<zanio::Item> items;
    for (int j = 1; j <= nv; ++j) items.emplace_back(y(j));
    zanio::write(6, "(5e15.7)", zanio::Items(items));
  }
}

}  // namespace filtersd
