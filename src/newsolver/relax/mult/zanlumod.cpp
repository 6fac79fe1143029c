// Updates of a dense factorisation L*B = U by stabilised elementary transformations, so that
// a basis that changes by one column costs O(n^2) instead of a new factorisation.
#include "newsolver/relax/mult/zanlumod.h"

#include <cmath>

extern "C" {
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
void daxpy_(const int* n, const double* a, const double* x, const int* incx, double* y,
            const int* incy);
}

namespace {

// Passed as eps to luforw_ and luback_: relative in their skip tests, absolute where luback_ trims
// the end of a spike.
constexpr double kEps = 2.22e-16;
constexpr int kOne = 1;

double* lrow(Array1<double>& L, int maxmod, int i) { return &L(zanlpos(maxmod, i, 1)); }
const double* lrow(const Array1<double>& L, int maxmod, int i) {
  return &L(zanlpos(maxmod, i, 1));
}
double& uat(Array1<double>& U, int maxmod, int i, int j) { return U(zanupos(maxmod, i, j)); }
const double& uat(const Array1<double>& U, int maxmod, int i, int j) {
  return U(zanupos(maxmod, i, j));
}

double dot(int n, const double* x, const double* y) {
  return n > 0 ? ddot_(&n, x, &kOne, y, &kOne) : 0.0;
}
void axpy(int n, double a, const double* x, double* y) {
  if (n > 0) daxpy_(&n, &a, x, &kOne, y, &kOne);
}
void copy(int n, const double* x, double* y) {
  if (n > 0) dcopy_(&n, x, &kOne, y, &kOne);
}

// Column j of L into v(1..n), the column then set to 0 when clear is true.
void lcolumn(Array1<double>& L, int maxmod, int n, int j, Array1<double>& v, bool clear) {
  for (int i = 1; i <= n; ++i) {
    double& l = L(zanlpos(maxmod, i, j));
    v(i) = l;
    if (clear) l = 0.0;
  }
}

// Row i of L becomes the unit row with its 1 in column j.
void unitrow(Array1<double>& L, int maxmod, int n, int i, int j) {
  for (int k = 1; k <= n; ++k) L(zanlpos(maxmod, i, k)) = k == j ? 1.0 : 0.0;
}

// A new last row y and column z (above the corner) of order n.
void addrowcolumn(int maxmod, int n, Array1<double>& L, Array1<double>& U, Array1<double>& y,
                  const Array1<double>& z) {
  L(zanlpos(maxmod, n, n)) = 1.0;
  if (n == 1) {
    uat(U, maxmod, 1, 1) = y(1);
    return;
  }
  // Column n of U is the old L times z; the dots stop at n - 1 because row and column n of L are
  // only cleared below.
  for (int i = 1; i <= n - 1; ++i) uat(U, maxmod, i, n) = dot(n - 1, lrow(L, maxmod, i), &z(1));
  for (int j = 1; j <= n - 1; ++j) {
    L(zanlpos(maxmod, n, j)) = 0.0;
    L(zanlpos(maxmod, j, n)) = 0.0;
  }
  // Row n of L is now a unit row, so row n of L*B is y itself, and eliminating it restores the
  // triangle.
  luforw_(1, n, n, n, maxmod, kEps, L, U, y);
}

// L*z is the new column of U. Its entries below the diagonal form a spike, which luback_ gathers
// into one row and luforw_ then eliminates. With kcol = 2, n = 5 and w(3..5) = (1, 2, 0), last
// becomes 4, row 3 is cleared against row 4, and row 5 is untouched.
void replacecolumn(int maxmod, int n, int kcol, Array1<double>& L, Array1<double>& U,
                   Array1<double>& y, const Array1<double>& z, Array1<double>& w) {
  lprod_(1, maxmod, n, L, z, w);
  for (int i = 1; i <= kcol; ++i) uat(U, maxmod, i, kcol) = w(i);
  if (kcol >= n) return;
  int last = n;
  luback_(kcol + 1, last, n, n, maxmod, kEps, L, U, y, w);
  // luback_ fills y only from kcol + 1 on; the remaining spike entry is this row's value in column
  // kcol.
  y(kcol) = w(last);
  luforw_(kcol, last, n, n, maxmod, kEps, L, U, y);
}

// Once column krow of L is zero except in row last, the other rows no longer depend on row krow of
// B. Row last can then be restarted as a unit row with y as its row of U. The row luback_ leaves
// in z is discarded.
void replacerow(int maxmod, int n, int krow, Array1<double>& L, Array1<double>& U,
                Array1<double>& y, Array1<double>& z, Array1<double>& w) {
  if (n == 1) {
    L(zanlpos(maxmod, 1, 1)) = 1.0;
    uat(U, maxmod, 1, 1) = y(1);
    return;
  }
  lcolumn(L, maxmod, n, krow, w, true);
  int last = n;
  luback_(1, last, n, n, maxmod, kEps, L, U, z, w);
  unitrow(L, maxmod, n, last, krow);
  luforw_(1, last, n, n, maxmod, kEps, L, U, y);
}

// The column goes first, as in replacecolumn but with U's last column as the spike and nu = n - 1.
// The row follows: its column of L is reduced to an entry in row n, so the leading n - 1 rows no
// longer use it.
void deleterowcolumn(int maxmod, int n, int krow, int kcol, Array1<double>& L,
                     Array1<double>& U, Array1<double>& y, Array1<double>& z,
                     Array1<double>& w) {
  if (kcol < n) {
    for (int i = 1; i <= n; ++i) w(i) = uat(U, maxmod, i, n);
    for (int i = 1; i <= kcol; ++i) uat(U, maxmod, i, kcol) = w(i);
    int last = n;
    luback_(kcol + 1, last, n, n - 1, maxmod, kEps, L, U, y, w);
    y(kcol) = w(last);
    luforw_(kcol, last, n, n - 1, maxmod, kEps, L, U, y);
  }
  lcolumn(L, maxmod, n, krow, w, false);
  if (krow < n)
    for (int i = 1; i <= n; ++i) L(zanlpos(maxmod, i, krow)) = L(zanlpos(maxmod, i, n));
  // Negative, so luback_ may not trim: the entry must end in row n, the row that is dropped.
  int last = -n;
  luback_(1, last, n, n - 1, maxmod, kEps, L, U, z, w);
}

}  // namespace

// The larger of the two becomes the pivot, which keeps |sn| <= 1. For x = 2, y = 4: cs = -1, sn =
// -0.5, x = 4, y = 0. If neither exceeds tiny, both become 0 and the transformation is the
// identity.
void elmgen_(double& x, double& y, double eps, double& cs, double& sn) {
  cs = 0.0;
  const double tiny = 1e-4 * eps;
  if (std::fabs(x) >= std::fabs(y)) {
    if (std::fabs(x) > tiny) {
      sn = -y / x;
      y = 0.0;
    } else {
      x = y = sn = 0.0;
    }
  } else if (std::fabs(y) > tiny) {
    cs = -1.0;
    sn = -x / y;
    x = y;
    y = 0.0;
  } else {
    x = y = sn = 0.0;
  }
}

void elm_(int m, double* x, double* y, double cs, double sn) {
  if (cs >= 0.0) {
    if (sn != 0.0) axpy(m, sn, x, y);
    return;
  }
  // Both old values are read before either is written; y receives old x + sn * old y.
  for (int i = 0; i < m; ++i) {
    const double xi = x[i], yi = y[i];
    x[i] = yi;
    y[i] = sn != 0.0 ? xi + sn * yi : xi;
  }
}

void luforw_(int first, int last, int n, int nu, int maxmod, double eps, Array1<double>& L,
             Array1<double>& U, Array1<double>& y) {
  for (int i = first; i <= last - 1; ++i) {
    double& uii = uat(U, maxmod, i, i);
    // A negligible y(i) may stay as it is, since the final copy starts at y(last). A zero pivot
    // facing a nonzero y(i) is not skipped and leads to an interchange.
    if (std::fabs(uii) * eps >= std::fabs(y(i))) continue;
    double cs = 0.0, sn = 0.0;
    elmgen_(uii, y(i), eps, cs, sn);
    if (nu > i) elm_(nu - i, &uat(U, maxmod, i, i + 1), &y(i + 1), cs, sn);
    // The same operation on whole rows of L keeps L*B = U.
    elm_(n, lrow(L, maxmod, i), lrow(L, maxmod, last), cs, sn);
  }
  copy(nu - last + 1, &y(last), &uat(U, maxmod, last, last));
}

void luback_(int first, int& last, int n, int nu, int maxmod, double eps, Array1<double>& L,
             Array1<double>& U, Array1<double>& y, Array1<double>& z) {
  double zlast = 0.0;
  if (last < 1) {
    last = -last;
  } else {
    // Trailing entries of at most eps need no work, so last moves up, though not above first.
    int i = last;
    while (i > first && std::fabs(z(i)) <= eps) --i;
    last = i;
  }
  zlast = z(last);
  copy(nu - last + 1, &uat(U, maxmod, last, last), &y(last));
  for (int i = last - 1; i >= first; --i) {
    // Set before the skip test, because y must hold a valid entry in column i even when row i is
    // left alone.
    y(i) = 0.0;
    if (std::fabs(zlast) * eps >= std::fabs(z(i))) continue;
    double cs = 0.0, sn = 0.0;
    elmgen_(zlast, z(i), eps, cs, sn);
    // Starts at the diagonal: y gains an entry in column i, while row i gains nothing to its left
    // and U stays triangular.
    elm_(nu - i + 1, &y(i), &uat(U, maxmod, i, i), cs, sn);
    elm_(n, lrow(L, maxmod, last), lrow(L, maxmod, i), cs, sn);
  }
  z(last) = zlast;
}

void lumod_(int mode, int maxmod, int n, int krow, int kcol, Array1<double>& L,
            Array1<double>& U, Array1<double>& y, Array1<double>& z, Array1<double>& w) {
  switch (mode) {
    case 1: return addrowcolumn(maxmod, n, L, U, y, z);
    case 2: return replacecolumn(maxmod, n, kcol, L, U, y, z, w);
    case 3: return replacerow(maxmod, n, krow, L, U, y, z, w);
    case 4: return deleterowcolumn(maxmod, n, krow, kcol, L, U, y, z, w);
    default: return;
  }
}

// L is stored by rows, hence dot products for L*x and a sum of scaled rows for L'*x. v must not be
// the same array as x, which is still read after v is first written.
void lprod_(int mode, int maxmod, int n, const Array1<double>& L, const Array1<double>& x,
            Array1<double>& v) {
  if (mode == 1) {
    for (int i = 1; i <= n; ++i) v(i) = dot(n, lrow(L, maxmod, i), &x(1));
    return;
  }
  for (int i = 1; i <= n; ++i) v(i) = 0.0;
  for (int i = 1; i <= n; ++i) axpy(n, x(i), lrow(L, maxmod, i), &v(1));
}

// As L*B = U, B*x = b is solved by lprod_ then usolve_, both in mode 1; B'*x = b by usolve_ then
// lprod_, both in the other mode. The diagonal of U must be nonzero.
void usolve_(int mode, int maxmod, int n, const Array1<double>& U, Array1<double>& v) {
  if (n < 1) return;
  if (mode == 1) {
    v(n) = v(n) / uat(U, maxmod, n, n);
    for (int i = n - 1; i >= 1; --i) {
      const double s = dot(n - i, &uat(U, maxmod, i, i + 1), &v(i + 1));
      v(i) = (v(i) - s) / uat(U, maxmod, i, i);
    }
    return;
  }
  // Forward substitution by rows of U: each solved v(i) is at once subtracted from the later
  // entries. With rows (2, 1) and (0, 4) and v = (4, 8), v(1) = 2, then v(2) = (8 - 2) / 4 = 1.5.
  for (int i = 1; i <= n - 1; ++i) {
    v(i) = v(i) / uat(U, maxmod, i, i);
    axpy(n - i, -v(i), &uat(U, maxmod, i, i + 1), &v(i + 1));
  }
  v(n) = v(n) / uat(U, maxmod, n, n);
}
