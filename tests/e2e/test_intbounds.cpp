// Integer variables whose bounds are not integral: random models without rows (where the
// extreme-point fixing of the range reduction applies) and with one linear row, each solved
// by the real binary and compared with the optimum found by enumerating the integer points
// inside the bounds. A bound of 0.5 on an integer variable means 1, and 2.5 means 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

using e2e::reportedValue;

constexpr char kNormal[] = "*** Normal completion ***";
constexpr char kInfeasible[] = "*** Problem is infeasible ***";

// A model over integer x1, x2 and continuous y: bounds, an objective and an optional row
// x1 + x2 <= rowcap.
struct Model {
  double lo[3], up[3];
  int objective;   // 0 c.x, 1 x1*y, 2 -x1*x1 + c2*x2, 3 x1*x2 + c3*y
  double c[3];
  bool maximize;
  bool row;
  int rowcap;
};

std::string number(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

std::string objectiveText(const Model& m) {
  const std::string c0 = number(m.c[0]), c1 = number(m.c[1]), c2 = number(m.c[2]);
  switch (m.objective) {
    case 0: return c0 + "*x1 + " + c1 + "*x2 + " + c2 + "*y";
    case 1: return "x1*y + " + c1 + "*x2";
    case 2: return "-x1*x1 + " + c1 + "*x2";
    default: return "x1*x2 + " + c2 + "*y";
  }
}

double objectiveValue(const Model& m, double x1, double x2, double y) {
  switch (m.objective) {
    case 0: return m.c[0] * x1 + m.c[1] * x2 + m.c[2] * y;
    case 1: return x1 * y + m.c[1] * x2;
    case 2: return -x1 * x1 + m.c[1] * x2;
    default: return x1 * x2 + m.c[2] * y;
  }
}

std::string modelText(const Model& m) {
  std::ostringstream s;
  s << "OPTIONS { summary: 0; }\nINTEGER_VARIABLES x1, x2;\nVARIABLES y;\n";
  s << "LOWER_BOUNDS { x1: " << number(m.lo[0]) << "; x2: " << number(m.lo[1])
    << "; y: " << number(m.lo[2]) << "; }\n";
  s << "UPPER_BOUNDS { x1: " << number(m.up[0]) << "; x2: " << number(m.up[1])
    << "; y: " << number(m.up[2]) << "; }\n";
  if (m.row) s << "EQUATIONS e;\ne: x1 + x2 <= " << m.rowcap << ";\n";
  s << "OBJ: " << (m.maximize ? "maximize " : "minimize ") << objectiveText(m) << ";\n";
  return s.str();
}

// The optimum in the user's sense by enumeration; NaN when no integer point fits. Every
// objective is linear in y, so y's optimum is at one end of its range.
double enumerated(const Model& m) {
  double best = std::numeric_limits<double>::quiet_NaN();
  for (double x1 = std::ceil(m.lo[0]); x1 <= std::floor(m.up[0]); x1 += 1)
    for (double x2 = std::ceil(m.lo[1]); x2 <= std::floor(m.up[1]); x2 += 1) {
      if (m.row && x1 + x2 > m.rowcap) continue;
      for (double y : {m.lo[2], m.up[2]}) {
        const double f = objectiveValue(m, x1, x2, y);
        if (std::isnan(best) || (m.maximize ? f > best : f < best)) best = f;
      }
    }
  return best;
}

// A bound a quarter, half or three quarters off an integer, or on one.
double fractionalBound(std::mt19937& g, int base) {
  static const double kOffsets[] = {0.0, 0.25, 0.5, 0.75, 0.3};
  return base + kOffsets[std::uniform_int_distribution<int>(0, 4)(g)];
}

Model randomModel(std::mt19937& g, bool withRow) {
  std::uniform_int_distribution<int> base(-3, 2), width(0, 3), objective(0, 3), coin(0, 1),
      coef(-3, 3), cap(-2, 3);
  Model m{};
  for (int j = 0; j < 2; ++j) {
    const int b = base(g);
    m.lo[j] = fractionalBound(g, b);
    m.up[j] = fractionalBound(g, b + width(g));
    if (m.up[j] < m.lo[j]) std::swap(m.lo[j], m.up[j]);
  }
  m.lo[2] = -1.5 + coin(g), m.up[2] = 2.5 - coin(g);
  m.objective = objective(g);
  for (double& c : m.c) c = coef(g);
  m.maximize = coin(g) == 1;
  m.row = withRow;
  m.rowcap = cap(g);
  return m;
}

class FractionalIntegerBounds : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-intbounds-"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(FractionalIntegerBounds, RunReachesTheEnumeratedOptimum) {
  const bool withRow = GetParam();
  std::mt19937 g(withRow ? 5150u : 2718u);
  for (int k = 0; k < 16; ++k) {
    const Model m = randomModel(g, withRow);
    const std::string text = modelText(m);
    std::ofstream(dir_ / "frac.zan", std::ios::binary) << text;
    const e2e::Outcome r = e2e::run_binary(dir_, {"frac"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(kNormal), std::string::npos) << text << r.out;
    const double want = enumerated(m);
    if (std::isnan(want)) {
      EXPECT_NE(r.out.find(kInfeasible), std::string::npos) << text << r.out;
      continue;
    }
    double got = 0;
    ASSERT_TRUE(reportedValue(dir_, got)) << text << r.out;
    EXPECT_NEAR(got, want, 1e-6) << text << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, FractionalIntegerBounds, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "one_row" : "no_rows"; });

}  // namespace
