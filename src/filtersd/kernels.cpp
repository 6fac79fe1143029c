/*
 * Basic loops over 1-based views for the solver's factor updates: exchanges, sums, scaled
 * additions, shifts, triangular solves and plane reflections. The packed triangle is walked by a
 * running position of its diagonal, so no routine computes a row start from scratch. The
 * reflection sweeps take each pair from angle_ and apply it to two adjacent rows with rot_, which
 * relies on the exact zeros and signs that angle_ leaves.
 */
#include "filtersd/kernels.h"

#include <cmath>

namespace filtersd {

void rexch_(double& a, double& b) {
  const double t = a;
  a = b;
  b = t;
}

void iexch_(int& i, int& j) {
  const int t = i;
  i = j;
  j = t;
}

void vexch_(RV x, RV y, int n) {
  for (int i = 1; i <= n; ++i) rexch_(x(i), y(i));
}

double scpr_(double a, RV x, RV y, int n) {
  double s = a;
  for (int i = 1; i <= n; ++i) s += x(i) * y(i);
  return s;
}

double xlen_(double h, RV x, int n) {
  double s = h;
  for (int i = 1; i <= n; ++i) s += x(i) * x(i);
  return std::sqrt(s);
}

void linf_(int n, RV x, double& z, int& iz) {
  z = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double t = std::fabs(x(i));
    // The strict test keeps the first of equal magnitudes: for -3, 3 it gives iz = 1.
    if (t > z) {
      z = t;
      iz = i;
    }
  }
}

void mysaxpy_(double a, RV x, RV y, int n) {
  if (a == 0.0) return;
  for (int i = 1; i <= n; ++i) y(i) += a * x(i);
}

void saxpys_(double a, RV x, int is, RV y, int n) {
  if (a == 0.0) return;
  for (int i = 1; i <= n; ++i) y(i) += a * x(1 + (i - 1) * is);
}

void saxpyx_(double a, RV x, RV y, int n) {
  // With a zero, x is overwritten without being read, so an infinity or NaN in it cannot spread.
  if (a == 0.0) {
    for (int i = 1; i <= n; ++i) x(i) = y(i);
    return;
  }
  for (int i = 1; i <= n; ++i) x(i) = a * x(i) + y(i);
}

void saxpyz_(double a, RV x, RV y, RV z, int n) {
  if (a == 0.0) {
    for (int i = 1; i <= n; ++i) z(i) = y(i);
    return;
  }
  for (int i = 1; i <= n; ++i) z(i) = a * x(i) + y(i);
}

void saxpyi_(double a, RV x, RV y, int n) {
  for (int i = 1; i <= n; ++i) {
    const double t = x(i);
    x(i) = y(i);
    y(i) = t + a * y(i);
  }
}

namespace {
template <class V>
void shift_any(V r, int n, int k) {
  if (k == 0 || n <= 0) return;
  // The loop direction ensures that each source is read before it is overwritten: upwards for k >
  // 0, downwards for k < 0.
  if (k > 0) {
    for (int i = 1; i <= n; ++i) r(i) = r(i + k);
  } else {
    for (int i = n; i >= 1; --i) r(i) = r(i + k);
  }
}
}  // namespace

void r_shift_(RV r, int n, int k) { shift_any(r, n, k); }
void ishift_(IV l, int n, int k) { shift_any(l, n, k); }

void rsol_(int n, int nn, int nmax, RV R, RV b) {
  if (n <= 0) return;
  int ii = nn;
  b(n) /= R(ii);
  for (int i = n - 1; i >= 1; --i) {
    // Row i holds nmax - i + 1 entries. With nmax = 4 the diagonals lie at 1, 5, 8, so from i = 3
    // to 2 the step is 3.
    ii -= nmax - i + 1;
    double t = b(i);
    for (int j = i + 1; j <= n; ++j) t -= R(ii + j - i) * b(j);
    b(i) = t / R(ii);
  }
}

void rtsol_(int n, int& nn, int nmax, RV R, RV b) {
  if (n <= 0) return;
  nn = 1;
  b(1) /= R(1);
  for (int i = 2; i <= n; ++i) {
    const double t = -b(i - 1);
    if (t != 0.0) {
      // row i-1: R(i-1, j) lies at nn + (j - i + 1)
      for (int j = i; j <= n; ++j) b(j) += t * R(nn + j - i + 1);
    }
    nn += nmax - i + 2;
    b(i) /= R(nn);
  }
}

void qprod_(int n, int nmax, RV Q, RV x, RV y) {
  // y is cleared before x is read, so the two must not overlap.
  for (int i = 1; i <= n; ++i) y(i) = 0.0;
  for (int j = 1; j <= n; ++j) {
    const double t = x(j);
    if (t == 0.0) continue;
    const int c = (j - 1) * nmax;
    for (int i = 1; i <= n; ++i) y(i) += t * Q(c + i);
  }
}

void qtprod_(int n, int nmax, RV Q, RV x, RV y) {
  for (int j = 1; j <= n; ++j) {
    const int c = (j - 1) * nmax;
    double s = 0.0;
    for (int i = 1; i <= n; ++i) s += Q(c + i) * x(i);
    y(j) = s;
  }
}

void angle_(double& a, double& b, double& cos, double& sin) {
  const double z = std::sqrt(a * a + b * b);
  if (z != 0.0) {
    cos = a / z;
    sin = b / z;
    a = z;
    b = 0.0;
  } else {
    // A zero pair still yields a proper reflection; rot_ then negates b.
    cos = 1.0;
    sin = 0.0;
  }
}

void rot_(int n, RV a, RV b, double cos, double sin) {
  // Here cos is taken as exactly 1 or -1, and only one of the rows changes sign.
  if (sin == 0.0) {
    if (cos > 0.0) {
      for (int i = 1; i <= n; ++i) b(i) = -b(i);
    } else {
      for (int i = 1; i <= n; ++i) a(i) = -a(i);
    }
  } else if (cos == 0.0) {
    if (sin < 0.0) {
      for (int i = 1; i <= n; ++i) {
        const double t = a(i);
        a(i) = -b(i);
        b(i) = -t;
      }
    } else {
      for (int i = 1; i <= n; ++i) rexch_(a(i), b(i));
    }
  } else {
    for (int i = 1; i <= n; ++i) {
      const double t = a(i);
      a(i) = cos * t + sin * b(i);
      b(i) = sin * t - cos * b(i);
    }
  }
}

void brots_(int n, int nmax, int k, int kk, RV R, RV v) {
  int ip = kk;   // position of R(i+1, i+1)
  for (int i = k - 1; i >= 1; --i) {
    const int ii = ip - (nmax - i + 1);   // position of R(i, i)
    double cos = 1.0, sin = 0.0;
    angle_(v(i), v(i + 1), cos, sin);
    rot_(n - i, R.sub(ii + 1), R.sub(ip), cos, sin);
    // angle_ has just zeroed v(i + 1), which now stores the fill-in R(i+1, i). It needs the old
    // R(ii), so the diagonal is scaled afterwards.
    v(i + 1) = sin * R(ii);
    R(ii) = cos * R(ii);
    ip = ii;
  }
}

void frots_(int n, int k, int nmax, RV R, RV v) {
  int ii = 1;   // position of R(i, i)
  for (int i = 1; i <= k; ++i) {
    double cos = 1.0, sin = 0.0;
    // v(i + 1) supplies the subdiagonal entry of column i, as brots_ left it, and becomes 0; v is
    // accessed up to k + 1.
    angle_(R(ii), v(i + 1), cos, sin);
    const int ip = ii + nmax - i + 1;   // position of R(i+1, i+1)
    rot_(n - i, R.sub(ii + 1), R.sub(ip), cos, sin);
    ii = ip;
  }
}

}  // namespace filtersd
