// Probing against a scripted node: the split points of fixing probes, the bounds that
// infeasible and solved probes move, which variables are probed and how many per call, the
// adaptive effort and the judgement of a probe as a win.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/reduce/zanreduce.h"
#include "reduce_test_util.h"

namespace {

using reducetest::vec;

// One probe relaxation as probing asked for it.
struct Seen {
  int kind, var;
  double split, lo, up;
  double sign;  // objective probes: +1 minimise, -1 maximise the variable
};

// What a scripted probe returns: status, value, the prices flag and reduced costs.
struct Answer {
  int status = 0;
  double value = 0;
  int gotdual = 0;
  std::vector<double> marg;  // empty: all zero
  double at = std::nan("");  // where the probe point puts the probed variable (NaN: untouched)
};

class ScriptedNode final : public ZanProbeNode {
 public:
  std::function<Answer(const Seen&)> script = [](const Seen&) { return Answer{19}; };
  std::vector<Seen> seen;
  std::vector<double> violation;  // violas that every measure writes
  bool open = true;
  int fathoms = 0, accepts = 0;
  double goal = 1e51;  // the node's fathoming target

  void relax(Array1<double>& lo, Array1<double>& up, Array1<double>& x, Array1<double>& marg,
             int kind, int var, double split, const Array1<double>& pobj, double& value,
             int& status) override {
    seen.push_back({kind, var, split, lo(var), up(var), pobj(var)});
    const Answer a = script(seen.back());
    status = a.status;
    value = a.value;
    if (!std::isnan(a.at)) x(var) = a.at;
    zanspace.gotdual = a.gotdual;
    for (int i = 1; i <= marg.size(); ++i)
      marg(i) = static_cast<std::size_t>(i) <= a.marg.size() ? a.marg[i - 1] : 0.0;
  }
  int tighten(Array1<double>&, Array1<double>&) override { return 0; }
  void measure(const Array1<double>&, const Array1<double>&, const Array1<double>&) override {
    for (int i = 1; i <= zanspace.violas.size(); ++i)
      zanspace.violas(i) = static_cast<std::size_t>(i) <= violation.size() ? violation[i - 1] : 0;
  }
  void accept(const Array1<double>&) override { ++accepts; }
  void acceptstored() override {}
  void fathom() override {
    open = false;
    ++fathoms;
  }
  void unbounded() override {}
  bool alive() const override { return open; }
  double target() const override { return goal; }
  int unboundedflag() const override { return -3; }
};

class Probing : public ::testing::Test {
 protected:
  void SetUp() override {
    reducetest::freshState();
    zanproberesetruns_();
    setup(1, 0);
  }

  // n variables, the first numint of them integer, all eligible; one probe per call, fixing
  // probes only, both sides, no range reduction afterwards.
  void setup(int n, int numint) {
    ZanSpace& s = zanspace;
    s.n = s.norig = n;
    s.numint = numint;
    s.numbranch = n;
    s.pdo = 1, s.pxdo = 0, s.pauto = 0, s.pbin = 0, s.twoways = 1, s.redbranch = 0;
    s.tdo = 0, s.pmdo = 1, s.opennodes = 1, s.numsolfound = 0, s.firstfeas = -1;
    ASSERT_EQ(zanmem::zanchksizelogical(s.branchit, n), 0);
    ASSERT_EQ(zanmem::zanchksizereal(s.violas, n), 0);
    for (int i = 1; i <= n; ++i) s.branchit(i) = 1;
    lo = up = ylevel = work = vec(std::vector<double>(static_cast<std::size_t>(n), 0.0));
    node.violation.assign(static_cast<std::size_t>(n), 1.0);
  }

  void box(int j, double l, double u, double y) { lo(j) = l, up(j) = u, ylevel(j) = y; }

  int probe() {
    changed = won = 0;
    zanprobe_(node, lo, up, ylevel, work, zanspace.n, 1e-6, 1e-6, changed, won);
    return changed;
  }

  static Array1<double> vec(const std::vector<double>& v) {
    Array1<double> a;
    EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
    for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
    return a;
  }

  ScriptedNode node;
  Array1<double> lo, up, ylevel, work;
  int changed = 0, won = 0;
};

// ---- Split points and the bounds that one probe moves ----------------------------------------

struct SplitCase {
  const char* name;
  int integer;
  double y;                  // the node's relaxation value in [0, 10]
  double left, right;        // expected split points
  int leftstatus, rightstatus;
  double newlo, newup;
};

const SplitCase kSplits[] = {
    {"integer_left_infeasible_raises_lower_bound_past_split", 1, 6, 1, 9, 1, 19, 2, 10},
    {"integer_right_infeasible_lowers_upper_bound_below_split", 1, 6, 1, 9, 19, 1, 0, 8},
    {"continuous_splits", 0, 6, 1.98, 8.68, 19, 19, 0, 10},
    {"continuous_left_infeasible_raises_to_split", 0, 6, 1.98, 8.68, 1, 19, 1.98, 10},
    {"continuous_both_infeasible_empty_the_box", 0, 6, 1.98, 8.68, 1, 1, 1.98, 8.68},
};

class ProbeSplit : public Probing, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ProbeSplit, FixingProbesCutInfeasibleEndParts) {
  const SplitCase& c = GetParam();
  setup(1, c.integer);
  box(1, 0, 10, c.y);
  node.script = [&c](const Seen& q) {
    return Answer{q.kind < 0 ? c.leftstatus : c.rightstatus, 0, 1, {5}};  // stale prices
  };
  probe();
  ASSERT_EQ(node.seen.size(), 2U);
  EXPECT_EQ(node.seen[0].kind, -1);
  EXPECT_NEAR(node.seen[0].split, c.left, 1e-6);
  EXPECT_EQ(node.seen[1].kind, 1);
  EXPECT_NEAR(node.seen[1].split, c.right, 1e-6);
  EXPECT_NEAR(lo(1), c.newlo, 1e-6);
  EXPECT_NEAR(up(1), c.newup, 1e-6);
  EXPECT_EQ(changed, c.leftstatus == 1 || c.rightstatus == 1 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Zanprobefix, ProbeSplit, ::testing::ValuesIn(kSplits),
                         [](const auto& i) { return std::string(i.param.name); });

// A solved probe's reduced costs tighten the box through the node's target: j held in
// [0, 1.98] with value 4 and price -1 on j (its probe bound is the active one) gives, with the
// target 5, x_j >= 1.98 - (5 - 4) / 1 = 0.98 over the node box. A price of the other sign
// belongs to j's lower bound, which the probe did not move: it bounds j from above instead,
// x_j <= 0 + (5 - 4) / 1.
struct PriceCase {
  const char* name;
  double price, at;  // j's reduced cost and its value in the probe point
  double newlo, newup;
};

const PriceCase kPrices[] = {
    {"price_of_the_probe_bound_raises_the_lower_bound", -1, 1.98, 0.98, 10},
    {"price_of_the_lower_bound_lowers_the_upper_bound", 1, 0, 0, 1},
    {"no_price_moves_nothing", 0, 1.98, 0, 10},
};

class ProbePrices : public Probing, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(ProbePrices, OnlyAPriceOfTheProbedBoundMovesItAcrossTheSplit) {
  const PriceCase& c = GetParam();
  box(1, 0, 10, 6);
  zanspace.twoways = 0;  // 6 lies nearer the upper bound: the left side only
  node.goal = 5;
  node.script = [&c](const Seen&) { return Answer{0, 4, 1, {c.price}, c.at}; };
  probe();
  ASSERT_EQ(node.seen.size(), 1U);
  EXPECT_NEAR(lo(1), c.newlo, 1e-6);  // profra is 0.67 in single precision
  EXPECT_NEAR(up(1), c.newup, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Zanprobefix, ProbePrices, ::testing::ValuesIn(kPrices),
                         [](const auto& i) { return std::string(i.param.name); });

// An infeasible probe's prices are stale even when the flag says they came back: only the
// infeasible side's bound moves.
TEST_F(Probing, InfeasibleProbeUsesNoPrices) {
  setup(2, 0);
  box(1, 0, 10, 6);
  box(2, 0, 10, 0);
  node.violation = {1.0, 0.0};
  node.script = [](const Seen& q) {
    return q.kind < 0 ? Answer{1, 1e51, 1, {-100, 100}} : Answer{19};
  };
  probe();
  EXPECT_NEAR(lo(1), 1.98, 1e-6);
  EXPECT_EQ(up(1), 10);
  EXPECT_EQ(lo(2), 0);
  EXPECT_EQ(up(2), 10);
}

// ---- Objective probes -----------------------------------------------------------------------

TEST_F(Probing, ObjectiveProbeMovesBothBounds) {
  box(1, 0, 10, 6);
  zanspace.pxdo = 1;
  node.script = [](const Seen& q) {
    EXPECT_EQ(q.kind, 2);
    return Answer{0, q.sign > 0 ? 3.0 : -7.0};  // min x = 3, max x = 7
  };
  probe();
  ASSERT_EQ(node.seen.size(), 2U);
  EXPECT_EQ(node.seen[0].sign, 1);
  EXPECT_EQ(node.seen[1].sign, -1);
  EXPECT_EQ(lo(1), 3);
  EXPECT_EQ(up(1), 7);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(zanspace.pobj(1), 0);  // the probe's objective is cleared again
}

TEST_F(Probing, InfeasibleObjectiveProbeFathomsTheNode) {
  box(1, 0, 10, 6);
  zanspace.pxdo = 1;
  node.script = [](const Seen&) { return Answer{1}; };
  probe();
  EXPECT_EQ(node.fathoms, 1);
  EXPECT_EQ(node.seen.size(), 1U);
  EXPECT_EQ(changed, 1);
}

TEST_F(Probing, FailedOrUnboundedObjectiveProbeMovesNothing) {
  box(1, 0, 10, 6);
  zanspace.pxdo = 1;
  node.script = [](const Seen& q) { return q.sign > 0 ? Answer{19, 3} : Answer{0, -1e51}; };
  probe();
  EXPECT_EQ(lo(1), 0);
  EXPECT_EQ(up(1), 10);
  EXPECT_EQ(changed, 0);
}

// ---- Which variables, and how many ----------------------------------------------------------

TEST_F(Probing, IneligibleVariablesAreNeverProbed) {
  setup(3, 1);
  zanspace.pdo = 3;
  box(1, 0, 1, 0.5);      // a binary, with pbin 0
  box(2, 0, 0.05, 0.02);  // a narrow continuous range
  box(3, 0, 10, 5);
  node.violation = {9, 8, 1e-7};  // the wide one is hardly violated
  EXPECT_EQ(probe(), 0);
  EXPECT_TRUE(node.seen.empty());
  node.violation = {9, 8, 1};
  probe();
  ASSERT_EQ(node.seen.size(), 2U);
  EXPECT_EQ(node.seen[0].var, 3);
}

TEST_F(Probing, OneSidedProbeTakesTheSideAwayFromTheValue) {
  zanspace.twoways = 0;
  box(1, 0, 1, 0.9);
  probe();
  ASSERT_EQ(node.seen.size(), 1U);
  EXPECT_EQ(node.seen[0].kind, -1);
  box(1, 0, 1, 0.1);
  node.seen.clear();
  probe();
  ASSERT_EQ(node.seen.size(), 1U);
  EXPECT_EQ(node.seen[0].kind, 1);
}

TEST_F(Probing, AtMostPdoVariablesPerCallInOrderOfViolation) {
  setup(4, 0);
  zanspace.pdo = 3;
  for (int j = 1; j <= 4; ++j) box(j, 0, 10, 5);
  node.violation = {1, 4, 3, 2};
  probe();  // nothing changes, yet every probe counts
  ASSERT_EQ(node.seen.size(), 6U);
  EXPECT_EQ(node.seen[0].var, 2);
  EXPECT_EQ(node.seen[2].var, 3);
  EXPECT_EQ(node.seen[4].var, 4);
}

TEST_F(Probing, WithPdoZeroEveryTenthCallProbesOneVariable) {
  setup(2, 0);
  zanspace.pdo = 0;
  box(1, 0, 10, 5);
  box(2, 0, 10, 5);
  std::vector<int> probed;
  for (int call = 1; call <= 20; ++call) {
    node.seen.clear();
    probe();
    if (!node.seen.empty()) probed.push_back(call);
    EXPECT_LE(node.seen.size(), 2U);  // one variable, both sides
  }
  EXPECT_EQ(probed, (std::vector<int>{10, 20}));
}

// ---- Adaptive effort and wins ---------------------------------------------------------------

struct WinCase {
  const char* name;
  double lo0, up0, lo1, up1;
  bool win;
};

const WinCase kWins[] = {
    {"halved_range", 0, 10, 0, 5, true},
    {"range_shrunk_by_ten_percent", 0, 10, 1, 10, false},
    {"missing_lower_bound_found", -1e51, 10, -3, 10, true},
    {"missing_upper_bound_found", 0, 1e51, 0, 1e19, true},
};

class ProbeWin : public Probing, public ::testing::WithParamInterface<WinCase> {};

// One objective probe that moves the bounds from the first box to the second.
TEST_P(ProbeWin, JudgedByTheShrinkOfTheRange) {
  const WinCase& c = GetParam();
  zanspace.pauto = 1;
  zanspace.pxdo = 1;
  box(1, c.lo0, c.up0, 0);
  node.script = [&c](const Seen& q) { return Answer{0, q.sign > 0 ? c.lo1 : -c.up1}; };
  probe();
  EXPECT_EQ(won, c.win ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Zanprobe, ProbeWin, ::testing::ValuesIn(kWins),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Probing, RunsOfWinsAndFailsChangeTheEffort) {
  setup(3, 0);
  ZanSpace& s = zanspace;
  s.pauto = 1, s.pdo = 1, s.pxdo = 1, s.manyprobes = 5, s.numbranch = 2;
  // Each objective probe cuts a quarter of the range off its end: a win.
  node.script = [](const Seen& q) {
    const double quarter = (q.up - q.lo) / 4;
    return Answer{0, q.sign > 0 ? q.lo + quarter : -(q.up - quarter)};
  };
  for (int call = 1; call <= 5; ++call) {
    box(1, 0, 8, 4);
    EXPECT_EQ(s.pdo, 1) << call;
    probe();
  }
  EXPECT_EQ(s.pdo, 2);
  EXPECT_EQ(s.pxdo, 2);
  for (int call = 1; call <= 10; ++call) {  // wins never raise pdo above numbranch
    box(1, 0, 8, 4);
    box(2, 0, 8, 4);
    probe();
  }
  EXPECT_EQ(s.pdo, 2);
  node.script = [](const Seen&) { return Answer{19}; };  // probes that move nothing
  for (int call = 1; call <= 3; ++call) {  // two fails a call
    box(1, 0, 8, 4);
    box(2, 0, 8, 4);
    probe();
  }
  EXPECT_EQ(s.pdo, 1);
  EXPECT_EQ(s.pxdo, 1);
  for (int call = 1; call <= 20; ++call) probe();
  EXPECT_EQ(s.pdo, 0);  // never below 0
  EXPECT_EQ(s.pxdo, 0);
}

}  // namespace
