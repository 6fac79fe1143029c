// The multilinear elements of real problem builds: the model files' trilinear and
// quadrilinear products become elements, seen from inside the solver entry (the link wraps
// zantro_) before the run releases them; their dump; every product of three or more factors in
// the rows covered by an element; every element an identity of distinct factors.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "mult_test_util.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultstruct.h"

namespace {

// What the solver entry saw of the family.
struct Seen {
  int nelem = -1, firstprod = 0, maxvars = 0, nnzcut = 0;
  std::vector<int> nvars;
  std::vector<int> uncovered;   // row columns of three or more factors in no element
};
Seen seen;

std::size_t at(int k) { return static_cast<std::size_t>(k - 1); }

// Every variable's value at a point of the originals, auxiliaries from the shared term tables.
std::vector<double> values(const std::vector<double>& x) {
  const ZanSpace& z = zanspace;
  const int n = zannlpcore::s.n;
  std::vector<double> v(x);
  v.resize(at(n + 1), 0.0);
  for (int j = static_cast<int>(x.size()) + 1; j <= n; ++j) {
    const int code = z.nlinvar(j), t = code / 10;
    if (code % 10 == 4 && z.bilw(t) == j)
      v[at(j)] = v[at(z.bilx(t))] * v[at(z.bily(t))];
    else if (code % 10 == 1 && z.logy(t) == j)
      v[at(j)] = std::log(v[at(z.logx(t))]);
  }
  return v;
}

// Original factors of a product column, counted with repetition (0 for other columns).
int degree(int j) {
  const ZanSpace& z = zanspace;
  if (j <= zannlpcore::s.norig) return 1;
  const int code = z.nlinvar(j), t = code / 10;
  if (code % 10 != 4 || z.bilw(t) != j) return 0;
  const int a = degree(z.bilx(t)), b = degree(z.bily(t));
  return a > 0 && b > 0 ? a + b : 0;
}

bool covered(int col) {
  using zanmultstruct::elem;
  const zanmultstruct::ZanMultRecord& m = zanmultstruct::mult;
  for (int k = 1; k <= m.nelem; ++k) {
    if (k >= m.firstprod) {
      if (multtest::varsOf(k).back() == col) return true;
      continue;
    }
    for (int c : multtest::columnsOf(k))
      if (c == col) return true;
  }
  return false;
}

void look(double* xlo, double* xup) {
  const zanmultstruct::ZanMultRecord& m = zanmultstruct::mult;
  seen = {};
  seen.nelem = m.nelem, seen.firstprod = m.firstprod, seen.maxvars = m.maxvars;
  seen.nnzcut = m.nnzcut;
  for (int k = 1; k <= m.nelem; ++k) seen.nvars.push_back(zanmultstruct::elem(k).nvars);
  zanmultprintdata_(1);
  const int norig = zannlpcore::s.norig;
  const ZanSpace& z = zanspace;
  if (m.nelem > 0) {
    for (int e = 1; e < z.ialinplusagg(z.mlinplusagg + 1); ++e) {
      const int col = z.jalinplusagg(e);
      if (degree(col) >= 3 && !covered(col)) seen.uncovered.push_back(col);
    }
  }
  const std::vector<double> lo(xlo, xlo + norig), up(xup, xup + norig);
  multtest::checkElements(m.nelem, m.firstprod, norig, lo, up, values);
}

}  // namespace

extern "C" double ZAN_WRAP_REAL(double* xlo, double* xup, int& n, int& status, double& lbound,
                                double& ubound, double* xbest, double* vardual, double* rowdual,
                                int& rayflag, double* rayvertex, double* raydir, double& cpu);

extern "C" double ZAN_WRAP(double* xlo, double* xup, int& n, int& status, double& lbound,
                           double& ubound, double* xbest, double* vardual, double* rowdual,
                           int& rayflag, double* rayvertex, double* raydir, double& cpu) {
  look(xlo, xup);
  return ZAN_WRAP_REAL(xlo, xup, n, status, lbound, ubound, xbest, vardual, rowdual, rayflag,
                       rayvertex, raydir, cpu);
}

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(ZAN_TEST_MODELS) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ModelCase {
  const char* name;
  std::vector<int> nvars;   // of the elements, in order
  int firstprod;
  const char* dump;         // the dump's first line
};

// Switched off, the family builds nothing.
constexpr const char* kNone =
    " Multilinear elements:       0  row elements:       0  product elements:       0";

const ModelCase kModels[] = {
    {"mult_trilinear", {3}, 2,
     " Multilinear elements:       1  row elements:       1  product elements:       0"},
    {"mult_trilinear_off", {}, 0, kNone},
    {"mult_quadrilinear", {3, 4}, 3,
     " Multilinear elements:       2  row elements:       2  product elements:       0"},
    {"mult_quadrilinear_off", {}, 0, kNone},
    {"mult_mixed", {4}, 2,
     " Multilinear elements:       1  row elements:       1  product elements:       0"},
    {"mult_logproduct", {4}, 1,
     " Multilinear elements:       1  row elements:       0  product elements:       1"},
};

class MultModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(MultModels, BuildTheirElements) {
  const ModelCase& c = GetParam();
  fetest::enter_scratch_directory();
  // A family switched off builds nothing: what an earlier run of this process left goes.
  zanmultstruct::mult = {};
  auto r = fetest::run_model(fixture(std::string(c.name) + ".zan"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(seen.nvars, c.nvars);
  EXPECT_EQ(seen.firstprod, c.firstprod);
  EXPECT_EQ(seen.uncovered, std::vector<int>{});
  EXPECT_NE(r.out.find(std::string(c.dump) + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("*** Normal completion ***"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Mult, MultModels, ::testing::ValuesIn(kModels),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
