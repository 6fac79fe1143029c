// Random LPs and convex QPs built around a known KT point (active bounds and rows, some with
// zero multipliers so that vertices are degenerate): the solver must reach the known optimal
// value, a feasible point, and pass the checker silently.
#include <cmath>
#include <random>
#include <string>

#include "filtersd/glcpd.h"
#include "filtersd/schurQR.h"
#include "lcp_fixture.h"

namespace fsdtest {
namespace {

using namespace filtersd;

struct Built {
  LcpProblem pb;
  double fstar;
  bool flat;   ///< the gradient vanishes at xs
};

// Bounds, rows (some of them equalities) and an objective for which xs is a KT point with the
// chosen active set.
Built build(std::mt19937& rng, bool quadratic, bool degenerate) {
  std::uniform_int_distribution<int> dn(2, 6), dm(1, 8), coin(0, 1), side(0, 2);
  std::uniform_real_distribution<double> u(-1.0, 1.0), pos(0.5, 2.0);
  const int n = dn(rng);
  const int m = dm(rng);
  std::vector<double> xs(static_cast<std::size_t>(n));
  std::vector<double> bl, bu, grad(static_cast<std::size_t>(n), 0.0);
  // Variables: box [-3, 3]; a third sit at a bound with a multiplier (or none: degenerate).
  for (int i = 0; i < n; ++i) {
    double lo = -3.0, hi = 3.0, x = 2.0 * u(rng);
    const int s = side(rng);
    const double lam = coin(rng) || !degenerate ? pos(rng) : 0.0;
    if (s == 1) {
      x = lo;
      grad[static_cast<std::size_t>(i)] += lam;
    } else if (s == 2) {
      x = hi;
      grad[static_cast<std::size_t>(i)] -= lam;
    }
    xs[static_cast<std::size_t>(i)] = x;
    bl.push_back(lo);
    bu.push_back(hi);
  }
  std::vector<std::vector<Entry>> cons;
  for (int j = 0; j < m; ++j) {
    std::vector<Entry> row;
    for (int i = 1; i <= n; ++i)
      if (coin(rng) || (row.empty() && i == n)) row.push_back({i, std::round(4.0 * u(rng)) + 0.5});
    double val = 0.0;
    for (const Entry& en : row) val += en.val * xs[static_cast<std::size_t>(en.var - 1)];
    const int s = side(rng);
    const double lam = coin(rng) || !degenerate ? pos(rng) : 0.0;
    double lo = val - pos(rng), hi = val + pos(rng);
    if (s == 0 && coin(rng) && coin(rng)) {
      lo = hi = val;   // an equality: its multiplier may have either sign
      const double mu = 2.0 * u(rng);
      for (const Entry& en : row) grad[static_cast<std::size_t>(en.var - 1)] += mu * en.val;
    } else if (s == 0) {
      lo = val;   // active at its lower side
      for (const Entry& en : row) grad[static_cast<std::size_t>(en.var - 1)] += lam * en.val;
    } else if (s == 1) {
      hi = val;   // active at its upper side
      for (const Entry& en : row) grad[static_cast<std::size_t>(en.var - 1)] -= lam * en.val;
    }
    if (s != 0 && coin(rng)) lo = -kInf;
    cons.push_back(row);
    bl.push_back(lo);
    bu.push_back(hi);
  }
  Quadratic q;
  q.c = grad;
  if (quadratic) {
    // H = M'M + 0.1 I, and c := grad - H xs so that the gradient at xs is grad.
    std::vector<double> M(static_cast<std::size_t>(n * n));
    for (double& v : M) v = u(rng);
    q.H.assign(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = i == j ? 0.1 : 0.0;
        for (int l = 0; l < n; ++l)
          s += M[static_cast<std::size_t>(l * n + i)] * M[static_cast<std::size_t>(l * n + j)];
        q.H[static_cast<std::size_t>(i * n + j)] = s;
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        q.c[static_cast<std::size_t>(i)] -=
            q.H[static_cast<std::size_t>(i * n + j)] * xs[static_cast<std::size_t>(j)];
  }
  const double fstar = q.value(xs);
  bool flat = true;
  for (double gi : grad) flat = flat && gi == 0.0;
  return Built{LcpProblem(n, cons, bl, bu, q), fstar, flat};
}

void expect_solution(LcpProblem& pb, double fstar) {
  EXPECT_NEAR(pb.f, fstar, 1e-8 * std::max(1.0, std::fabs(fstar)));
  EXPECT_NEAR(pb.phi.value(pb.point()), fstar, 1e-8 * std::max(1.0, std::fabs(fstar)));
  for (int i = 1; i <= pb.nm; ++i) {
    EXPECT_GE(pb.value(i), pb.bl(i) - 1e-9) << "index " << i;
    EXPECT_LE(pb.value(i), pb.bu(i) + 1e-9) << "index " << i;
  }
  std::string said;
  EXPECT_EQ(pb.check(said), 0);
  EXPECT_EQ(said, "");
}

// Solves at print level 1 and expects no sign of numerical trouble (a major restart): the data
// are exact, so every restart would come from a fault of the method.
int solve_quietly(LcpProblem& pb, int mode) {
  ::testing::internal::CaptureStdout();
  const int rc = pb.solve(mode, 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("major restart"), std::string::npos) << out;
  return rc;
}

// Solves cold (mode 0), then warm (mode 2) from the returned active set and a new start
// point, and cold with the equalities active (mode 1).
void run_cases(bool quadratic, bool degenerate, unsigned seed, int count) {
  std::mt19937 rng(seed);
  for (int t = 0; t < count; ++t) {
    reset_records_for_tests();
    reset_lcp_for_tests();
    repc.maxref = 0;
    // A minimiser where the gradient vanishes but some active index has a zero multiplier is
    // left out: the test of the multipliers is relative to the gradient's length.
    Built b = build(rng, quadratic, degenerate);
    while (b.flat) b = build(rng, quadratic, degenerate);
    LcpProblem& pb = b.pb;
    pb.rgtol = 1e-6;   // as the SQP method passes it: the value is then exact to about 1e-11
    use_objective(pb.phi);
    SCOPED_TRACE("case " + std::to_string(t) + " n " + std::to_string(pb.n) + " m " +
                 std::to_string(pb.m));
    ASSERT_EQ(solve_quietly(pb, 0), 0);
    expect_solution(pb, b.fstar);
    std::uniform_real_distribution<double> start(-3.0, 3.0);
    for (int i = 1; i <= pb.n; ++i) pb.x(i) = start(rng);
    ASSERT_EQ(solve_quietly(pb, 2), 0) << "warm";
    expect_solution(pb, b.fstar);
    for (int i = 1; i <= pb.n; ++i) pb.x(i) = start(rng);
    ASSERT_EQ(solve_quietly(pb, 1), 0) << "equalities first";
    expect_solution(pb, b.fstar);
  }
}

TEST(GlcpdRandom, LinearProgramsReachTheKnownValue) { run_cases(false, true, 9u, 1300); }

TEST(GlcpdRandom, ConvexQuadraticProgramsReachTheKnownValue) { run_cases(true, true, 1u, 400); }

}  // namespace
}  // namespace fsdtest
