// Outer-approximation cuts of a convex row: every cut keeps the row's feasible points, the
// cut round keeps only a cut the point violates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fe_harness.h"
#include "frontend/zancallbacks.h"
#include "frontend/zanconvexeq.h"
#include "frontend/zanjacobian.h"
#include "frontend/zanoptions.h"
#include "frontend/zanpipeline.h"

namespace {

class ConvexRowCuts : public ::testing::Test {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    auto r = fetest::run_model(
        "OPTIONS { prlevel: 0; }\nVARIABLES x, y;\n"
        "LOWER_BOUNDS { x: -3; y: -3; }\nUPPER_BOUNDS { x: 3; y: 3; }\n"
        "CONVEX_EQUATIONS e;\ne: x^2 + y^2 + 1 <= 5;\nOBJ: minimize x + y;\n");
    ASSERT_EQ(r.status, 0) << r.err;
    row = mapmto[0];
    rows = {lrorig.data(), urorig.data(), rowconstants.data(), mapm.data()};
  }
  /// g . p of buffer row r at a point p of the original columns.
  double activity(int r, const std::vector<double>& p) const {
    double s = 0.0;
    for (int t = starts[static_cast<size_t>(r)] - 1; t < starts[static_cast<size_t>(r + 1)] - 1; ++t)
      s += values[static_cast<size_t>(t)] * p[static_cast<size_t>(cols[static_cast<size_t>(t)] - 1)];
    return s;
  }
  int row = 0;
  zanconveqrows rows{};
  std::vector<double> values = std::vector<double>(200), lo = std::vector<double>(50),
                      up = std::vector<double>(50);
  std::vector<int> starts = std::vector<int>(51), cols = std::vector<int>(200);
  int nrows = 0, nnz = 0;
  zanconveqbuffer buffer{values.data(), starts.data(), cols.data(), nrows, nnz, lo.data(),
                         up.data()};
};

TEST_F(ConvexRowCuts, InitialCutsKeepEveryFeasiblePoint) {
  std::vector<double> x(2, 0.0);
  const double xlo[] = {-3, -3}, xup[] = {3, 3};
  zanconveqsubgradientsinit_(1, &row, buffer, x.data(), xlo, xup, mapn.data(), rows);
  EXPECT_EQ(nrows, noutpervar * 2);
  const std::vector<std::vector<double>> feasible = {{0, 0}, {1, 1}, {2, 0}, {0, -2}, {-1.4, 1.4}};
  for (int r = 0; r < nrows; ++r) {
    EXPECT_LE(lo[static_cast<size_t>(r)], -1e50);   // one-sided: only the upper side binds
    for (const auto& p : feasible) EXPECT_LE(activity(r, p), up[static_cast<size_t>(r)] + 1e-9);
  }
}

TEST_F(ConvexRowCuts, CutRoundKeepsOnlyAViolatedCut) {
  const std::vector<double> inside = {1.0, 1.0}, outside = {2.0, 2.0};
  zanconveqsubgradients_(1e-6, 1, &row, buffer, inside.data(), inside.data(), rows);
  EXPECT_EQ(nrows, 0);
  zanconveqsubgradients_(1e-6, 1, &row, buffer, outside.data(), outside.data(), rows);
  ASSERT_EQ(nrows, 1);
  // Tangent at (2, 2): 4x + 4y <= 4 + 8 = 12 (side 4 less the constant 1 and g(x0) - g.x0).
  EXPECT_NEAR(activity(0, {1.0, 1.0}), 8.0, 1e-12);
  EXPECT_NEAR(up[0], 12.0, 1e-12);
  EXPECT_GT(activity(0, outside), up[0]);
  EXPECT_LE(activity(0, {0.0, 2.0}), up[0]);   // a point of the row stays feasible
}

// A gradient entry too large in either sign makes the linearisation fail: no cut may carry a
// coefficient of -1e35 (or an infinite one) into the relaxation.
struct SteepRow {
  const char* name;
  const char* row;
  double x;         // the point's x, where the row's slope in x has the size of `slope`
  double slope;
};

class SteepConvexRow : public ::testing::TestWithParam<SteepRow> {};

TEST_P(SteepConvexRow, FailsTheLinearisationAndFilesNoCut) {
  const SteepRow& c = GetParam();
  fetest::enter_scratch_directory();
  std::string model =
      "OPTIONS { prlevel: 0; }\nVARIABLES x, y;\n"
      "LOWER_BOUNDS { x: 1e-300; y: 0; }\nUPPER_BOUNDS { x: 100; y: 10; }\n"
      "CONVEX_EQUATIONS e;\ne: ";
  model += c.row;
  model += " <= 1000;\nOBJ: minimize y;\n";
  const fetest::RunResult r = fetest::run_model(model);
  ASSERT_EQ(r.status, 0) << r.err;
  int row = mapmto[0];
  // The point in solver order: solver column j is original column mapn[j - 1].
  const double original[] = {c.x, 0.0};
  std::vector<double> x(2);
  for (int j = 1; j <= 2; ++j) x[static_cast<size_t>(j - 1)] = original[mapn[static_cast<size_t>(j - 1)] - 1];
  int mode = 1;
  double value = 0.0;
  std::vector<double> g(2, 0.0);
  zanconslinearestimate_(mode, x.data(), value, g.data(), row);
  EXPECT_EQ(mode, -1) << c.name << ": the slope " << c.slope << " passed";

  zanconveqrows rows{lrorig.data(), urorig.data(), rowconstants.data(), mapm.data()};
  std::vector<double> values(20), lo(5), up(5);
  std::vector<int> starts(6), cols(20);
  int nrows = 0, nnz = 0;
  zanconveqbuffer buffer{values.data(), starts.data(), cols.data(), nrows, nnz, lo.data(),
                         up.data()};
  zanconveqsubgradients_(1e-6, 1, &row, buffer, x.data(), x.data(), rows);
  EXPECT_EQ(nrows, 0) << c.name;
}

const SteepRow kSteepRows[] = {
    {"positive", "exp(x) + y", 75.0, 3.7e32},
    {"negative", "-log(x) + y", 1e-35, -1e35},
    {"negative_infinite", "-(x^0.5) + y", 0.0, -INFINITY},
};

INSTANTIATE_TEST_SUITE_P(BothSigns, SteepConvexRow, ::testing::ValuesIn(kSteepRows),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
