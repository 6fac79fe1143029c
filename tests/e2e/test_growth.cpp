// Growth with the model: the relaxation of a dense nonconvex QP reserves no row per triangle
// of its products (they grow with the cube of its variables and are enumerated at each cut
// round), only the triplet cuts one round may add; and a large LP's time file reports the
// run time of the footer, clean-up solve included.
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

/// The declaration of x1..xn and their bounds [lo, up].
std::string boxedVariables(int n, int lo, int up) {
  std::string m = "VARIABLES ";
  for (int i = 1; i <= n; ++i) m += (i > 1 ? ", x" : "x") + std::to_string(i);
  m += ";\nLOWER_BOUNDS {";
  for (int i = 1; i <= n; ++i) m += " x" + std::to_string(i) + ": " + std::to_string(lo) + ";";
  m += " }\nUPPER_BOUNDS {";
  for (int i = 1; i <= n; ++i) m += " x" + std::to_string(i) + ": " + std::to_string(up) + ";";
  return m + " }\n";
}

/// All products x_i*x_j (i <= j) of n variables on [-1, 1] in the objective.
std::string denseQp(int n, double maxtime) {
  std::mt19937 gen(1);
  std::string m = "OPTIONS { maxtime: " + std::to_string(maxtime) + "; }\n" +
                  boxedVariables(n, -1, 1) + "OBJ: minimize";
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) {
      const int c = static_cast<int>(gen() % 19) - 9;
      m += " " + std::string(c < 0 ? "-" : "+") + std::to_string(c == 0 ? 1 : std::abs(c)) +
           "*x" + std::to_string(i) + "*x" + std::to_string(j);
    }
  return m + ";\n";
}

/// An LP of 2m columns in [0, 10] and m covering rows of five entries each.
std::string coveringLp(int m) {
  std::mt19937 gen(5);
  const int n = 2 * m;
  std::string s = "OPTIONS { maxtime: 60; }\n" + boxedVariables(n, 0, 10) + "EQUATIONS ";
  for (int k = 1; k <= m; ++k) s += (k > 1 ? ", e" : "e") + std::to_string(k);
  s += ";\n";
  for (int k = 1; k <= m; ++k) {
    s += "e" + std::to_string(k) + ":";
    for (int e = 0; e < 5; ++e)
      s += std::string(e > 0 ? " +" : " ") + std::to_string(1 + gen() % 9) + "*x" +
           std::to_string(1 + gen() % static_cast<unsigned>(n));
    s += " >= " + std::to_string(1 + gen() % 20) + ";\n";
  }
  s += "OBJ: minimize";
  for (int i = 1; i <= n; ++i)
    s += std::string(i > 1 ? " +" : " ") + std::to_string(1 + gen() % 9) + "*x" +
         std::to_string(i);
  return s + ";\n";
}

class Growth : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-e2e-growth-"); }
  void TearDown() override { fs::remove_all(dir_); }
  e2e::Outcome run(const std::string& model) {
    std::ofstream(dir_ / "m.zan", std::ios::binary) << model;
    return e2e::run_binary(dir_, {"m.zan"});
  }
  std::vector<std::string> timeRecord() const {
    return e2e::words_of(e2e::slurp(dir_ / "tim.lst"));
  }
  fs::path dir_;
};

// Rows of the relaxation (field 4 of the time file) against its columns (field 5: the
// variables and one per product) and its triangles: about ten rows per column and the tenth
// of the triangles that one cut round may add. One row was reserved for every triangle once
// (48,964 rows at 60 variables, 339,189 at 120; now 18,166 and 86,433).
TEST_F(Growth, DenseQuadraticRelaxationReservesNoRowPerTriangle) {
  for (const int n : {60, 120}) {
    const e2e::Outcome r = run(denseQp(n, 1));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto t = timeRecord();
    ASSERT_GE(t.size(), 15u) << n;
    const long rows = std::stol(t[3]), cols = std::stol(t[4]);
    const long triangles = static_cast<long>(n) * (n - 1) * (n - 2) / 6;
    EXPECT_EQ(cols, n + n * (n + 1) / 2) << n;
    EXPECT_LE(rows, 10 * cols + triangles / 10) << n;
    EXPECT_GT(rows, 4 * cols) << n;   // the products' own rows are still there
  }
}

// The footer's CPU time and the time file's are taken after the clean-up solve, which on
// an LP solved in preprocessing is a new solve of the whole LP: both report the same run.
TEST_F(Growth, LargeLpTimeFileAgreesWithTheFooter) {
  const e2e::Outcome r = run(coveringLp(6000));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(r.out.find("Problem solved during preprocessing"), std::string::npos) << r.out;
  ASSERT_NE(r.out.find("Cleaning up"), std::string::npos) << r.out;
  double footer = -1;
  for (const std::string& l : e2e::lines_of(r.out)) {
    if (l.find("Total CPU time used:") == std::string::npos) continue;
    footer = std::stod(l.substr(l.rfind(' ') + 1));
  }
  ASSERT_GE(footer, 0) << r.out;
  const auto t = timeRecord();
  ASSERT_GE(t.size(), 15u);
  EXPECT_EQ(t[7], "1");   // normal completion
  EXPECT_EQ(t[8], "1");   // proven optimal
  EXPECT_NEAR(std::stod(t[13]), footer, 0.015);
}

}  // namespace
