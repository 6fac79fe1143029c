// The filter-SQP wrapper on NLPs in the driver's column layout with the objective row last:
// solutions and row multipliers, the packing of linear and nonlinear parts, bounds, the
// problem marker, the workspace estimate and the retries.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../filtersd/sqp_fixture.h"
#include "filtersd/filterSD.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanfiltersd.h"
#include "newsolver/local/zanlocal.h"
#include "newsolver/local/zannlpform.h"

namespace {

using Vec = std::vector<double>;
using Column = std::vector<std::pair<int, double>>;   // (row, value), rows ascending

// SetUp stores this in zanspace.infinity, and rows use it for a side that does not exist.
constexpr double kInf = 1e51;

/// An NLP as the local solve driver hands it over.
struct DriverNlp {
  // mrows includes the objective row when there is one. The nonlinear parts come first: variables
  // 1..nnobj in the objective, and rows 1..nncon over variables 1..nnjac. Left at 0, as in
  // two_row_lp, they make the problem linear.
  int mrows = 0, n = 0, nnobj = 0, nncon = 0, nnjac = 0;
  Vec xl, xu, rl, ru, x0;
  // A position in the nonlinear block needs an entry here even without a linear term, then with
  // value 0: solve() counts these entries for nejac, and con writes one derivative for each of
  // them in the same order.
  std::vector<Column> cols;
  /// Nonlinear objective part and its gradient over the first nnobj variables.
  std::function<double(const double*, double*)> obj = [](const double*, double*) { return 0.0; };
  /// Rows 1..nncon (with their linear terms on the first nnjac variables) and the block values
  /// in column order.
  std::function<void(const double*, double*, double*)> con = [](const double*, double*,
                                                                double*) {};
};

// The model functions find their problem through this pointer. WrapperRun::solve sets it and does
// not clear it, so the problem must still exist when a test calls functions_ or gradients_ after
// the solve.
const DriverNlp* model = nullptr;
int modelcalls = 0;

// A fault the model functions inject into their results.
enum class Fault { kNone, kFailedObjective, kNanObjective, kNanRow, kNanDerivative };
Fault fault = Fault::kNone;

// The fault is injected after the evaluation, so it overwrites a good result. A failed evaluation
// is reported through mode = -1 while f stays valid; the NaN faults leave mode alone and have to
// be noticed in the numbers.
void funobj(int& mode, int& status, const int*, const double* x, double& f, double* g,
            const double&) {
  ++modelcalls;
  status = 0;
  f = model->obj(x, g);
  if (fault == Fault::kFailedObjective) mode = -1;
  if (fault == Fault::kNanObjective) f = std::nan("");
  if (fault == Fault::kNanDerivative) g[0] = std::nan("");
}

// Only the first row value can be spoiled here. The block values stay good, so a NaN derivative
// comes from funobj alone.
void funcon(int&, int& status, const double* x, double* r, double* jac, const double&) {
  ++modelcalls;
  status = 0;
  model->con(x, r, jac);
  if (fault == Fault::kNanRow) r[0] = std::nan("");
}

// Copies the 0-based v into the 1-based array after sizing it. A failed ASSERT returns from this
// helper only, and the caller carries on.
template <class T>
void fill(Array1<T>& a, const std::vector<T>& v) {
  ASSERT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
}

/// One call of the wrapper with its arrays.
struct WrapperRun {
  // Keeps a reference, not a copy: the problem must outlive the run, and a temporary would leave
  // the reference dangling.
  explicit WrapperRun(const DriverNlp& p) : nlp(p) {}
  const DriverNlp& nlp;
  Array1<double> xl, xu, rl, ru, a, x, marg, pi;
  Array1<int> ia, ja;
  double obj = 0.0;
  int inform = -1, nejac = 0, debug = 0;

  // Packs the columns into one-based compressed arrays and calls the wrapper once. With iobj = -1
  // the last row is the objective row, and 0 says there is none. x is loaded from x0 on each call
  // and holds the returned point afterwards.
  int solve(int nprob = 1000, int iobj = -1) {
    model = &nlp;
    fill(xl, nlp.xl);
    fill(xu, nlp.xu);
    fill(rl, nlp.rl);
    fill(ru, nlp.ru);
    fill(x, nlp.x0);
    Vec av;
    // Column j owns entries jv[j-1] to jv[j] - 1, counted from one. In mixed_objective the columns
    // hold 1, 1 and 0 entries, so the starts are 1, 2, 3, 3.
    std::vector<int> iv, jv{1};
    nejac = 0;
    for (int j = 1; j <= nlp.n; ++j) {
      for (const auto& [row, val] : nlp.cols[static_cast<std::size_t>(j - 1)]) {
        av.push_back(val);
        iv.push_back(row);
        // For hs071 four columns with rows 1 and 2 give nejac = 8. For circle the entries of row 2
        // lie outside the block because nncon = 1, so nejac = 2.
        if (row <= nlp.nncon && j <= nlp.nnjac) ++nejac;
      }
      jv.push_back(static_cast<int>(av.size()) + 1);
    }
    const int ne = static_cast<int>(av.size());
    EXPECT_EQ(zanmem::zanchksizereal(a, ne), 0);
    EXPECT_EQ(zanmem::zanchksizeint(ia, ne), 0);
    EXPECT_EQ(zanmem::zanchksizeint(ja, nlp.n + 1), 0);
    for (int k = 1; k <= ne; ++k) a(k) = av[static_cast<std::size_t>(k - 1)], ia(k) = iv[static_cast<std::size_t>(k - 1)];
    for (int j = 1; j <= nlp.n + 1; ++j) ja(j) = jv[static_cast<std::size_t>(j - 1)];
    EXPECT_EQ(zanmem::zanchksizereal(marg, nlp.n), 0);
    EXPECT_EQ(zanmem::zanchksizereal(pi, nlp.mrows), 0);
    double scratch = 0.0;
    const int zero = 0, one = 1, dout = 90;
    const int objrow = iobj >= 0 ? iobj : nlp.mrows;
    zanfiltersd_(nlp.mrows, nlp.n, ne, xl, xu, rl, ru, 0.0, zero, scratch, zero, a, ia, ja, obj,
                 x, marg, inform, one, debug, dout, nlp.nnobj, nlp.nncon, nlp.nnjac, nprob,
                 objrow, zero, 1e-6, 1e-4, pi, nejac);
    return inform;
  }
  Vec point() const {
    Vec p;
    for (int j = 1; j <= nlp.n; ++j) p.push_back(x(j));
    return p;
  }
};

class FiltersdWrapper : public ::testing::Test {
 protected:
  // Some tests call this again between two solves, because solver parameters, wrapper records and
  // counters are global and would carry over. The error cap and the 60 second budget are wide, so
  // a test that wants a stop lowers them itself.
  void SetUp() override {
    fsdtest::reset_with_wrapper_parameters();
    zanfiltersdfree_();
    zannlpsfree_();
    zanfiltersdmodel = {funobj, funcon};
    modelcalls = 0;
    fault = Fault::kNone;
    zanspace.infinity = kInf;
    zanspace.nlperrcount = 0;
    zanspace.nlperrmax = 1000000;
    zanspace.nlpstarttime = zantime_();
    zanspace.nlpmaxtime = 60.0;
  }
  // Takes funobj and funcon out again, since they would follow model to a problem that was local
  // to the finished test.
  void TearDown() override { zanfiltersdmodel = {zannlpuser6funobj_, zannlpuser6funcon_}; }
};

// ---- Problems ---------------------------------------------------------------------------------

// min x1 x4 (x1 + x2 + x3) + x3 s.t. x1 x2 x3 x4 >= 25, sum of squares = 40, 1 <= x <= 5.
DriverNlp hs071() {
  // Row 3 is the objective row, without limits or linear terms, so the columns list only rows 1
  // and 2. At the start point s = 11 and the objective is 11 + 5 = 16, the value the callback test
  // expects.
  DriverNlp p;
  p.mrows = 3, p.n = 4, p.nnobj = 4, p.nncon = 2, p.nnjac = 4;
  p.xl = {1, 1, 1, 1}, p.xu = {5, 5, 5, 5}, p.x0 = {1, 5, 5, 1};
  p.rl = {25, 40, -kInf}, p.ru = {kInf, 40, kInf};
  p.cols.assign(4, Column{{1, 0.0}, {2, 0.0}});
  p.obj = [](const double* x, double* g) {
    const double s = x[0] + x[1] + x[2];
    g[0] = x[3] * (s + x[0]), g[1] = x[0] * x[3], g[2] = x[0] * x[3] + 1, g[3] = x[0] * s;
    return x[0] * x[3] * s + x[2];
  };
  p.con = [](const double* x, double* r, double* j) {
    r[0] = x[0] * x[1] * x[2] * x[3];
    r[1] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3];
    for (int c = 0; c < 4; ++c) {
      double prod = 1.0;
      for (int k = 0; k < 4; ++k)
        if (k != c) prod *= x[k];
      // Each column fills two slots, row 1 and then row 2: c = 1 writes j[2] and j[3].
      j[2 * c] = prod;
      j[2 * c + 1] = 2 * x[c];
    }
  };
  return p;
}

// min -x1 - x2 s.t. x1 + 2 x2 <= 4, 3 x1 + x2 <= 6, x >= 0: every part linear; bounds beyond
// 1e20 stand for none.
DriverNlp two_row_lp() {
  DriverNlp p;
  p.mrows = 3, p.n = 2;
  p.xl = {0, 0}, p.xu = {1e21, 1e21}, p.x0 = {0, 0};
  p.rl = {-1e21, -1e21, -kInf}, p.ru = {4, 6, kInf};
  p.cols = {Column{{1, 1.0}, {2, 3.0}, {3, -1.0}}, Column{{1, 2.0}, {2, 1.0}, {3, -1.0}}};
  return p;
}

// min x1 + x2 s.t. x1^2 + x2^2 = 2: a linear objective over a nonlinear row.
DriverNlp circle() {
  DriverNlp p;
  // nnobj stays 0 because the objective comes from the coefficients in row 2 alone. The zeros in
  // row 1 hold the places of the derivatives 2 x1 and 2 x2.
  p.mrows = 2, p.n = 2, p.nncon = 1, p.nnjac = 2;
  p.xl = {-10, -10}, p.xu = {10, 10}, p.x0 = {-1.2, -0.5};
  p.rl = {2, -kInf}, p.ru = {2, kInf};
  p.cols = {Column{{1, 0.0}, {2, 1.0}}, Column{{1, 0.0}, {2, 1.0}}};
  p.con = [](const double* x, double* r, double* j) {
    r[0] = x[0] * x[0] + x[1] * x[1];
    j[0] = 2 * x[0], j[1] = 2 * x[1];
  };
  return p;
}

// min x1^2 + 3 x1 + x2 over [-10, 10]^3: x1 nonlinear with a linear coefficient as well, x3 in
// no row at all.
DriverNlp mixed_objective() {
  DriverNlp p;
  p.mrows = 1, p.n = 3, p.nnobj = 1;
  p.xl = {-10, -10, -10}, p.xu = {10, 10, 10}, p.x0 = {1, 0, 2};
  p.rl = {-kInf}, p.ru = {kInf};
  p.cols = {Column{{1, 3.0}}, Column{{1, 1.0}}, Column{}};
  // Leaves out the linear 3 x1, which is already in the column of x1 and would otherwise count
  // twice.
  p.obj = [](const double* x, double* g) {
    g[0] = 2 * x[0];
    return x[0] * x[0];
  };
  return p;
}

// The suite's NLP with every part nonlinear, dense columns and an empty objective row last.
DriverNlp from_suite(const fsdtest::Nlp& q) {
  DriverNlp p;
  p.mrows = q.m + 1, p.n = q.n, p.nnobj = q.n, p.nncon = q.m, p.nnjac = q.m > 0 ? q.n : 0;
  // The suite keeps the n variable bounds first and the m row sides after them in the same
  // vectors, so they are split at n.
  p.xl.assign(q.bl.begin(), q.bl.begin() + q.n);
  p.xu.assign(q.bu.begin(), q.bu.begin() + q.n);
  p.rl.assign(q.bl.begin() + q.n, q.bl.end());
  p.ru.assign(q.bu.begin() + q.n, q.bu.end());
  p.rl.push_back(-kInf);
  p.ru.push_back(kInf);
  p.x0 = q.x0;
  Column col;
  for (int i = 1; i <= q.m; ++i) col.push_back({i, 0.0});
  p.cols.assign(static_cast<std::size_t>(q.n), col);
  const int n = q.n, m = q.m;
  // Captures q by value, so the returned problem stays usable after the caller's q is gone.
  p.obj = [q, n](const double* x, double* g) {
    const Vec xv(x, x + n);
    const Vec gv = q.df(xv);
    for (int j = 0; j < n; ++j) g[j] = gv[static_cast<std::size_t>(j)];
    return q.f(xv);
  };
  p.con = [q, n, m](const double* x, double* r, double* jac) {
    if (m == 0) return;
    const Vec xv(x, x + n);
    const Vec cv = q.c(xv);
    const auto dc = q.dc(xv);
    for (int i = 0; i < m; ++i) r[i] = cv[static_cast<std::size_t>(i)];
    // dc is indexed by row and then variable, while the block runs column by column. With m = 2
    // the derivative of row 2 by variable 3 goes to jac[2 * 2 + 1] = jac[5].
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i)
        jac[j * m + i] = dc[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  };
  return p;
}

// ---- Solutions --------------------------------------------------------------------------------

class SuiteThroughWrapper : public FiltersdWrapper,
                            public ::testing::WithParamInterface<int> {};

TEST_P(SuiteThroughWrapper, GivesTheDirectSolveOfTheSuite) {
  const fsdtest::Nlp q = fsdtest::nlp_suite()[static_cast<std::size_t>(GetParam())];
  fsdtest::SqpRun direct(q);
  const int code = direct.solve();
  // Clears what the direct solve left in the global records before the wrapper solves the same
  // problem.
  SetUp();
  const DriverNlp p = from_suite(q);
  WrapperRun w(p);
  ASSERT_EQ(w.solve(), code) << q.name;
  // Both solves have returned the same failure code here; there is no solution to compare, and
  // only the infeasible problem may end this way.
  if (code != 0) {
    EXPECT_EQ(q.name, "N8_infeasible_disc");
    return;
  }
  EXPECT_NEAR(w.obj, direct.f, 1e-9);
  // One list holds the n variables first and then the m rows, so row i sits at index n + i - 1.
  // The wrapper returns the two parts separately in marg and pi.
  const Vec lam = direct.multipliers();
  for (int j = 1; j <= q.n; ++j) {
    EXPECT_NEAR(w.x(j), direct.x(j), 1e-9) << q.name;
    EXPECT_NEAR(w.marg(j), lam[static_cast<std::size_t>(j - 1)], 1e-9) << q.name;
  }
  for (int i = 1; i <= q.m; ++i)
    EXPECT_NEAR(w.pi(i), lam[static_cast<std::size_t>(q.n + i - 1)], 1e-9) << q.name;
  EXPECT_EQ(w.pi(q.m + 1), 0.0);
}

// GetParam indexes the suite without a check, so the range must not go past its size. Index 7
// appears as N8.
INSTANTIATE_TEST_SUITE_P(Nlps, SuiteThroughWrapper, ::testing::Range(0, 8),
                         [](const auto& i) { return "N" + std::to_string(i.param + 1); });

TEST_F(FiltersdWrapper, Hs071ReachesItsOptimumAsTheDirectSolveDoes) {
  const fsdtest::Nlp direct = fsdtest::nlp_suite()[4];
  fsdtest::SqpRun run(direct);
  ASSERT_EQ(run.solve(), 0);
  SetUp();
  const DriverNlp p = hs071();
  WrapperRun w(p);
  ASSERT_EQ(w.solve(), 0);
  EXPECT_NEAR(w.obj, 17.0140173, 1e-6);
  for (int j = 0; j < 4; ++j)
    EXPECT_NEAR(w.point()[static_cast<std::size_t>(j)], run.point()[static_cast<std::size_t>(j)], 1e-9);
  const Vec lam = run.multipliers();
  EXPECT_NEAR(w.pi(1), lam[4], 1e-9);
  EXPECT_NEAR(w.pi(2), lam[5], 1e-9);
  EXPECT_EQ(w.pi(3), 0.0);
  EXPECT_NEAR(w.marg(1), lam[0], 1e-9);
  // A row held at its lower side has a positive multiplier; the rows of two_row_lp, held at their
  // upper sides, have negative ones.
  EXPECT_GT(w.pi(1), 0.0);   // product at its lower side
}

TEST_F(FiltersdWrapper, LinearProblemGivesRowMultipliersWithTheObjectiveRowZero) {
  const DriverNlp p = two_row_lp();
  WrapperRun w(p);
  ASSERT_EQ(w.solve(), 0);
  // Both rows are active and meet at (1.6, 1.2), with value -2.8. The objective gradient is a
  // combination of the row gradients, pi1 + 3 pi2 = -1 and 2 pi1 + pi2 = -1, which gives pi =
  // (-0.4, -0.2).
  EXPECT_NEAR(w.obj, -2.8, 1e-7);
  EXPECT_NEAR(w.x(1), 1.6, 1e-6);
  EXPECT_NEAR(w.x(2), 1.2, 1e-6);
  EXPECT_NEAR(w.pi(1), -0.4, 1e-6);
  EXPECT_NEAR(w.pi(2), -0.2, 1e-6);
  EXPECT_EQ(w.pi(3), 0.0);
  const ZanNlpsRecord& r = zannlpsstruct;
  // The 1e21 bounds are cut to 1e20 in the record. Variables come before rows there, so with n = 2
  // entry 3 is the lower side of row 1.
  EXPECT_EQ(r.bu(1), 1e20);
  EXPECT_EQ(r.bl(3), -1e20);
}

TEST_F(FiltersdWrapper, WithoutAnObjectiveRowEveryRowIsAConstraint) {
  const DriverNlp p = hs071();
  WrapperRun with(p);
  ASSERT_EQ(with.solve(), 0);
  SetUp();
  DriverNlp q = hs071();
  // The columns name only rows 1 and 2, so they stay valid without row 3. The objective still
  // comes from funobj, and therefore neither its value nor the multipliers may change.
  q.mrows = 2;
  q.rl.pop_back();
  q.ru.pop_back();
  WrapperRun without(q);
  ASSERT_EQ(without.solve(1000, 0), 0);
  EXPECT_NEAR(without.obj, with.obj, 1e-9);
  EXPECT_NEAR(without.pi(1), with.pi(1), 1e-9);
  EXPECT_NEAR(without.pi(2), with.pi(2), 1e-9);
}

TEST_F(FiltersdWrapper, NonlinearRowUnderALinearObjective) {
  const DriverNlp p = circle();
  WrapperRun w(p);
  ASSERT_EQ(w.solve(), 0);
  EXPECT_NEAR(w.obj, -2.0, 1e-7);
  EXPECT_NEAR(w.x(1), -1.0, 1e-4);
  EXPECT_NEAR(w.x(2), -1.0, 1e-4);
  // At (-1, -1) the objective gradient (1, 1) equals pi times the row gradient (-2, -2), hence
  // -0.5.
  EXPECT_NEAR(w.pi(1), -0.5, 1e-4);
  EXPECT_EQ(w.pi(2), 0.0);
}

// ---- Packing ---------------------------------------------------------------------------------

TEST_F(FiltersdWrapper, NonlinearVariableWithALinearCoefficientGetsTheSumInVectorZero) {
  const DriverNlp p = mixed_objective();
  WrapperRun w(p);
  ASSERT_EQ(w.solve(), 0);
  // x1^2 + 3 x1 is least at x1 = -1.5 with value -2.25, and x2 goes to its lower bound -10.
  EXPECT_NEAR(w.obj, -12.25, 1e-7);
  EXPECT_NEAR(w.x(1), -1.5, 1e-4);
  EXPECT_EQ(w.x(2), -10.0);
  const ZanFiltersdRecord& z = zanfiltersdstruct;
  EXPECT_EQ(z.nelinobj, 2);   // x1 and x2; the empty column x3 lists nothing
  ASSERT_GE(z.lws.size(), 4);
  EXPECT_EQ(z.lws(0), 3);     // maxa = J + ne - nelinobj = 2 + 2 - 2
  EXPECT_EQ(z.lws(1), 1);
  EXPECT_EQ(z.lws(2), 2);
  // The callbacks at x = (1, 0, 0): vector 0 holds 2 x1 + 3 for x1 and the coefficient 1 for x2.
  Array1<double> xv, g, c;
  fill(xv, Vec{1, 0, 0});
  // The 1 is the constant coefficient of x2, loaded beforehand, and must still be there after
  // gradients_, while g(1) becomes 2 * 1 + 3 = 5.
  fill(g, Vec{0, 1});
  fill(c, Vec{0});
  double f = 0.0;
  int code = -1;
  // Relies on the records and the model pointer left by the solve above. The value is 1 + 3 + 0 =
  // 4.
  functions_(3, 0, filtersd::RV(xv.data()), f, filtersd::RV(c.data()), filtersd::RV(nullptr),
             filtersd::IV(nullptr), code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(f, 4.0);
  gradients_(3, 0, filtersd::RV(xv.data()), filtersd::RV(g.data()), filtersd::RV(nullptr),
             filtersd::IV(nullptr), code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(g(1), 5.0);
  EXPECT_EQ(g(2), 1.0);
}

TEST_F(FiltersdWrapper, MarkerOtherThan1000EvaluatesNothing) {
  const DriverNlp p = hs071();
  WrapperRun w(p);
  (void)w.solve(999);
  EXPECT_EQ(modelcalls, 0);
  EXPECT_EQ(w.obj, 0.0);
}

TEST_F(FiltersdWrapper, WorkspaceEstimateOfTheTableCase) {
  int lenws = 0, lenlws = 0;
  zannlpfiltersddim_(3, 4, 10, 2, 3, 2, 5, 0, 0, 20, lenws, lenlws);
  EXPECT_EQ(lenws, 30927);
  EXPECT_EQ(lenlws, 30927);
  int core = 0;
  zanficore_(3, 4, 10, 2, 3, 2, 5, 0, 0, 20, core);
  EXPECT_EQ(core, 30927);
  zannlpfiltersddim_(0, 1, 1, 0, 600, 0, 0, 0, 0, 0, lenws, lenlws);   // size capped at 501
  zanficore_(0, 1, 1, 0, 600, 0, 0, 0, 0, 0, core);
  // With 600 the capped estimate must fall below the core's result for the same arguments; in the
  // small case above the two agree.
  EXPECT_LT(lenws, core);
}

TEST_F(FiltersdWrapper, DebugAbove90PrintsTheIterationLinesOnTheScreen) {
  const DriverNlp p = two_row_lp();
  WrapperRun w(p);
  // 91 is the first value above the limit; the next test takes 90 and expects no output.
  w.debug = 91;
  zanio::startcapture(6);
  ASSERT_EQ(w.solve(), 0);
  const std::string said = zanio::endcapture(6);
  EXPECT_NE(said.find(" itn     h/hJt          f/hJ      "), std::string::npos) << said;
  EXPECT_NE(said.find("  << LCP"), std::string::npos) << said;
  EXPECT_NE(said.find(" local NLP solution found\n"), std::string::npos) << said;
}

TEST_F(FiltersdWrapper, DebugUpTo90KeepsTheSolverSilent) {
  const DriverNlp p = two_row_lp();
  WrapperRun w(p);
  w.debug = 90;
  zanio::startcapture(6);
  ASSERT_EQ(w.solve(), 0);
  EXPECT_EQ(zanio::endcapture(6), "");
}

// ---- Callback codes ----------------------------------------------------------------------------

struct CallbackCase {
  const char* name;
  Fault fault;
  // The cap trips when the error count exceeds errmax, so with 0 the first NaN is already too
  // many.
  int errmax;
  double seconds;
  // errors is the count after both callbacks: a bad row value counts once although gradients_ runs
  // as well. With a cap of 0 that one error gives 24 from the values and then 26 from the
  // gradients.
  int functions_code, gradients_code, errors;
};
const CallbackCase kCallbacks[] = {
    {"clean", Fault::kNone, 100, 60, 0, 0, 0},
    {"failed_evaluation", Fault::kFailedObjective, 100, 60, 21, 0, 0},
    {"nan_objective_counts_and_reads_zero", Fault::kNanObjective, 100, 60, 23, 0, 1},
    {"nan_row_counts_and_goes_on", Fault::kNanRow, 100, 60, 0, 0, 1},
    {"error_cap_in_the_values", Fault::kNanRow, 0, 60, 24, 26, 1},
    {"nan_derivative_counts", Fault::kNanDerivative, 100, 60, 0, 0, 1},
    {"error_cap_in_the_gradients", Fault::kNanDerivative, 0, 60, 0, 26, 1},
    {"no_time_left", Fault::kNone, 100, 0, 25, 27, 0},
};

class FiltersdCallbacks : public FiltersdWrapper, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(FiltersdCallbacks, ReportTheirCodes) {
  const CallbackCase& cc = GetParam();
  const DriverNlp p = hs071();
  WrapperRun w(p);
  // Has to run before the fault is switched on, because a fault would disturb the solve that fills
  // the records. The error count is reset afterwards, so it covers just the two direct calls.
  ASSERT_EQ(w.solve(), 0);   // sets the wrapper's state up for this problem
  fault = cc.fault;
  zanspace.nlperrcount = 0;
  zanspace.nlperrmax = cc.errmax;
  zanspace.nlpstarttime = zantime_();
  zanspace.nlpmaxtime = cc.seconds;
  Array1<double> xv, c, g;
  fill(xv, Vec{1, 5, 5, 1});
  fill(c, Vec{0, 0});
  fill(g, Vec(24, 7.0));
  // Neither this f nor the code below is an expected result, so a callback that fails to set them
  // is noticed.
  double f = -1.0;
  int code = -1;
  functions_(4, 2, filtersd::RV(xv.data()), f, filtersd::RV(c.data()), filtersd::RV(nullptr),
             filtersd::IV(nullptr), code);
  EXPECT_EQ(code, cc.functions_code);
  if (cc.fault == Fault::kNanObjective) {
    EXPECT_EQ(f, 0.0);
  }
  if (cc.fault == Fault::kNanRow) {
    // The marker must be stored even where the cap makes the call return 24.
    EXPECT_EQ(c(1), kNlpMissing);
  }
  if (cc.fault == Fault::kNone) {
    EXPECT_DOUBLE_EQ(f, 16.0);
  }
  gradients_(4, 2, filtersd::RV(xv.data()), filtersd::RV(g.data()), filtersd::RV(nullptr),
             filtersd::IV(nullptr), code);
  EXPECT_EQ(code, cc.gradients_code);
  if (cc.fault == Fault::kNanDerivative && code == 0) {
    EXPECT_EQ(g(1), kNlpMissing);
  }
  EXPECT_EQ(zanspace.nlperrcount, cc.errors);
}

INSTANTIATE_TEST_SUITE_P(Wrapper, FiltersdCallbacks, ::testing::ValuesIn(kCallbacks),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Retries ----------------------------------------------------------------------------------

TEST_F(FiltersdWrapper, TinyWorkspaceIsDoubledUntilTheSolveFits) {
  const DriverNlp p = hs071();
  WrapperRun first(p);
  ASSERT_EQ(first.solve(), 0);
  // Set after a finished solve, with no SetUp in between, so the next solve meets too little room.
  // Doubling gives 100, 200, 400 and so on, each a multiple of 50, which the remainder check below
  // relies on.
  filtersd::wsc.mxws = 50;
  filtersd::wsc.mxlws = 50;
  WrapperRun w(p);
  ASSERT_EQ(w.solve(), 0);
  EXPECT_NEAR(w.obj, 17.0140173, 1e-6);
  EXPECT_GT(filtersd::wsc.mxws, 50);
  EXPECT_EQ(filtersd::wsc.mxws % 50, 0);
  EXPECT_EQ(filtersd::wsc.mxws, filtersd::wsc.mxlws);
}

TEST_F(FiltersdWrapper, FullFilterIsEnlargedAndTheSolveRepeated) {
  const DriverNlp p = circle();
  WrapperRun first(p);
  ASSERT_EQ(first.solve(), 0);
  // Leaves no room for a filter entry. The retry must enlarge the workspace along with the filter
  // and still reach the usual optimum of -2.
  filtersd::defaultc.maxfil = 0;
  const int mxws = filtersd::wsc.mxws;
  WrapperRun w(p);
  ASSERT_EQ(w.solve(), 0);
  EXPECT_GE(filtersd::defaultc.maxfil, 1);
  EXPECT_GT(filtersd::wsc.mxws, mxws);
  EXPECT_NEAR(w.obj, -2.0, 1e-7);
}

TEST_F(FiltersdWrapper, TimeOutReturnsTheStartPointWithoutMultipliers) {
  zanspace.nlpmaxtime = 0.0;
  const DriverNlp p = hs071();
  WrapperRun w(p);
  // The budget of 0 is noticed in functions_, whose time-out code is 25, not in gradients_, which
  // would report 27. The point must be exactly x0, so it is compared without a tolerance.
  EXPECT_EQ(w.solve(), 25);   // the first evaluation finds no time left
  EXPECT_EQ(w.point(), p.x0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(w.pi(i), 0.0);
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(w.marg(j), 0.0);
}

}  // namespace
