// The hand-over after a real problem build: sizes, clamped bounds and the variable classes of
// a model that declares its binary variable after the continuous ones.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"

// What the solver entry saw: the stored problem and the bounds it was called with.
struct Seen {
  int n = 0, norig = 0, morig = 0, numint = 0, mmono = 0, ismilp = -1;
  std::vector<int> typeofvar, nlinvar, mono;
  std::vector<double> xlo, xup, monop;
};
Seen seen;

extern "C" double ZAN_WRAP_REAL(double* xlo, double* xup, int& n, int& status, double& lbound,
                                double& ubound, double* xbest, double* vardual, double* rowdual,
                                int& rayflag, double* rayvertex, double* raydir, double& cpu);

extern "C" double ZAN_WRAP(double* xlo, double* xup, int& n, int& status, double& lbound,
                           double& ubound, double* xbest, double* vardual, double* rowdual,
                           int& rayflag, double* rayvertex, double* raydir, double& cpu) {
  const auto& s = zannlpcore::s;
  seen.n = s.n, seen.norig = s.norig, seen.morig = s.morig;
  seen.numint = zanspace.numint, seen.mmono = zanspace.mmono, seen.ismilp = zanspace.ismilp;
  for (int i = 1; i <= s.n; ++i) {
    seen.typeofvar.push_back(zanspace.typeofvar(i));
    seen.nlinvar.push_back(zanspace.nlinvar(i));
    seen.xlo.push_back(xlo[i - 1]);
    seen.xup.push_back(xup[i - 1]);
  }
  for (int k = 1; k <= zanspace.mmono; ++k) {
    seen.mono.push_back(zanspace.monox(k));
    seen.mono.push_back(zanspace.monoy(k));
    seen.monop.push_back(zanspace.monop(k));
  }
  return ZAN_WRAP_REAL(xlo, xup, n, status, lbound, ubound, xbest, vardual, rowdual, rayflag,
                       rayvertex, raydir, cpu);
}

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(ZAN_TEST_MODELS) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Handover, BinaryDeclaredLastBecomesColumnOneAndClassesFollowTheRows) {
  fetest::enter_scratch_directory();
  auto r = fetest::run_model(fixture("handover.zan"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(seen.n, 4);
  EXPECT_EQ(seen.norig, 3);
  EXPECT_EQ(seen.morig, 2);
  EXPECT_EQ(seen.numint, 1);
  EXPECT_EQ(seen.ismilp, 0);
  // Integer columns first: z, then y and w in model order, then the auxiliary of w*w.
  EXPECT_STREQ(get_ind_col(1)->name, "z");
  EXPECT_STREQ(get_ind_col(2)->name, "y");
  EXPECT_STREQ(get_ind_col(3)->name, "w");
  EXPECT_EQ(seen.mmono, 1);
  EXPECT_EQ(seen.mono, std::vector<int>({3, 4}));
  EXPECT_EQ(seen.monop, std::vector<double>({2.0}));
  // y is tied to the binary z by e1, so it is binary too; the auxiliary is continuous.
  EXPECT_EQ(seen.typeofvar, std::vector<int>({1, 1, 0, 0}));
  EXPECT_EQ(seen.nlinvar, std::vector<int>({-29, 0, -19, 13}));
  // The model's bound -1e60 is clamped to the solver's infinity; the auxiliary is free.
  EXPECT_EQ(seen.xlo, std::vector<double>({0, -1e51, 0, -1e51}));
  EXPECT_EQ(seen.xup, std::vector<double>({1, 5, 4, 1e51}));
}

}  // namespace
