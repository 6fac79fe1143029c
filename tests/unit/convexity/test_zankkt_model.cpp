// KKT gap test on real models through the front end, inside the solver entry: the local solve
// driver certifies the local optimum of a convex model, and the test rejects the same point
// with wrong multipliers and a shifted point with the right ones.
#include <gtest/gtest.h>

#include <array>

#include "../search/model_harness.h"
#include "newsolver/convexity/zanconvexity.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanlocal.h"

namespace {

using searchmodel::Problem;

constexpr double kInf = 1e51;

// min (x-2)^2 + (y-2)^2 + z s.t. x^2 + y^2 <= 2, z >= x + y - 2: optimum 2 at (1, 1, 0) with
// the disc's multiplier -1 (its upper side) and z's row idle; z enters the objective linearly.
const char* const kConvex =
    "OPTIONS { prlevel: 0; summary: 0; results: 0; times: 0; }\n"
    "VARIABLES x, y, z;\n"
    "LOWER_BOUNDS { x: 0; y: 0; z: 0; }\n"
    "UPPER_BOUNDS { x: 4; y: 4; z: 4; }\n"
    "EQUATIONS disc, lin;\n"
    "disc: x^2 + y^2 <= 2;\n"
    "lin: z - x - y >= -2;\n"
    "OBJ: minimize (x - 2)^2 + (y - 2)^2 + z;\n";

// min x^4 - 3x^2 + x on [-2, 2]: a local minimum -1.0702302 at x = 1.1309011, the global one
// -3.5139050 at x = -1.3008396.
const char* const kDoubleWell =
    "OPTIONS { prlevel: 0; summary: 0; results: 0; times: 0; }\n"
    "VARIABLES x;\n"
    "LOWER_BOUNDS { x: -2; }\n"
    "UPPER_BOUNDS { x: 2; }\n"
    "OBJ: minimize x^4 - 3*x^2 + x;\n";

// Settings of a quiet local solve with the interior-point solver alone.
void localSettings() {
  ZanSpace& s = zanspace;
  searchmodel::settle();
  s.localok = {0, 0, 0, 0, 1};
  s.nlpsol = -1;
  s.thisnlpisconvex = 0;
  s.user2calling = s.cleanupcalling = 0;
}

struct Solution {
  Array1<double> lo, up, x, rc, pi;
  double f = 0, dualbound = 0;
  int status = -1;
};

Solution solve(const Problem& p, double start = 0.5) {
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  Solution r;
  r.lo = searchmodel::zeros(d.nb), r.up = searchmodel::zeros(d.nb);
  r.x = searchmodel::zeros(d.nb), r.rc = searchmodel::zeros(d.nb);
  r.pi = searchmodel::zeros(d.morig);
  for (int i = 1; i <= d.nb; ++i) r.lo(i) = p.xlo(i), r.up(i) = p.xup(i), r.x(i) = start;
  const int zero = 0, mode = 3, marker = 1000;
  zannlps_(kInf, mode, d.mb, d.nb, d.neb, r.lo, r.up, zero, zero, r.x, r.rc, r.f, r.dualbound,
           r.status, zero, zero, zero, 0.0, zero, d.nnobj, d.nnconjac, d.nnjac, d.nenl, marker,
           r.pi);
  return r;
}

int kkt(const Solution& r, const Array1<double>& x, const Array1<double>& pi, double& bound) {
  int status = -1;
  const ZanSpace& s = zanspace;
  zannlpisconvexkkt_(r.lo, r.up, x, r.rc, pi, zannlpcore::s.nb, s.nref, 1e-6, 1e-4, 1e-6, 0,
                     0, bound, kInf, 1, status);
  return status;
}

TEST(KktModel, LocalSolveOfAConvexModelIsCertified) {
  ASSERT_TRUE(searchmodel::runinside(kConvex, [](Problem& p) {
    localSettings();
    zannlpisconvexkktfree_();
    const Solution r = solve(p);
    EXPECT_NEAR(r.f, 2, 1e-6);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.dualbound, r.f);
    EXPECT_EQ(zanspace.gotdual, 1);
    double bound = 0;
    EXPECT_EQ(kkt(r, r.x, r.pi, bound), 0);
    EXPECT_NEAR(bound, 2, 1e-5);
  }));
}

TEST(KktModel, WrongMultipliersOrAShiftedPointFail) {
  ASSERT_TRUE(searchmodel::runinside(kConvex, [](Problem& p) {
    localSettings();
    zannlpisconvexkktfree_();
    const Solution r = solve(p);
    ASSERT_EQ(r.status, 0);
    Array1<double> pi = r.pi;
    for (int k = 1; k <= pi.size(); ++k) pi(k) *= 0.5;
    double bound = 0;
    EXPECT_EQ(kkt(r, r.x, pi, bound), 3);
    EXPECT_EQ(bound, -kInf);
    Array1<double> x = r.x;
    for (int i = 1; i <= zannlpcore::s.nb; ++i) x(i) = r.x(i) > 0.5 ? r.x(i) - 0.1 : r.x(i);
    EXPECT_EQ(kkt(r, x, r.pi, bound), 3);
  }));
}

// The test certifies KKT points, not global optima: on a nonconvex model the local minimum
// passes as well, and only the caller's convexity verdict may turn it into a bound. The
// verdict here is "not proven", and nothing of the search is involved.
TEST(KktModel, LocalMinimumOfANonconvexModelPassesButIsNoVerdict) {
  ASSERT_TRUE(searchmodel::runinside(kDoubleWell, [](Problem& p) {
    localSettings();
    zannlpisconvexkktfree_();
    const Solution r = solve(p, 1.0);
    EXPECT_NEAR(r.x(1), 1.1309011, 1e-6);
    EXPECT_NEAR(r.f, -1.0702302, 1e-6);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(zanspace.thisnlpisconvex, 0);
  }));
}

}  // namespace
