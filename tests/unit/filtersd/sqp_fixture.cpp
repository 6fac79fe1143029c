/*
 * Feeds small dense test problems to the filter SQP method and collects its results. The method
 * reaches its problem through global hooks, so solve() stores the active run in a file-level
 * pointer, and the hooks read the problem and their counters through it. On the way they translate
 * between the solver's one-based arrays and the zero-based vectors of the problem callbacks.
 * Parameters are global too: reset them before a run, then change single limits.
 */
#include "sqp_fixture.h"

#include <cmath>

#include "filtersd/glcpd.h"

namespace fsdtest {

namespace {

// The hooks take no context argument, so only one run can be active at a time. The pointer stays
// set after solve() returns.
SqpRun* current = nullptr;

Vec point_of(int n, RV x) {
  Vec p(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) p[static_cast<std::size_t>(i - 1)] = x(i);
  return p;
}

// The counter rises before the test, so fail_functions_at = 3 fails the third call and 0 never
// matches. A forced failure leaves f and c unwritten.
void functions(int n, int m, RV x, double& f, RV c, RV, IV, int& code) {
  HookLog& log = current->log;
  ++log.functions;
  code = 0;
  if (log.fail_functions_at == log.functions) {
    code = log.fail_code;
    return;
  }
  const Vec p = point_of(n, x);
  f = current->nlp.f(p);
  // Unconstrained problems leave the c callback empty, and calling an empty std::function throws.
  if (m == 0) return;
  const Vec cv = current->nlp.c(p);
  for (int i = 1; i <= m; ++i) c(i) = cv[static_cast<std::size_t>(i - 1)];
}

// Fills the dense layout: vector 0 the objective gradient, vector i constraint i's.
void gradients(int n, int m, RV x, RV a, RV, IV, int& code) {
  ++current->log.gradients;
  code = 0;
  const Vec p = point_of(n, x);
  const Vec g = current->nlp.df(p);
  for (int j = 1; j <= n; ++j) a(j) = g[static_cast<std::size_t>(j - 1)];
  if (m == 0) return;
  const std::vector<Vec> gc = current->nlp.dc(p);
  // With n = 4 and m = 2, constraint 2 fills a(9) to a(12), and 12 is exactly maxa.
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j)
      a(i * n + j) = gc[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
}

// With polls_with_time = 2, polls 1 and 2 report 60 and the third reports 0; a value of 0 denies
// time from the first poll.
double timeleft() {
  HookLog& log = current->log;
  ++log.polls;
  if (log.polls_with_time < 0) return 60.0;
  return log.polls <= log.polls_with_time ? 60.0 : 0.0;
}

// Zero entries are listed too, so every vector has n positions and gradients() can compute its
// offsets.
std::vector<std::vector<Entry>> dense_vectors(int n, int m) {
  std::vector<std::vector<Entry>> v(static_cast<std::size_t>(m) + 1);
  for (auto& vec : v)
    for (int j = 1; j <= n; ++j) vec.push_back({j, 0.0});
  return v;
}

}  // namespace

// The resets come first because they would undo the assignments below.
void reset_with_wrapper_parameters() {
  using namespace filtersd;
  reset_records_for_tests();
  reset_lcp_for_tests();
  reset_sqp_for_tests();
  defaultc.infty = 1e51;
  defaultc.ubd = 1e51;
  defaultc.maxlev = 50;
  defaultc.maxfil = 50;
  ngrc.maxgrad = 1000000;
  epsc.tol = 1e-6;
  refactorc.mxmc = 25;
}

// Keeps a reference to p, which must outlive the run. Bounds are copied here, but x0 is read in
// solve(), so later changes to p reach only the latter.
SqpRun::SqpRun(const Nlp& p, int mxws, int mxlws)
    : nlp(p),
      n(p.n),
      m(p.m),
      maxa(p.n * (p.m + 1)),
      maxla(p.n * (p.m + 1) + p.m + 3),
      lay(dense_vectors(p.n, p.m)),
      x(p.n + p.m),
      lam(p.n + p.m),
      bl(p.n + p.m),
      bu(p.n + p.m),
      ws(mxws > 0 ? mxws : 60000),
      v(7),
      lws(mxlws > 0 ? mxlws : 20000),
      cstype(static_cast<std::size_t>(p.m) + 1, 'N'),
      kmax(p.n) {
  for (int i = 1; i <= n + m; ++i) {
    bl(i) = p.bl[static_cast<std::size_t>(i - 1)];
    bu(i) = p.bu[static_cast<std::size_t>(i - 1)];
  }
}

// Neither rho nor the log is set back here: a second call on the same run starts from the radius
// the first one left and keeps counting.
int SqpRun::solve() {
  using namespace filtersd;
  current = this;
  sqphooks.functions = functions;
  sqphooks.gradients = gradients;
  lcphooks.timeleft = timeleft;
  // The limits follow the real buffer sizes, so a short workspace given to the constructor reaches
  // the solver as such.
  wsc.mxws = static_cast<int>(ws.w.size()) - 2;
  wsc.mxlws = static_cast<int>(lws.w.size()) - 2;
  for (int k = 0; k < maxla; ++k) lws(k + 1) = lay.la[static_cast<std::size_t>(k)];
  for (int i = 1; i <= n; ++i) x(i) = nlp.x0[static_cast<std::size_t>(i - 1)];
  nv = 1;
  v(1) = 1.0;
  filtersd_(n, m, x.v(), lam.v(), f, fmin, CV(cstype.data()), bl.v(), bu.v(), ws.v(), lws.v(),
            v.v(), nv, maxa, maxla, 0, 0, kmax, maxg, rho, htol, rgtol, maxit, iprint, nout,
            inform);
  return inform;
}

Vec SqpRun::point() { return point_of(n, x.v()); }

// Variables come first, then constraints, so constraint i is at zero-based index n + i - 1.
Vec SqpRun::multipliers() { return point_of(n + m, lam.v()); }

// ---- The suite ---------------------------------------------------------------------------

namespace {

Nlp rosenbrock() {
  Nlp p{"N1_rosenbrock", 2, 0, {-5, -5}, {5, 5}, {-1.2, 1.0}, {}, {}, {}, {}};
  p.f = [](const Vec& x) {
    return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2);
  };
  p.df = [](const Vec& x) {
    const double t = x[1] - x[0] * x[0];
    return Vec{-400 * t * x[0] - 2 * (1 - x[0]), 200 * t};
  };
  return p;
}

// The free minimum (3, -1) lies outside the box; the solution is (2, 0) with f = 1 + 1 = 2, and
// its gradient (-2, 2) gives the bound multipliers.
Nlp bound_quadratic() {
  Nlp p{"N2_bound_quadratic", 2, 0, {0, 0}, {2, 2}, {1, 1}, {}, {}, {}, {}};
  p.f = [](const Vec& x) { return std::pow(x[0] - 3, 2) + std::pow(x[1] + 1, 2); };
  p.df = [](const Vec& x) { return Vec{2 * (x[0] - 3), 2 * (x[1] + 1)}; };
  return p;
}

// Equal lower and upper bounds of 2 make the row an equality. At (-1, -1) stationarity reads 1 =
// -2 lam, so lam = -0.5.
Nlp circle_equality() {
  Nlp p{"N3_circle_equality", 2, 1, {-kBig, -kBig, 2}, {kBig, kBig, 2}, {-1.2, -0.5},
        {}, {}, {}, {}};
  p.f = [](const Vec& x) { return x[0] + x[1]; };
  p.df = [](const Vec&) { return Vec{1, 1}; };
  p.c = [](const Vec& x) { return Vec{x[0] * x[0] + x[1] * x[1]}; };
  p.dc = [](const Vec& x) { return std::vector<Vec>{{2 * x[0], 2 * x[1]}}; };
  return p;
}

// Both rows are active at (1, 1): 1 - 1 = 0 and 1 + 1 = 2.
Nlp parabola_cut() {
  Nlp p{"N4_parabola_cut", 2, 2, {-kBig, -kBig, -kBig, -kBig}, {kBig, kBig, 0, 2}, {0, 0},
        {}, {}, {}, {}};
  p.f = [](const Vec& x) { return std::pow(x[0] - 2, 2) + std::pow(x[1] - 1, 2); };
  p.df = [](const Vec& x) { return Vec{2 * (x[0] - 2), 2 * (x[1] - 1)}; };
  p.c = [](const Vec& x) { return Vec{x[0] * x[0] - x[1], x[0] + x[1]}; };
  p.dc = [](const Vec& x) { return std::vector<Vec>{{2 * x[0], -1}, {1, 1}}; };
  return p;
}

Nlp hs071() {
  Nlp p{"N5_hs071", 4, 2, {1, 1, 1, 1, 25, 40}, {5, 5, 5, 5, kBig, 40}, {1, 5, 5, 1},
        {}, {}, {}, {}};
  p.f = [](const Vec& x) { return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]; };
  p.df = [](const Vec& x) {
    const double s = x[0] + x[1] + x[2];
    // x[0] is both a factor and a term of the sum, hence s + x[0].
    return Vec{x[3] * (s + x[0]), x[0] * x[3], x[0] * x[3] + 1, x[0] * s};
  };
  p.c = [](const Vec& x) {
    return Vec{x[0] * x[1] * x[2] * x[3], x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3]};
  };
  p.dc = [](const Vec& x) {
    return std::vector<Vec>{{x[1] * x[2] * x[3], x[0] * x[2] * x[3], x[0] * x[1] * x[3],
                             x[0] * x[1] * x[2]},
                            {2 * x[0], 2 * x[1], 2 * x[2], 2 * x[3]}};
  };
  return p;
}

// The vertices (1, 0.5) and (0.5, 1) share the value -1.25; the start nearer the first decides
// which one the test expects.
Nlp concave_box() {
  Nlp p{"N6_concave_box", 2, 1, {0, 0, -kBig}, {1, 1, 1.5}, {0.9, 0.1}, {}, {}, {}, {}};
  p.f = [](const Vec& x) { return -(x[0] * x[0] + x[1] * x[1]); };
  p.df = [](const Vec& x) { return Vec{-2 * x[0], -2 * x[1]}; };
  p.c = [](const Vec& x) { return Vec{x[0] + x[1]}; };
  p.dc = [](const Vec&) { return std::vector<Vec>{{1, 1}}; };
  return p;
}

// Both rows meet at (1.6, 1.2): 1.6 + 2.4 = 4 and 4.8 + 1.2 = 6.
Nlp two_row_lp() {
  Nlp p{"N7_two_row_lp", 2, 2, {0, 0, -kBig, -kBig}, {kBig, kBig, 4, 6}, {0, 0},
        {}, {}, {}, {}};
  p.f = [](const Vec& x) { return -x[0] - x[1]; };
  p.df = [](const Vec&) { return Vec{-1, -1}; };
  p.c = [](const Vec& x) { return Vec{x[0] + 2 * x[1], 3 * x[0] + x[1]}; };
  p.dc = [](const Vec&) { return std::vector<Vec>{{1, 2}, {3, 1}}; };
  return p;
}

// A sum of squares cannot be at most -1; at the start (1, 1) it is 2, a violation of 3.
Nlp infeasible_disc() {
  Nlp p{"N8_infeasible_disc", 2, 1, {-kBig, -kBig, -kBig}, {kBig, kBig, -1}, {1, 1},
        {}, {}, {}, {}};
  p.f = [](const Vec& x) { return x[0]; };
  p.df = [](const Vec&) { return Vec{1, 0}; };
  p.c = [](const Vec& x) { return Vec{x[0] * x[0] + x[1] * x[1]}; };
  p.dc = [](const Vec& x) { return std::vector<Vec>{{2 * x[0], 2 * x[1]}}; };
  return p;
}

}  // namespace

std::vector<Nlp> nlp_suite() {
  return {rosenbrock(),  bound_quadratic(), circle_equality(), parabola_cut(),
          hs071(),       concave_box(),     two_row_lp(),      infeasible_disc()};
}

}  // namespace fsdtest
