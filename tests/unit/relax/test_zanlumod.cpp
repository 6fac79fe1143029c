// The dense LU updates against fresh LAPACK factorisations: a matrix built a row and column at
// a time, columns and rows replaced, a row and column deleted, solves with B and its transpose;
// the elementary transformation's thresholds and interchange.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/relax/mult/zanlumod.h"

// Checks LU factors that are updated in place against systems solved from scratch by LAPACK's
// dgesv_. Factors keeps L and U with L*B = U, and lumod_ changes them by mode: 1 adds a row and
// column, 2 replaces a column, 3 replaces a row, 4 deletes a row and column. Each test applies the
// same change to a plain matrix B, then compares solutions of B x = b, in several tests also of
// the transposed system. The factors have to be built before any replacement or deletion.
extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv,
                       double* b, const int* ldb, int* info);

namespace {

// Capacity passed to the LU routines as the storage dimension; the order n in use may be smaller
// but must not exceed it.
constexpr int kMax = 8;

using Matrix = std::vector<std::vector<double>>;  // B[i][j], 0-based

Array1<double> zeros(int n) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, n), 0);
  for (int i = 1; i <= n; ++i) a(i) = 0.0;
  return a;
}

// x with B*x = b (transposed: B'*x = b) by LAPACK.
std::vector<double> reference(const Matrix& B, std::vector<double> b, bool transposed) {
  // b is taken by value because dgesv_ overwrites it with the solution; the matrix is copied
  // column by column, as LAPACK expects, and is overwritten too.
  const int n = static_cast<int>(B.size()), one = 1;
  std::vector<double> a(static_cast<std::size_t>(n * n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      a[static_cast<std::size_t>(i + j * n)] = transposed ? B[j][i] : B[i][j];
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  int info = 0;
  dgesv_(&n, &one, a.data(), &n, ipiv.data(), b.data(), &n, &info);
  EXPECT_EQ(info, 0);
  return b;
}

struct Factors {
  // L is a full square, while U holds only its upper triangle, packed: 36 entries for kMax = 8.
  // zanupos gives the place of (i, j) in it.
  Array1<double> L = zeros(kMax * kMax), U = zeros(kMax * (kMax + 1) / 2);
  Array1<double> y = zeros(kMax), z = zeros(kMax), w = zeros(2 * kMax);
  int n = 0;

  void build(const Matrix& B) {
    // Step n extends factors of order n - 1: y brings row n including the diagonal entry, z the
    // part of column n above it.
    for (n = 1; n <= static_cast<int>(B.size()); ++n) {
      for (int j = 1; j <= n; ++j) y(j) = B[n - 1][j - 1];
      for (int i = 1; i < n; ++i) z(i) = B[i - 1][n - 1];
      lumod_(1, kMax, n, 0, 0, L, U, y, z, w);
    }
    // The loop leaves n one past the order of B, for example 7 after six rows, and the solves read
    // n.
    --n;
  }
  // Column kcol of B (and of the factorised matrix) becomes col.
  void replacecolumn(Matrix& B, int kcol, const std::vector<double>& col) {
    // B and z receive the same column, so the reference matrix stays in step with the factors.
    for (int i = 1; i <= n; ++i) B[i - 1][kcol - 1] = col[i - 1], z(i) = col[i - 1];
    lumod_(2, kMax, n, 0, kcol, L, U, y, z, w);
  }
  std::vector<double> solve(const std::vector<double>& b) {
    Array1<double> x = zeros(kMax), v = zeros(kMax);
    for (int i = 1; i <= n; ++i) x(i) = b[i - 1];
    // From L*B = U, B x = b becomes U x = L b: multiply by L first, then solve with U in place.
    lprod_(1, kMax, n, L, x, v);
    usolve_(1, kMax, n, U, v);
    return {&v(1), &v(1) + n};
  }
  std::vector<double> solvetransposed(const std::vector<double>& c) {
    Array1<double> x = zeros(kMax), v = zeros(kMax);
    for (int i = 1; i <= n; ++i) x(i) = c[i - 1];
    // The transpose reverses the order: solve U' first, then multiply by L'.
    usolve_(2, kMax, n, U, x);
    lprod_(2, kMax, n, L, x, v);
    return {&v(1), &v(1) + n};
  }
};

Matrix randommatrix(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  Matrix B(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n)));
  for (auto& row : B)
    for (double& v : row) v = u(rng);
  // Every second diagonal entry ends up between 1 and 5, while the others may lie near zero and
  // call for interchanges.
  for (int i = 0; i < n; ++i) B[i][i] += i % 2 == 0 ? 0.0 : 3.0;  // some weak pivots first
  return B;
}

std::vector<double> randomvector(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  std::vector<double> b(static_cast<std::size_t>(n));
  for (double& v : b) v = u(rng);
  return b;
}

void expectnear(const std::vector<double>& a, const std::vector<double>& b, const char* what) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << what << " " << i;
}

// Both systems with the factors of B agree with LAPACK.
void expectsolves(Factors& f, const Matrix& B, const std::vector<double>& b) {
  expectnear(f.solve(b), reference(B, b, false), "B x = b");
  expectnear(f.solvetransposed(b), reference(B, b, true), "B' x = b");
}

TEST(Zanlumod, RowAndColumnAdditionsSolveBothSystems) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 20; ++trial) {
    const Matrix B = randommatrix(rng, 6);
    Factors f;
    f.build(B);
    expectsolves(f, B, randomvector(rng, 6));
  }
}

TEST(Zanlumod, ZeroLeadingPivotsAreInterchanged) {
  // The shape of a vertex basis with a lower bound of 0: the first column is (0, ..., 0, 1).
  const Matrix B = {{0, 2, 2, 2}, {0, 0, 3, 3}, {0, 0, 0, 4}, {1, 1, 1, 1}};
  // The leading blocks of order 1 to 3 are singular, because their first column is zero. Only the
  // fourth row brings a nonzero pivot, so a solve makes sense only once the build is complete.
  Factors f;
  f.build(B);
  expectsolves(f, B, {1, 2, 3, 4});
}

TEST(Zanlumod, ColumnReplacementsAgreeWithFreshFactorisations) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 20; ++trial) {
    Matrix B = randommatrix(rng, 6);
    Factors f;
    f.build(B);
    // The replacements pile up on the same factors, so an error in one update would carry into the
    // later checks.
    for (int step = 0; step < 8; ++step) {
      const int kcol = 1 + static_cast<int>(rng() % 6);
      f.replacecolumn(B, kcol, randomvector(rng, 6));
      expectsolves(f, B, randomvector(rng, 6));
    }
  }
}

TEST(Zanlumod, ReplacingTheLastColumnRewritesOnlyColumnNOfU) {
  std::mt19937 rng(3);
  Matrix B = randommatrix(rng, 5);
  Factors f;
  f.build(B);
  const Array1<double> before = f.U;
  f.replacecolumn(B, 5, randomvector(rng, 5));
  // Covers the leading 4 by 4 triangle and asks for exact equality: these entries may not change
  // even by rounding.
  for (int i = 1; i <= 5; ++i)
    for (int j = i; j <= 4; ++j)
      EXPECT_EQ(f.U(zanupos(kMax, i, j)), before(zanupos(kMax, i, j))) << i << "," << j;
  const std::vector<double> b = randomvector(rng, 5);
  expectnear(f.solve(b), reference(B, b, false), "B x = b");
}

TEST(Zanlumod, RowReplacementAndDeletionAgreeWithFreshFactorisations) {
  std::mt19937 rng(17);
  for (int trial = 0; trial < 10; ++trial) {
    Matrix B = randommatrix(rng, 6);
    Factors f;
    f.build(B);
    const int krow = 1 + static_cast<int>(rng() % 6);
    const std::vector<double> row = randomvector(rng, 6);
    for (int j = 1; j <= 6; ++j) B[krow - 1][j - 1] = row[j - 1], f.y(j) = row[j - 1];
    lumod_(3, kMax, 6, krow, 0, f.L, f.U, f.y, f.z, f.w);
    std::vector<double> b = randomvector(rng, 6);
    expectnear(f.solve(b), reference(B, b, false), "row replaced");
    // Delete a row and a column: the last ones take their places.
    const int kr = 1 + static_cast<int>(rng() % 6), kc = 1 + static_cast<int>(rng() % 6);
    lumod_(4, kMax, 6, kr, kc, f.L, f.U, f.y, f.z, f.w);
    // lumod_ is called directly here, so the order that solve reads has to be lowered by hand.
    f.n = 5;
    // Mirrors the deletion in B: with kr = 2, row 6 moves into row 2 and the last row is then
    // dropped. With kr = 6 the copy changes nothing.
    for (int j = 0; j < 6; ++j) B[kr - 1][j] = B[5][j];
    for (int i = 0; i < 6; ++i) B[i][kc - 1] = B[i][5];
    B.pop_back();
    for (auto& r : B) r.pop_back();
    b.pop_back();
    // With values beyond 1e6, a tolerance of 1e-9 would ask for about 15 correct digits.
    if (std::fabs(reference(B, b, false)[0]) > 1e6) continue;  // nearly singular: no verdict
    expectnear(f.solve(b), reference(B, b, false), "row and column deleted");
  }
}

TEST(Zanlumod, ElementaryTransformationThresholdsAndInterchange) {
  const double eps = 2.22e-16;
  struct Case { const char* name; double x, y, x_after, y_after, cs, sn; };
  // For x = 4, y = 2 the multiplier is sn = -2/4, and y + sn * x = 0. For x = 1, y = 4 the two are
  // swapped first, which cs = -1 records, and sn = -1/4.
  const Case cases[] = {
      {"larger_x_eliminates_y", 4.0, 2.0, 4.0, 0.0, 0.0, -0.5},
      {"larger_y_interchanges", 1.0, 4.0, 4.0, 0.0, -1.0, -0.25},
      {"both_tiny_become_zero", 1e-21, 2e-21, 0.0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    // The 9s match no expected result, so an output left unset shows up.
    double x = c.x, y = c.y, cs = 9, sn = 9;
    elmgen_(x, y, eps, cs, sn);
    EXPECT_EQ(x, c.x_after) << c.name;
    EXPECT_EQ(y, c.y_after) << c.name;
    EXPECT_EQ(cs, c.cs) << c.name;
    EXPECT_DOUBLE_EQ(sn, c.sn) << c.name;
  }
  // An interchange swaps the rows before the elimination.
  double a[] = {1.0, 2.0}, b[] = {4.0, 8.0};
  // After the swap a = {4, 8} and b = {1, 2}; adding -0.25 * a to b leaves {0, 0}.
  elm_(2, a, b, -1.0, -0.25);
  EXPECT_DOUBLE_EQ(a[0], 4.0);
  EXPECT_DOUBLE_EQ(b[0], 0.0);
  EXPECT_DOUBLE_EQ(b[1], 0.0);
}

TEST(Zanlumod, NegligibleEntryIsNotEliminated) {
  // y(1) below eps times the pivot stays where it is: U keeps its first row.
  Factors f;
  f.y(1) = 1.0;
  lumod_(1, kMax, 1, 0, 0, f.L, f.U, f.y, f.z, f.w);
  // Extends {1} to {{1, 0.5}, {1e-17, 1}}, whose new row has a first entry far below the pivot 1.
  f.y(1) = 1e-17, f.y(2) = 1.0, f.z(1) = 0.5;
  lumod_(1, kMax, 2, 0, 0, f.L, f.U, f.y, f.z, f.w);
  EXPECT_EQ(f.U(zanupos(kMax, 1, 1)), 1.0);
  EXPECT_EQ(f.U(zanupos(kMax, 1, 2)), 0.5);
  EXPECT_EQ(f.U(zanupos(kMax, 2, 2)), 1.0);
}

}  // namespace
