// The hand-over after a real problem build: sizes, clamped bounds and the variable classes of
// a model that declares its binary variable after the continuous ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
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
  // The linear relaxation: rows 1..mlin as (column, coefficient) terms with their sides.
  int mlin = 0, mlinbase = 0, mcvxstat = 0, mbilstat = 0;
  std::vector<std::vector<std::pair<int, double>>> rows;
  std::vector<double> lr, ur;
  std::vector<int> alin2bilstat, bilstatrows;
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
  seen.mlin = s.mlin, seen.mlinbase = s.mlinbase, seen.mcvxstat = s.mcvxstat;
  seen.mbilstat = s.mbilstat;
  seen.rows.assign(static_cast<std::size_t>(s.mlin), {});
  for (int r = 1; r <= s.mlin; ++r) {
    for (int e = zanspace.ialin(r); e < zanspace.ialin(r + 1); ++e)
      seen.rows[static_cast<std::size_t>(r - 1)].emplace_back(zanspace.jalin(e), zanspace.alin(e));
    if (r < s.mlin) seen.lr.push_back(zanspace.lrlin(r)), seen.ur.push_back(zanspace.urlin(r));
  }
  for (int k = 1; k <= zanspace.alin2bilstat.size(); ++k)
    seen.alin2bilstat.push_back(zanspace.alin2bilstat(k));
  for (int k = 1; k <= zanspace.bilstatrows.size(); ++k)
    seen.bilstatrows.push_back(zanspace.bilstatrows(k));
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
  std::ifstream in(std::filesystem::path(ZAN_TEST_MODELS) / name, std::ios::binary);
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

// The bilinear family's static row comes after the linear rows and before the objective row:
// x1 + x2 = 1 times y is w1 + w2 - y = 0 over the products w1 = x1*y and w2 = x2*y. With
// compiis the infeasibility analysis finds it listed under its linear row.
TEST(Handover, BilinearStaticRowSitsBetweenTheLinearRowsAndTheObjective) {
  for (const bool compiis : {false, true}) {
    seen = Seen{};
    fetest::enter_scratch_directory();
    std::string model = fixture("bil_equality.zan");
    if (compiis) model.insert(model.find("OPTIONS {") + 9, " compiis: 1;");
    auto r = fetest::run_model(model);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(seen.n, 5);
    EXPECT_EQ(seen.mcvxstat, 0);
    ASSERT_EQ(seen.mbilstat, 1);
    ASSERT_EQ(seen.mlin, seen.mlinbase + 1);
    const int row = seen.mlinbase;  // the first row after the linear rows
    const std::vector<std::pair<int, double>> want{{3, -1.0}, {4, 1.0}, {5, 1.0}};
    EXPECT_EQ(seen.rows[static_cast<std::size_t>(row - 1)], want);
    EXPECT_EQ(seen.lr[static_cast<std::size_t>(row - 1)], 0.0);
    EXPECT_EQ(seen.ur[static_cast<std::size_t>(row - 1)], 0.0);
    EXPECT_EQ(seen.rows.back(), (std::vector<std::pair<int, double>>{{3, -2.0}, {4, 1.0},
                                                                     {5, 3.0}}));
    if (!compiis) continue;
    EXPECT_EQ(seen.alin2bilstat, std::vector<int>({1, 2, 2, 2}));
    EXPECT_EQ(seen.bilstatrows, std::vector<int>({row}));
  }
}

}  // namespace
