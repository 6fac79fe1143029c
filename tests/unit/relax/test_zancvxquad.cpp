// Quadratic forms of the convex relaxation: the blocks found in the rows, their eigen-
// decomposition, the static rows and the range-reduction rows of the definite ones, checked
// on hand-built rows and at random points of random boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "relax_model.h"
#include "relax_test_util.h"

namespace {

using Model = relaxtest::TermModel;
using relaxtest::addRow;
using relaxtest::formOf;
using relaxtest::kInf;
using zancvxstruct::cvx;

// Columns, rows and blocks count from 1 in int here, so callers subtract 1 before the cast; an
// index of 0 would wrap to a huge offset.
std::size_t sz(int i) { return static_cast<std::size_t>(i); }

// Takes the 1-based block number. The reference points into global storage that the next model's
// assembly fills again, so read it before building another model.
const zancvxstruct::ZanCvxQuad& block(int k) { return zancvxstruct::quad[sz(k - 1)]; }

// x'Qx of block k from its terms at the point x (all variables), and from its eigen-data.
double formValue(const relaxtest::Form& f, int k, const std::vector<double>& x) {
  // Needs x after Model::evaluate, because each term is read from the column of its auxiliary and
  // not multiplied out from the variables.
  const zancvxstruct::ZanCvxQuad& q = block(k);
  // The objective's blocks are the last nobjquad of the nquad blocks.
  const bool objective = cvx.objquad == 1 && k > cvx.nquad - cvx.nobjquad;
  // Blocks of ordinary rows store positions in the whole matrix, objective blocks positions
  // relative to their row, which is the last one. If that row starts at entry 3, off is 2 and
  // position 2 means entry 4.
  const int off = objective ? f.ia[sz(f.mlin - 1)] - 1 : 0;
  double s = 0;
  for (int t = 1; t <= q.nterms; ++t)
    s += q.coef(t) * x[sz(f.ja[sz(off + q.lin(t) - 1)] - 1)];
  return s;
}
double eigenValue(int k, const std::vector<double>& x) {
  // Sum over j of eigval(j) * (eigvec(.,j)'x)^2, with the eigenvectors as columns and their
  // entries in the order of q.vars. It uses the variables alone, never the auxiliaries, which
  // makes it an independent check of formValue.
  const zancvxstruct::ZanCvxQuad& q = block(k);
  double s = 0;
  for (int j = 1; j <= q.nvars; ++j) {
    double y = 0;
    for (int i = 1; i <= q.nvars; ++i) y += q.eigvec(i, j) * x[sz(q.vars(i) - 1)];
    s += q.eigval(j) * y * y;
  }
  return s;
}

// The blocks, counters and options live in globals, so each test has to start from a reset state
// and must not leave its blocks to the next one.
class CvxQuad : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    relaxtest::resetCvxRecords();
    zancvxreset_();
  }
  void TearDown() override { relaxtest::resetCvxRecords(); }
};

// ---- Detection and decomposition ---------------------------------------------------------

struct BlockWant {
  // Column numbers in the order the block must store them, since the eigenvector entries follow
  // the same order.
  std::vector<int> vars;
  // side is 0 for a block used through the row's upper bound and 2 for one used through its lower
  // bound; nneg counts the negative eigenvalues.
  int nterms, side, nneg;
  // Ascending eigenvalues; left empty, their values are not compared, only their order.
  std::vector<double> eig;
};
struct DetectCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  // Builds the model and returns the blocks it must give, in order.
  std::function<std::vector<BlockWant>(Model&)> build;
};

// A product's coefficient is split over the two off-diagonal places of Q, a square's goes on the
// diagonal. So x*y + x^2 + y^2 gives [[1, 0.5], [0.5, 1]] with eigenvalues 0.5 and 1.5.
const DetectCase kDetect[] = {
    {"ProductAndSquaresGiveOneBlock",
     [](Model& m) {
       const int x = m.var(-2, 2), y = m.var(-2, 2);
       const int w = m.bil(x, y), xx = m.mono(x, 2), yy = m.mono(y, 2);
       addRow(m, {{w, 1}, {xx, 1}, {yy, 1}}, -kInf, 1);
       return std::vector<BlockWant>{{{x, y}, 3, 0, 0, {0.5, 1.5}}};
     }},
    {"ZeroEigenvalueIsExact",
     [](Model& m) {
       const int x = m.var(-2, 2), y = m.var(-2, 2);
       const int w = m.bil(x, y), xx = m.mono(x, 2), yy = m.mono(y, 2);
       // Q = [[1, 1], [1, 1]], the square of x + y: singular, with eigenvalues 0 and 2.
       addRow(m, {{w, 2}, {xx, 1}, {yy, 1}}, -kInf, 1);
       return std::vector<BlockWant>{{{x, y}, 3, 0, 0, {0, 2}}};
     }},
    {"IndefiniteBlockCountsItsNegativeEigenvalue",
     [](Model& m) {
       const int x = m.var(-2, 2), y = m.var(-2, 2);
       const int w = m.bil(x, y), xx = m.mono(x, 2), yy = m.mono(y, 2);
       // Q = [[1, 2], [2, 1]]: both squares are convex, yet the product outweighs them and gives
       // the eigenvalue -1.
       addRow(m, {{w, 4}, {xx, 1}, {yy, 1}}, -kInf, 1);
       return std::vector<BlockWant>{{{x, y}, 3, 0, 1, {-1, 3}}};
     }},
    {"TwoComponentsGiveTwoBlocks",
     [](Model& m) {
       const int x = m.var(-2, 2), y = m.var(-2, 2), z = m.var(-2, 2), u = m.var(-2, 2);
       const int w1 = m.bil(x, y), w2 = m.bil(z, u), xx = m.mono(x, 2), zz = m.mono(z, 2);
       // No product links {x, y} with {z, u}, so one row yields two blocks. Each has the form [[1,
       // 0.5], [0.5, 0]], whose negative determinant means exactly one negative eigenvalue.
       addRow(m, {{w1, 1}, {w2, 1}, {xx, 1}, {zz, 1}}, -kInf, 1);
       return std::vector<BlockWant>{{{x, y}, 2, 0, 1, {}}, {{z, u}, 2, 0, 1, {}}};
     }},
    {"ComponentWithoutConvexSquareIsDropped",
     [](Model& m) {
       const int x = m.var(-2, 2), y = m.var(-2, 2), z = m.var(-2, 2), u = m.var(-2, 2);
       const int w1 = m.bil(x, y), w2 = m.bil(z, u), xx = m.mono(x, 2), zz = m.mono(z, 2);
       // The only square of {z, u} is concave on a row bounded from above, so that component goes
       // while {x, y} stays.
       addRow(m, {{w1, 1}, {w2, 1}, {xx, 1}, {zz, -1}}, -kInf, 1);
       return std::vector<BlockWant>{{{x, y}, 2, 0, 1, {}}};
     }},
    {"NegativeSquaresOnAnUpperRowGiveNothing",
     [](Model& m) {
       const int x = m.var(-2, 2), y = m.var(-2, 2);
       const int w = m.bil(x, y), xx = m.mono(x, 2), yy = m.mono(y, 2);
       // With no lower bound on the row, the concave squares have no side on which they would be
       // convex.
       addRow(m, {{w, 1}, {xx, -1}, {yy, -1}}, -kInf, 1);
       return std::vector<BlockWant>{};
     }},
    {"NegativeSquaresOnARangeRowGiveSideTwo",
     [](Model& m) {
       const int x = m.var(-2, 2), y = m.var(-2, 2);
       const int w = m.bil(x, y), xx = m.mono(x, 2), yy = m.mono(y, 2);
       // The same terms with a finite lower bound -3: the block is kept for that side, and Q =
       // [[-1, 0.5], [0.5, -1]] has both eigenvalues negative.
       addRow(m, {{w, 1}, {xx, -1}, {yy, -1}}, -3, 1);
       return std::vector<BlockWant>{{{x, y}, 3, 2, 2, {-1.5, -0.5}}};
     }},
    {"ExponentNearTwoCountsAsSquare",
     [](Model& m) {
       const int x = m.var(-2, 2), y = m.var(-2, 2);
       // The exponent is compared with a tolerance: 1e-9 away from 2 still passes as a square.
       const int w = m.bil(x, y), xx = m.mono(x, 2 + 1e-9);
       addRow(m, {{w, 1}, {xx, 1}}, -kInf, 1);
       return std::vector<BlockWant>{{{x, y}, 2, 0, 1, {}}};
     }},
    {"ExponentFarFromTwoIsNoSquare",
     [](Model& m) {
       const int x = m.var(-2, 2), y = m.var(-2, 2);
       // 0.001 is too far from 2. The term is no square, which leaves the product alone, and a
       // component without a square gives no block.
       const int w = m.bil(x, y), xx = m.mono(x, 2.001);
       addRow(m, {{w, 1}, {xx, 1}}, -kInf, 1);
       return std::vector<BlockWant>{};
     }},
    {"FixedFactorLeavesItsProductOut",
     [](Model& m) {
       // y is fixed at 1, so x*y is linear in x. Only x*z and x^2 remain, two terms over x and z.
       const int x = m.var(-2, 2), y = m.var(1, 1), z = m.var(-2, 2);
       const int w1 = m.bil(x, y), w2 = m.bil(x, z), xx = m.mono(x, 2);
       addRow(m, {{w1, 1}, {w2, 1}, {xx, 1}}, -kInf, 1);
       return std::vector<BlockWant>{{{x, z}, 2, 0, 1, {}}};
     }},
    {"ObjectiveBlocksComeLast",
     [](Model& m) {
       const int x = m.var(-2, 2), y = m.var(-2, 2), z = m.var(-2, 2);
       const int w1 = m.bil(x, y), xx = m.mono(x, 2), w2 = m.bil(y, z), zz = m.mono(z, 2);
       // The objective is set before the row is added, yet its block must come second: the order
       // follows the rows, with the objective last.
       m.objective = {{w2, 1}, {zz, 1}};
       addRow(m, {{w1, 1}, {xx, 1}}, -kInf, 1);
       return std::vector<BlockWant>{{{x, y}, 2, 0, 1, {}}, {{y, z}, 2, 0, 1, {}}};
     }},
    {"ProductOfAVariableWithItselfAddsToTheDiagonal",
     [](Model& m) {
       // x*x + x^2 + x*y: Q = [[2, 0.5], [0.5, 0]], not the place of a product.
       const int x = m.var(-2, 2), y = m.var(-2, 2);
       const int sq = m.bil(x, x), w = m.bil(x, y), xx = m.mono(x, 2);
       addRow(m, {{sq, 1}, {w, 1}, {xx, 1}}, -kInf, 1);
       // Q has trace 2 and determinant -0.25, so its eigenvalues are 1 -+ sqrt(1 + 0.25), about
       // -0.118 and 2.118.
       const double r = std::sqrt(1.25);
       return std::vector<BlockWant>{{{x, y}, 3, 0, 1, {1 - r, 1 + r}}};
     }},
};

// Inherits the fixture's resets, so the cases can run in any order.
class Detection : public CvxQuad, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(Detection, BlocksOfTheRow) {
  Model m;
  // build only describes the model and returns the expected blocks; the detection results are read
  // after assemble.
  const std::vector<BlockWant> want = GetParam().build(m);
  m.assemble();
  // Fatal on a mismatch, because the loop below indexes want by block number and would run past
  // its end.
  ASSERT_EQ(cvx.nquad, static_cast<int>(want.size()));
  for (int k = 1; k <= cvx.nquad; ++k) {
    SCOPED_TRACE(k);
    const zancvxstruct::ZanCvxQuad& q = block(k);
    const BlockWant& w = want[sz(k - 1)];
    ASSERT_EQ(q.nvars, static_cast<int>(w.vars.size()));
    for (int i = 1; i <= q.nvars; ++i) EXPECT_EQ(q.vars(i), w.vars[sz(i - 1)]);
    EXPECT_EQ(q.nterms, w.nterms);
    EXPECT_EQ(q.side, w.side);
    EXPECT_EQ(q.nneg, w.nneg);
    for (std::size_t i = 0; i < w.eig.size(); ++i) EXPECT_NEAR(q.eigval(int(i) + 1), w.eig[i], 1e-9);
    // Checked even for cases that list no eigenvalues.
    for (int i = 2; i <= q.nvars; ++i) EXPECT_LE(q.eigval(i - 1), q.eigval(i));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Detection, ::testing::ValuesIn(kDetect),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(CvxQuad, ObjectiveBlockKeepsPositionsRelativeToItsRow) {
  Model m;
  const int x = m.var(-2, 2), y = m.var(-2, 2);
  const int w = m.bil(x, y), xx = m.mono(x, 2), yy = m.mono(y, 2);
  addRow(m, {{x, 1}, {y, 1}}, -kInf, 1);
  m.objective = {{x, -2}, {w, 1}, {xx, 1}, {yy, 1}};
  m.assemble();
  ASSERT_EQ(cvx.nquad, 1);
  EXPECT_EQ(cvx.objquad, 1);
  EXPECT_EQ(cvx.nobjquad, 1);
  const zancvxstruct::ZanCvxQuad& q = block(1);
  // One ordinary row comes first, so the objective is row 2.
  EXPECT_EQ(q.row, 2);
  EXPECT_EQ(q.lin(1), 2);   // w is the objective row's second entry
  EXPECT_EQ(q.coef(1), 1);
  EXPECT_EQ(m.out[4], 1);   // one static row
  EXPECT_EQ(m.out[5], 5);   // 2 variables + 3 terms
}

TEST_F(CvxQuad, BlockWhoseAuxiliaryIsOneOfItsVariablesMergesItsEntry) {
  Model m;
  const int x = m.var(-2, 2), y = m.var(-2, 2);
  // w is both the product x*y and a factor of w^2 and w*y, so the block has x, y and w as
  // variables while w is also the column of its first term.
  const int w = m.bil(x, y), xx = m.mono(x, 2), ww = m.mono(w, 2), wy = m.bil(w, y);
  addRow(m, {{w, 1}, {xx, 1}, {ww, 1}, {wy, 1}}, -kInf, 1);
  m.assemble();
  ASSERT_EQ(cvx.nquad, 1);
  const zancvxstruct::ZanCvxQuad& q = block(1);
  ASSERT_EQ(q.nvars, 3);   // x, y, w
  EXPECT_EQ(q.vars(3), w);
  EXPECT_NE(q.linpos(1), 0);   // the term w*... whose auxiliary w is the block's third variable
  // linpos counts back from the end of the variables: 3 + 1 - 1 = 3, so 1 stands for the third
  // one, w.
  EXPECT_EQ(q.nvars + 1 - q.linpos(1), 3);
}

// Random blocks: the decomposed form equals the terms' sum at random points.
TEST_F(CvxQuad, DecompositionEqualsTheFormAtRandomPoints) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> coef(-3, 3), pt(-4, 4);
  for (int trial = 0; trial < 40; ++trial) {
    // The fixture resets once per test, so each trial has to clear the previous trial's blocks
    // itself.
    relaxtest::resetCvxRecords();
    Model m;
    // Two to six variables, by turns.
    const int nv = 2 + trial % 5;
    std::vector<int> v;
    for (int i = 0; i < nv; ++i) v.push_back(m.var(-4, 4));
    std::vector<std::pair<int, double>> terms;
    for (int i = 0; i < nv; ++i) {
      // The products of neighbours chain all the variables together, so they form one component;
      // the next line adds further products at random.
      if (i + 1 < nv) terms.emplace_back(m.bil(v[sz(i)], v[sz(i + 1)]), coef(gen));
      if (gen() % 3 != 0 && i + 2 < nv) terms.emplace_back(m.bil(v[sz(i)], v[sz(i + 2)]), coef(gen));
    }
    // The first square always has coefficient 1.5, so the component has a convex square and at
    // least one block must be found.
    for (int i = 0; i < nv; ++i) terms.emplace_back(m.mono(v[sz(i)], 2), i == 0 ? 1.5 : coef(gen));
    addRow(m, terms, -kInf, 5);
    m.assemble();
    ASSERT_GE(cvx.nquad, 1) << trial;
    const relaxtest::Form f = formOf(m);
    for (int p = 0; p < 10; ++p) {
      std::vector<double> x(sz(m.n));
      for (double& c : x) c = pt(gen);
      // Sets the auxiliaries to their products; before this call the two sides compared below
      // would not describe the same point.
      m.evaluate(x);
      for (int k = 1; k <= cvx.nquad; ++k)
        EXPECT_NEAR(formValue(f, k, x), eigenValue(k, x), 1e-8 * (1 + std::fabs(formValue(f, k, x))));
    }
  }
}

// ---- Static rows ---------------------------------------------------------------------------

struct StaticRow {
  // Pairs of 1-based column and coefficient, in the order the row was written.
  std::vector<std::pair<int, double>> terms;
  // A side of 1e51 in size means that the row has no bound there.
  double lo = 0, up = 0;
};

// Runs the static-row routine on the assembled model and unpacks its 1-based sparse arrays. The
// model must already be assembled, since the array sizes come from m.out.
std::vector<StaticRow> staticRows(const Model& m) {
  const relaxtest::Form f = formOf(m);
  // m.out[4] is the announced number of rows and m.out[5] the announced number of entries. The
  // latter is an upper limit, as the check at the end allows fewer; max keeps the arrays from
  // being empty.
  const int rows = m.out[4], nz = std::max(m.out[5], 1);
  std::vector<double> a(sz(nz)), lr(sz(rows + 1)), ur(sz(rows + 1));
  std::vector<int> ia(sz(rows + 2)), ja(sz(nz));
  // Both are set by the call; starting at -1, an nrows left untouched would give no rows instead
  // of reading unset arrays.
  int nrows = -1, nnz = -1;
  zancvxconastat_(a.data(), ia.data(), ja.data(), nrows, nnz, lr.data(), ur.data(), f.a.data(),
                  f.ia.data(), f.ja.data(), nullptr, nullptr);
  std::vector<StaticRow> out;
  for (int r = 1; r <= nrows; ++r) {
    StaticRow s;
    for (int e = ia[sz(r - 1)]; e < ia[sz(r)]; ++e) s.terms.emplace_back(ja[sz(e - 1)], a[sz(e - 1)]);
    s.lo = lr[sz(r - 1)], s.up = ur[sz(r - 1)];
    out.push_back(s);
  }
  EXPECT_LE(nnz, m.out[5]);
  return out;
}

// The row has coefficients on auxiliaries too, so x must have gone through Model::evaluate.
double rowValue(const StaticRow& r, const std::vector<double>& x) {
  double s = 0;
  for (const auto& [c, a] : r.terms) s += a * x[sz(c - 1)];
  return s;
}

TEST_F(CvxQuad, ConvexBlockStatesItsLeastValue) {
  Model m;
  const int x = m.var(-5, 5), y = m.var(-5, 5);
  const int xx = m.mono(x, 2), w = m.bil(x, y), yy = m.mono(y, 2);
  // The least value of x^2 + x*y + y^2 - 2x is where 2x + y = 2 and x + 2y = 0, at (4/3, -2/3),
  // and equals -4/3. The row's own bound 5 plays no part in the static row.
  addRow(m, {{x, -2}, {xx, 1}, {w, 1}, {yy, 1}}, -kInf, 5);
  m.assemble();
  const std::vector<StaticRow> rows = staticRows(m);
  ASSERT_EQ(rows.size(), 1u);
  // y has no linear term but keeps its place with coefficient 0: a static row lists the block's
  // variables first, then its terms.
  const std::vector<std::pair<int, double>> want = {{x, -2}, {y, 0}, {xx, 1}, {w, 1}, {yy, 1}};
  EXPECT_EQ(rows[0].terms, want);
  EXPECT_NEAR(rows[0].lo, -4.0 / 3, 1e-12);
  EXPECT_EQ(rows[0].up, 1e51);
}

TEST_F(CvxQuad, LinearPartAlongAZeroEigenvalueIsDropped) {
  Model m;
  const int x = m.var(-5, 5), y = m.var(-5, 5);
  const int xx = m.mono(x, 2), w = m.bil(x, y), yy = m.mono(y, 2);
  // The form is (x + y)^2, flat along (1, -1), where x alone falls without limit; with x kept
  // there would be no finite least value.
  addRow(m, {{x, 1}, {xx, 1}, {w, 2}, {yy, 1}}, -kInf, 5);
  m.assemble();
  const std::vector<StaticRow> rows = staticRows(m);
  ASSERT_EQ(rows.size(), 1u);
  // The whole linear part goes, not just its share along (1, -1). Keeping 0.5x + 0.5y would have
  // given the bound -1/16, whereas here the row states (x + y)^2 >= 0.
  const std::vector<std::pair<int, double>> want = {{x, 0}, {y, 0}, {xx, 1}, {w, 2}, {yy, 1}};
  EXPECT_EQ(rows[0].terms, want);
  EXPECT_EQ(rows[0].lo, 0);
}

TEST_F(CvxQuad, OnlyDefiniteBlocksOfTheRightSideGetRows) {
  struct Case {
    // wcoef is the product's coefficient and scoef that of both squares. The three cases have
    // eigenvalues {-1.5, -0.5}, {-1, 3} and {0.5, 1.5}.
    double wcoef, scoef, lo, up;
    std::size_t rows;
    double side;   // the bound the row states
  };
  // Concave on a lower-bounded row: an upper bound; indefinite, or convex on a lower-bounded
  // row: no row.
  const Case cases[] = {{1, -1, -3, kInf, 1, 0}, {4, 1, -kInf, 3, 0, 0}, {1, 1, -3, kInf, 0, 0}};
  for (const Case& c : cases) {
    relaxtest::resetCvxRecords();
    Model m;
    const int x = m.var(-5, 5), y = m.var(-5, 5);
    const int xx = m.mono(x, 2), w = m.bil(x, y), yy = m.mono(y, 2);
    addRow(m, {{xx, c.scoef}, {w, c.wcoef}, {yy, c.scoef}}, c.lo, c.up);
    m.assemble();
    // Without static rows the routine is not called at all, and the empty list stands for its
    // result.
    const std::vector<StaticRow> rows = m.out[4] > 0 ? staticRows(m) : std::vector<StaticRow>{};
    ASSERT_EQ(rows.size(), c.rows) << c.wcoef << " " << c.scoef;
    if (c.rows == 1) {
      // A concave form is at most 0, so only the upper side is stated.
      EXPECT_EQ(rows[0].lo, -1e51);
      EXPECT_EQ(rows[0].up, c.side);
    }
  }
}

TEST_F(CvxQuad, NoStaticRowWhenSwitchedOff) {
  Model m;
  const int x = m.var(-5, 5), y = m.var(-5, 5);
  const int xx = m.mono(x, 2), w = m.bil(x, y), yy = m.mono(y, 2);
  addRow(m, {{xx, 1}, {w, 1}, {yy, 1}}, -kInf, 5);
  const std::string options = ::testing::TempDir() + "quad_options_cvxstatq";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // assemble needs it; the file may be removed only afterwards.
  std::ofstream(options) << "cvxstatq         0\n";
  zanspace.optionsfile.assign(options);
  m.assemble();
  std::remove(options.c_str());
  // The block is still found and counted as definite; the option takes away only its row and the
  // space announced for it.
  EXPECT_EQ(cvx.nstatq, 1);
  EXPECT_EQ(m.out[4], 0);
  EXPECT_EQ(m.out[5], 0);
}

// Static rows of random definite blocks hold at random points where every auxiliary equals
// its product.
TEST_F(CvxQuad, StaticRowsHoldAtRandomPoints) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> coef(-2, 2), pt(-6, 6);
  int checked = 0;
  for (int trial = 0; trial < 60; ++trial) {
    relaxtest::resetCvxRecords();
    Model m;
    const int nv = 2 + trial % 3;
    std::vector<int> v;
    for (int i = 0; i < nv; ++i) v.push_back(m.var(-6, 6));
    std::vector<std::pair<int, double>> terms;
    // Even trials build a convex form on a row bounded above by 50, odd ones a concave form on a
    // row bounded below by -50.
    const double sign = trial % 2 == 0 ? 1 : -1;
    for (int i = 0; i + 1 < nv; ++i) terms.emplace_back(m.bil(v[sz(i)], v[sz(i + 1)]), coef(gen));
    // Squares of size 1.5 or more outweigh one product, whose half is at most 1, but not always
    // two. Blocks of two variables are therefore definite, while larger ones may turn out
    // indefinite and give no row.
    for (int i = 0; i < nv; ++i) terms.emplace_back(m.mono(v[sz(i)], 2), sign * (1.5 + std::fabs(coef(gen))));
    for (int i = 0; i < nv; ++i) terms.emplace_back(v[sz(i)], coef(gen) * 3);
    addRow(m, terms, sign > 0 ? -kInf : -50, sign > 0 ? 50 : kInf);
    m.assemble();
    if (m.out[4] == 0) continue;
    const std::vector<StaticRow> rows = staticRows(m);
    for (int p = 0; p < 20; ++p) {
      std::vector<double> x(sz(m.n));
      for (double& c : x) c = pt(gen);
      m.evaluate(x);
      for (const StaticRow& r : rows) {
        const double val = rowValue(r, x), tol = 1e-8 * (1 + std::fabs(val));
        EXPECT_GE(val, r.lo - tol);
        EXPECT_LE(val, r.up + tol);
        ++checked;
      }
    }
  }
  // Guards against a test that passes because nearly every trial was skipped. The 20 trials with
  // two variables give 400 checks at one row each, so larger blocks must contribute as well.
  EXPECT_GT(checked, 500);
}

// ---- Range-reduction rows ------------------------------------------------------------------

struct RangeRow {
  // One coefficient per block variable, in the order of q.vars; the column numbers are not kept,
  // so callers match them through the block.
  std::vector<double> coef;
  double lo, up;
};

// One call of the range rows over the model's form at the box [lo, up].
std::vector<RangeRow> rangeRows(const Model& m, const std::vector<double>& lo,
                                const std::vector<double>& up, double objup = 1e51,
                                bool objset = false) {
  // A copy, so the changed objective sides stay out of the model. The call itself does change
  // global state: rows that do not depend on the box are not produced again by a second call.
  relaxtest::Form f = formOf(m);
  // The objective is the last row; objset gives it the sides [-infinity, objup], and the default
  // objup of 1e51 stands for no target.
  if (objset) f.lr.back() = -zanspace.infinity, f.ur.back() = objup;
  const Array1<double> a = relaxtest::reals(f.a), lr = relaxtest::reals(f.lr),
                       ur = relaxtest::reals(f.ur), xl = relaxtest::reals(lo),
                       xu = relaxtest::reals(up);
  const Array1<int> ia = relaxtest::ints(f.ia), ja = relaxtest::ints(f.ja),
                    nl = relaxtest::ints(m.nlinvar);
  const int ncol = static_cast<int>(m.xl.size());
  zancvxqdrd_(m.n, ncol, a, ia, ja, f.mlin, lr, ur, xl, xu, nl, zanspace.infinity);
  std::vector<RangeRow> out;
  const ZanSpace& z = zanspace;
  // The rows come back in the global zanspace as sparse rows with 1-based starts in iquad, so they
  // are copied out before another call can replace them.
  for (int r = 1; r <= z.mquad; ++r) {
    RangeRow row{{}, z.lrquad(r), z.urquad(r)};
    for (int e = z.iquad(r); e < z.iquad(r + 1); ++e) row.coef.push_back(z.aquad(e));
    out.push_back(row);
  }
  return out;
}

// |coefficient . (1, s)| for a row over two variables, as a direction up to its sign.
double along(const RangeRow& r, double s) { return std::fabs(r.coef[0] + s * r.coef[1]); }

TEST_F(CvxQuad, EllipsoidOfARowWithoutLinearPart) {
  Model m;
  const int x = m.var(-5, 5), y = m.var(-5, 5);
  const int xx = m.mono(x, 2), w = m.bil(x, y), yy = m.mono(y, 2);
  // Along a unit eigenvector with eigenvalue e the row x'Qx <= 3 allows at most sqrt(3 / e):
  // sqrt(3 / 0.5) = sqrt(6) and sqrt(3 / 1.5) = sqrt(2).
  addRow(m, {{xx, 1}, {w, 1}, {yy, 1}}, -kInf, 3);
  m.assemble();
  const std::vector<RangeRow> rows = rangeRows(m, m.xl, m.xu);
  ASSERT_EQ(rows.size(), 2u);
  // Eigenvalue 0.5 along (1, -1)/sqrt(2), 1.5 along (1, 1)/sqrt(2).
  EXPECT_NEAR(along(rows[0], -1), std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(rows[0].up, std::sqrt(6.0), 1e-9);
  EXPECT_NEAR(rows[0].lo, -std::sqrt(6.0), 1e-9);
  EXPECT_NEAR(along(rows[1], 1), std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(rows[1].up, std::sqrt(2.0), 1e-9);
  // All the row's entries belong to the block, so the box has no influence and nothing is left to
  // redo at another node.
  EXPECT_EQ(block(1).rrdirty, 0);
  EXPECT_EQ(zancvxstruct::redo, 0);
  EXPECT_TRUE(rangeRows(m, m.xl, m.xu).empty());   // made once
}

TEST_F(CvxQuad, LinearPartIsAbsorbedIntoTheCentre) {
  Model m;
  const int x = m.var(-5, 5), y = m.var(-5, 5);
  const int xx = m.mono(x, 2), w = m.bil(x, y), yy = m.mono(y, 2);
  // The gradient vanishes at (1, 1), where the left side is -3. Around that centre the row reads
  // x'Qx <= 3, the value expected in qconst.
  addRow(m, {{x, -3}, {y, -3}, {xx, 1}, {w, 1}, {yy, 1}}, -kInf, 0);
  m.assemble();
  const std::vector<RangeRow> rows = rangeRows(m, m.xl, m.xu);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(block(1).hasshift, 1);
  EXPECT_NEAR(block(1).qconst, 3, 1e-9);
  // The row of eigenvalue 1.5: (x + y)/sqrt(2) within a range that gives x + y in [0, 4].
  const RangeRow& r = rows[1];
  // An eigenvector's sign is arbitrary, so s is 1 or -1. Dividing by it turns the row back to x +
  // y, and min and max are needed because a negative s swaps the sides.
  const double s = r.coef[0] * std::sqrt(2.0);
  EXPECT_NEAR(std::fabs(s), 1, 1e-9);
  EXPECT_NEAR(std::min(r.lo * std::sqrt(2.0) / s, r.up * std::sqrt(2.0) / s), 0, 1e-9);
  EXPECT_NEAR(std::max(r.lo * std::sqrt(2.0) / s, r.up * std::sqrt(2.0) / s), 4, 1e-9);
  // The other eigenvector, (1, -1)/sqrt(2), is orthogonal to the centre (1, 1), so only the width
  // 2 * sqrt(3 / 0.5) is compared.
  EXPECT_NEAR(rows[0].up - rows[0].lo, 2 * std::sqrt(6.0), 1e-9);
}

TEST_F(CvxQuad, OtherEntriesMakeTheRowsDependOnTheNode) {
  Model m;
  const int x = m.var(-5, 5), y = m.var(-5, 5), z = m.var(-kInf, 5);
  const int xx = m.mono(x, 2), w = m.bil(x, y), yy = m.mono(y, 2);
  addRow(m, {{z, 1}, {xx, 1}, {w, 1}, {yy, 1}}, -kInf, 3);
  m.assemble();
  std::vector<double> lo = m.xl, up = m.xu;
  // The block's radius uses the least value of z over the box. With z >= 0 that leaves x'Qx <= 3,
  // as if z were absent.
  lo[sz(z - 1)] = 0;
  const std::vector<RangeRow> rows = rangeRows(m, lo, up);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NEAR(rows[0].up, std::sqrt(6.0), 1e-9);
  // Stays 1 because the rows follow the bounds of z; a later call with another box builds them
  // again.
  EXPECT_EQ(block(1).rrdirty, 1);
  lo[sz(z - 1)] = -1;   // rest's least value -1: the radius grows to sqrt(4)
  const std::vector<RangeRow> again = rangeRows(m, lo, up);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_NEAR(again[0].up, std::sqrt(8.0), 1e-9);
  // Without a finite lower bound on z nothing limits the quadratic part, so no rows can be made.
  lo[sz(z - 1)] = -kInf;
  EXPECT_TRUE(rangeRows(m, lo, up).empty());
}

TEST_F(CvxQuad, RowDefiningAnAuxiliaryCountsItsConstant) {
  // v = x^2 + y^2 - 5 as the row x^2 + y^2 - v = 5 with v <= 4: x^2 + y^2 <= 9.
  Model m;
  const int x = m.var(-5, 5), y = m.var(-5, 5);
  const int xx = m.mono(x, 2), yy = m.mono(y, 2), w = m.bil(x, y);
  const int v = m.lin({{xx, 1}, {yy, 1}, {w, 0.5}}, 5);
  // The form equals v + 5, so this upper bound gives the limit 9. Both bounds are set before
  // assemble.
  m.xu[sz(v - 1)] = 4;
  m.xl[sz(v - 1)] = -5;
  m.use({v});
  m.assemble();
  ASSERT_EQ(cvx.nquad, 1);
  const std::vector<RangeRow> rows = rangeRows(m, m.xl, m.xu);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(block(1).defaux, 1);
  // x^2 + 0.5xy + y^2 <= 9: eigenvalues 0.75 and 1.25.
  EXPECT_NEAR(rows[0].up, 3 / std::sqrt(0.75), 1e-9);
  EXPECT_NEAR(rows[1].up, 3 / std::sqrt(1.25), 1e-9);
}

TEST_F(CvxQuad, ObjectiveBlockWaitsForATarget) {
  Model m;
  const int x = m.var(-5, 5), y = m.var(-5, 5);
  const int xx = m.mono(x, 2), w = m.bil(x, y), yy = m.mono(y, 2);
  m.objective = {{xx, 1}, {w, 1}, {yy, 1}};
  m.assemble();
  EXPECT_TRUE(rangeRows(m, m.xl, m.xu).empty());   // sides [0, 0] of the build
  // With the target 3 the row of eigenvalue 1.5 has radius sqrt(3 / 1.5). The rows appear although
  // an earlier call gave none, and the last call, without a target, gives none again.
  const std::vector<RangeRow> rows = rangeRows(m, m.xl, m.xu, 3, true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NEAR(rows[1].up, std::sqrt(2.0), 1e-9);
  EXPECT_TRUE(rangeRows(m, m.xl, m.xu, 1e51, true).empty());
}

// Range rows of random definite rows hold at random points of the box that satisfy the row.
TEST_F(CvxQuad, RangeRowsHoldAtFeasiblePoints) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> coef(-1, 1), unit(0, 1);
  int checked = 0;
  for (int trial = 0; trial < 60; ++trial) {
    relaxtest::resetCvxRecords();
    // Besides the block records, the range-row state has to start afresh in every trial.
    zancvxreset_();
    Model m;
    const int nv = 2 + trial % 3;
    std::vector<int> v;
    for (int i = 0; i < nv; ++i) v.push_back(m.var(-3, 3));
    // z lies outside the block, so the rows depend on its bounds as well as on the row's side.
    const int z = m.var(-2, 2);
    const double sign = trial % 2 == 0 ? 1 : -1;
    std::vector<std::pair<int, double>> terms = {{z, coef(gen)}};
    for (int i = 0; i + 1 < nv; ++i) terms.emplace_back(m.bil(v[sz(i)], v[sz(i + 1)]), coef(gen));
    // Each diagonal entry has size 1 or more, and a variable has at most two off-diagonal halves,
    // each no larger than 0.5, so the form is definite for either sign.
    for (int i = 0; i < nv; ++i) terms.emplace_back(m.mono(v[sz(i)], 2), sign * (1 + unit(gen)));
    for (int i = 0; i < nv; ++i) terms.emplace_back(v[sz(i)], 2 * coef(gen));
    // Between 2 and 8 for the convex rows and between -8 and -2 for the concave ones, so the
    // origin satisfies the row in both cases.
    const double side = sign * (2 + 6 * unit(gen));
    addRow(m, terms, sign > 0 ? -kInf : side, sign > 0 ? side : kInf);
    m.assemble();
    if (cvx.nstatq == 0) continue;
    // A random box inside the original one.
    std::vector<double> lo = m.xl, up = m.xu;
    for (int j = 0; j < m.n; ++j) {
      const double a = -3 + 6 * unit(gen), b = -3 + 6 * unit(gen);
      lo[sz(j)] = std::min(a, b), up[sz(j)] = std::max(a, b);
    }
    const std::vector<RangeRow> rows = rangeRows(m, lo, up);
    const relaxtest::Form f = formOf(m);
    for (int p = 0; p < 200; ++p) {
      std::vector<double> x(sz(m.n));
      for (int j = 0; j < m.n; ++j) x[sz(j)] = lo[sz(j)] + (up[sz(j)] - lo[sz(j)]) * unit(gen);
      m.evaluate(x);
      const double act = relaxtest::activity(f, 1, x);
      // Range rows promise nothing at points that violate the row, so those are passed over.
      if (sign > 0 ? act > side : act < side) continue;
      for (const RangeRow& r : rows) {
        double s = 0;
        // Row coefficients follow the block's own variable order, so each column is looked up
        // through vars.
        for (int i = 1; i <= block(1).nvars; ++i) s += r.coef[sz(i - 1)] * x[sz(block(1).vars(i) - 1)];
        EXPECT_GE(s, r.lo - 1e-9);
        EXPECT_LE(s, r.up + 1e-9);
        ++checked;
      }
    }
  }
  // Small random boxes may hold few feasible points; this makes sure that the bounds were really
  // tried.
  EXPECT_GT(checked, 100);
}

// ---- Eigen-data zeroed near a singular form on large boxes ---------------------------------

// Blocks c*(u'x)^2 + mu*(w'x)^2 with w orthogonal to u and |mu| below the zeroing threshold:
// a slightly indefinite form is stored as a convex one with a zero eigenvalue. On a box of
// size 1e3..1e5 the dropped mu*(w'x)^2 reaches mu times the squared box radius, far above
// rounding; the static row and the range rows must still hold at the box's feasible points.
struct NearSingular {
  // c and mu are the two eigenvalues, box the half-width of both variables' range, and angle the
  // direction of u in radians.
  double c, mu, box, angle;
};

class CvxQuadNearSingular : public CvxQuad,
                            public ::testing::WithParamInterface<NearSingular> {
 protected:
  // The block's row x'Qx <= side over x, y in [-box, box].
  void build(Model& m, double side, int& x, int& y) {
    const NearSingular& p = GetParam();
    x = m.var(-p.box, p.box), y = m.var(-p.box, p.box);
    // u = (u1, u2) and w = (u2, -u1), both of unit length, so Q = c*uu' + mu*ww' has exactly the
    // eigenvalues c and mu.
    const double u1 = std::cos(p.angle), u2 = std::sin(p.angle);
    const double q11 = p.c * u1 * u1 + p.mu * u2 * u2, q22 = p.c * u2 * u2 + p.mu * u1 * u1;
    const double q12 = (p.c - p.mu) * u1 * u2;
    // The product's coefficient is 2 * q12 because it covers both off-diagonal places.
    addRow(m, {{m.mono(x, 2), q11}, {m.bil(x, y), 2 * q12}, {m.mono(y, 2), q22}}, -kInf, side);
    m.assemble();
  }
  // Points of the box along w, moved a little along u: the ones the dropped part matters at.
  std::vector<std::vector<double>> points(const Model& m, int x, int y) {
    const NearSingular& p = GetParam();
    const double u1 = std::cos(p.angle), u2 = std::sin(p.angle);
    // The farthest step along w that stays in the box. At 45 degrees it is sqrt(2) * box, which
    // reaches a corner.
    const double scale = p.box / std::max(std::fabs(u1), std::fabs(u2));
    std::vector<std::vector<double>> out;
    for (double t : {-1.0, -0.5, 1.0})
      for (double s : {-0.9, -0.3, 0.0, 0.3, 0.9}) {
        // along u by s times the reach of the dropped part, sqrt(|mu|) times the box
        const double e = s * std::sqrt(std::fabs(p.mu)) * scale / std::sqrt(p.c);
        std::vector<double> pt(sz(m.n), 0.0);
        // At the ends of w the shift along u may leave the box, hence the clamp.
        pt[sz(x - 1)] = std::clamp(t * scale * u2 + e * u1, -p.box, p.box);
        pt[sz(y - 1)] = std::clamp(-t * scale * u1 + e * u2, -p.box, p.box);
        out.push_back(pt);
      }
    return out;
  }
};

TEST_P(CvxQuadNearSingular, StaticRowHoldsOnTheBox) {
  Model m;
  int x = 0, y = 0;
  // The side only has to make this an upper-bounded row; the static row does not use its value.
  build(m, 1e9, x, y);
  // The block must count as definite even when mu is slightly negative; otherwise the test would
  // have no row to check.
  ASSERT_EQ(cvx.nstatq, 1);
  const std::vector<StaticRow> rows = staticRows(m);
  ASSERT_EQ(rows.size(), 1u);
  for (std::vector<double> pt : points(m, x, y)) {
    m.evaluate(pt);
    // The terms nearly cancel, so the tolerance follows their summed sizes. For c = 1, mu =
    // -9e-11, box 1e5 at 45 degrees the sizes add up to about 2e10 and allow 0.02, while the
    // dropped part reaches 1.8.
    double size = 0;
    for (const auto& [col, a] : rows[0].terms) size += std::fabs(a * pt[sz(col - 1)]);
    EXPECT_GE(rowValue(rows[0], pt), rows[0].lo - 1e-12 * size)
        << "point " << pt[sz(x - 1)] << ", " << pt[sz(y - 1)];
  }
}

TEST_P(CvxQuadNearSingular, RangeRowsKeepTheFeasiblePoints) {
  Model m;
  int x = 0, y = 0;
  // For negative mu the side is 0, which the points near the ends of w still satisfy. For positive
  // mu the form is at most about 1.81 * mu * scale^2, with scale^2 <= 2 * box^2, so 4 * mu * box^2
  // leaves room for the points.
  const double side = std::max(0.0, 4 * GetParam().mu * GetParam().box * GetParam().box);
  build(m, side, x, y);
  ASSERT_EQ(cvx.nstatq, 1);
  const std::vector<RangeRow> rows = rangeRows(m, m.xl, m.xu);
  const relaxtest::Form f = formOf(m);
  int feasible = 0;
  for (std::vector<double> pt : points(m, x, y)) {
    m.evaluate(pt);
    // For negative mu the points with t = -0.5 and s = 0.9 or -0.9 drop out here, as 0.81 exceeds
    // 0.25.
    if (relaxtest::activity(f, 1, pt) > side) continue;
    ++feasible;
    for (const RangeRow& r : rows) {
      const double s = r.coef[0] * pt[sz(x - 1)] + r.coef[1] * pt[sz(y - 1)];
      // The coefficients form a unit vector and the coordinates reach the box size, so rounding in
      // s grows with the box.
      const double tol = 1e-12 * GetParam().box;
      EXPECT_GE(s, r.lo - tol) << "point " << pt[sz(x - 1)] << ", " << pt[sz(y - 1)];
      EXPECT_LE(s, r.up + tol) << "point " << pt[sz(x - 1)] << ", " << pt[sz(y - 1)];
    }
  }
  // Fails if every point was passed over, since the bounds would then not have been tested.
  EXPECT_GT(feasible, 0);
}

// Negative mu: slightly indefinite; positive mu: nearly singular (the zeroing is then safe).
const NearSingular kNearSingular[] = {
    {1, -9e-11, 1e5, 0.7854}, {1, -4e-11, 1e4, 0.3},   {1e3, -9e-11, 1e5, 1.1},
    {1e3, -5e-11, 1e3, 0.7854}, {10, -2e-11, 1e5, 2.0}, {1, 5e-11, 1e5, 0.7854},
    {1e3, 8e-11, 1e4, 0.5}};
INSTANTIATE_TEST_SUITE_P(Blocks, CvxQuadNearSingular, ::testing::ValuesIn(kNearSingular));

}  // namespace
