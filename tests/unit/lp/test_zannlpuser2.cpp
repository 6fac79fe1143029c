// Node lower bounding on small models built by the front end: the bound never exceeds the
// objective of a feasible point of the box, the initial rows stay with the node whose LP
// holds them, the number of LP solves and the method of each, the objective limit, the
// interval bound when the LP gives none, and the families asked for in the cut rounds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lower_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using lowertest::Node;
using lowertest::Result;
using lowertest::wraps;

const std::string kQuiet =
    "OPTIONS { lpsol: 8; maxtime: 20; prlevel: 0; summary: 0; results: 0; times: 0; }\n";

/// min -x*y subject to x + y <= 1 on [0,1]^2; optimum -0.25 at (0.5, 0.5).
const std::string kProductUnderBudget = kQuiet +
    "VARIABLES x, y;\n"
    "LOWER_BOUNDS { x: 0; y: 0; }\n"
    "UPPER_BOUNDS { x: 1; y: 1; }\n"
    "EQUATIONS c;\n"
    "c: x + y <= 1;\n"
    "OBJ: minimize -x*y;\n";

/// min x*y on [-1,1]^2; optimum -1 at (1,-1) and (-1,1).
const std::string kSaddle = kQuiet +
    "VARIABLES x, y;\n"
    "LOWER_BOUNDS { x: -1; y: -1; }\n"
    "UPPER_BOUNDS { x: 1; y: 1; }\n"
    "OBJ: minimize x*y;\n";

/// max x*y subject to x + 2y <= 4 on [0,4]^2; optimum 2 at (2, 1).
const std::string kMaxProduct = kQuiet +
    "VARIABLES x, y;\n"
    "LOWER_BOUNDS { x: 0; y: 0; }\n"
    "UPPER_BOUNDS { x: 4; y: 4; }\n"
    "EQUATIONS c;\n"
    "c: x + 2*y <= 4;\n"
    "OBJ: maximize x*y;\n";

/// min x^2 - x*y + y subject to x + y >= 1 on [0,2]^2: a square, a product and a row.
const std::string kSquareAndProduct = kQuiet +
    "VARIABLES x, y;\n"
    "LOWER_BOUNDS { x: 0; y: 0; }\n"
    "UPPER_BOUNDS { x: 2; y: 2; }\n"
    "EQUATIONS c;\n"
    "c: x + y >= 1;\n"
    "OBJ: minimize x^2 - x*y + y;\n";

/// min x + y subject to x - y <= 100 on [0,10]^2: a linear model.
const std::string kLinear = kQuiet +
    "VARIABLES x, y;\n"
    "LOWER_BOUNDS { x: 0; y: 0; }\n"
    "UPPER_BOUNDS { x: 10; y: 10; }\n"
    "EQUATIONS c;\n"
    "c: x - y <= 100;\n"
    "OBJ: minimize x + y;\n";

struct Model {
  const char* name;
  const std::string* text;
  double lo, up;                                 // root box of both variables
  std::function<bool(double, double)> feasible;  // the model's rows
  std::function<double(double, double)> f;       // objective in minimisation form
};

const Model kModels[] = {
    {"product_under_budget", &kProductUnderBudget, 0, 1,
     [](double x, double y) { return x + y <= 1 + 1e-12; },
     [](double x, double y) { return -x * y; }},
    {"saddle", &kSaddle, -1, 1, [](double, double) { return true; },
     [](double x, double y) { return x * y; }},
    {"max_product", &kMaxProduct, 0, 4,
     [](double x, double y) { return x + 2 * y <= 4 + 1e-12; },
     [](double x, double y) { return -x * y; }},
    {"square_and_product", &kSquareAndProduct, 0, 2,
     [](double x, double y) { return x + y >= 1 - 1e-12; },
     [](double x, double y) { return x * x - x * y + y; }},
};

/// Smallest objective over a grid of the box's feasible points; +infinity when none.
double bestfeasible(const Model& m, double xl, double xu, double yl, double yu) {
  double best = 1e300;
  const int steps = 8;
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; j <= steps; ++j) {
      const double x = xl + (xu - xl) * i / steps, y = yl + (yu - yl) * j / steps;
      if (m.feasible(x, y)) best = std::min(best, m.f(x, y));
    }
  return best;
}

struct Setting {
  const char* name;
  int noutiter;
  bool mccormick;
  bool cutoff;  // the node's upper limits just above the optimum, a feasible point known
};

const Setting kSettings[] = {{"lp_only", 0, false, false},
                             {"rounds", 4, false, false},
                             {"mccormick_lp_only", 0, true, false},
                             {"mccormick_rounds", 4, true, false},
                             {"rounds_with_cutoff", 4, false, true},
                             {"mccormick_rounds_with_cutoff", 4, true, true}};

// The bound of a box never exceeds the objective of a feasible point in it (the box as
// given, before the range reduction of the search).
// With a cutoff the guarantee covers the points below it: a box without one may be closed.
void expectvalid(const Model& m, const Node& node, const std::string& where) {
  const double best = bestfeasible(m, node.lo[0], node.up[0], node.lo[1], node.up[1]);
  const Result r = lowertest::lowerbound(node);
  if (best <= node.zubnode) {
    EXPECT_EQ(r.status, 0) << where;
    EXPECT_LE(r.value, best + 1e-6) << where;
  } else {
    EXPECT_TRUE(r.status == 1 || r.status == 0) << where;
  }
}

// Every box of a 3x3 split of the root box as a node of its own (its LP rebuilt), then its
// lower-left quarter as its child (the LP inherited, the child's initial rows in the store).
TEST(LowerBound, NeverAboveAFeasiblePointOfTheBox) {
  for (const Model& m : kModels) {
    for (const Setting& st : kSettings) {
      const int rc = lowertest::run(*m.text, [&] {
        zanspace.noutiter = st.noutiter;
        if (st.noutiter > 0) zanspace.ldenv = st.noutiter;  // keeps the rounds running
        wraps().mccormick = st.mccormick;
        const double cutoff = st.cutoff ? bestfeasible(m, m.lo, m.up, m.lo, m.up) + 1e-3 : 1e51;
        double record[64] = {};
        const int k = 3;
        const double w = (m.up - m.lo) / k;
        int id = 1;
        for (int i = 0; i < k; ++i)
          for (int j = 0; j < k; ++j) {
            const std::string where = std::string(m.name) + "/" + st.name + " box " +
                                      std::to_string(i) + "," + std::to_string(j);
            Node node;
            node.lo = {m.lo + i * w, m.lo + j * w};
            node.up = {m.lo + (i + 1) * w, m.lo + (j + 1) * w};
            node.id = ++id;
            node.parent = 0;
            node.level = 1;
            node.zubnode = node.zubreducenode = cutoff;
            node.feasknown = st.cutoff ? 1 : 0;
            zannodestart_(node.id, node.parent, record);
            expectvalid(m, node, where);
            Node child = node;
            child.parent = node.id;
            child.id = ++id;
            child.level = 2;
            child.up = {node.lo[0] + w / 2, node.lo[1] + w / 2};
            zannodestart_(child.id, child.parent, record);
            expectvalid(m, child, where + " child");
          }
      });
      EXPECT_EQ(rc, 0) << m.name;
    }
  }
}

// The McCormick rows reach the node LP: on the root box of the budget model the bound is the
// McCormick bound -0.5 (the interval bound alone gives -1), and it stays at most the
// optimum -0.25.
TEST(LowerBound, InitialRowsOfTheNodeAreInItsLp) {
  lowertest::run(kProductUnderBudget, [] {
    zanspace.noutiter = 0;
    wraps().mccormick = true;
    Node root;
    root.lo = {0, 0}, root.up = {1, 1};
    const Result r = lowertest::lowerbound(root);
    EXPECT_EQ(r.status, 0);
    EXPECT_NEAR(r.value, -0.5, 1e-7);
    ASSERT_EQ(wraps().targets.size(), 1u);
    EXPECT_EQ(wraps().targets[0], ZanInitTarget::kBuffer);
  });
}

// A node fathomed before its lower bounding sits between a node and its child; the node LP is
// rebuilt for both, so the child's initial rows must go to the LP, not to the store: its
// bound is the fresh bound of its box (-0.2 on x in [0, 0.25]; without its rows -0.25).
TEST(LowerBound, ChildAfterANodeFathomedBeforeLowerBoundingGetsItsRows) {
  lowertest::run(kProductUnderBudget, [] {
    zanspace.noutiter = 0;
    wraps().mccormick = true;
    double record[64] = {};
    auto bound = [](int id, int parent, double xup) {
      Node node;
      node.lo = {0, 0}, node.up = {xup, 1};
      node.id = id, node.parent = parent, node.level = id > 1 ? 1 : 0;
      return lowertest::lowerbound(node);
    };
    zannodestart_(1, 0, record);
    EXPECT_NEAR(bound(1, 0, 1).value, -0.5, 1e-7);
    zannodestart_(2, 1, record);  // inherits the root's LP
    const Result two = bound(2, 1, 0.5);
    EXPECT_EQ(wraps().targets.back(), ZanInitTarget::kStore);
    EXPECT_LE(two.value, -0.25 + 1e-7);
    zannodestart_(4, 3, record);  // another node: the LP is rebuilt; it is fathomed at once
    zannodestart_(5, 2, record);  // a child of node 2: rebuilt again
    const Result five = bound(5, 2, 0.25);
    EXPECT_EQ(wraps().targets.back(), ZanInitTarget::kBuffer);
    EXPECT_NEAR(five.value, -0.2, 1e-7);
  });
}

// The same node again, with its LP untouched: its rows wait in the store and the LP still
// holds them.
TEST(LowerBound, SameNodeAgainUsesTheStoreAndKeepsItsBound) {
  lowertest::run(kProductUnderBudget, [] {
    zanspace.noutiter = 0;
    wraps().mccormick = true;
    Node root;
    root.lo = {0, 0}, root.up = {1, 1};
    const Result first = lowertest::lowerbound(root);
    root.pass = 2;
    const Result second = lowertest::lowerbound(root);
    ASSERT_EQ(wraps().targets.size(), 2u);
    EXPECT_EQ(wraps().targets[1], ZanInitTarget::kStore);
    EXPECT_NEAR(second.value, first.value, 1e-9);
    EXPECT_GT(zanrowmngtstruct.initcnt, 0);
  });
}

// Rounds of row generation whose rows raise the bound by `step` each round: the rounds end
// at the first re-solve that moves it by at most min(epsa, 1e-6), and never run with noutiter
// 0. (The rows are the test's own, valid for nothing but the count.)
TEST(LowerBound, RoundsEndWhenTheBoundStopsMoving) {
  struct Case {
    const char* name;
    int noutiter;
    double step, epsa;
    std::size_t solves;
  };
  const Case cases[] = {{"no_rounds", 0, 0.1, 1e-6, 1},   {"no_move", 4, 0, 1e-6, 2},
                        {"tiny_move", 4, 5e-7, 1e-6, 2},  {"moves", 4, 0.1, 1e-6, 5},
                        {"loose_epsa_stops_at_1e-6_only", 4, 5e-6, 1e-5, 5}};
  for (const Case& c : cases) {
    lowertest::run(kProductUnderBudget, [&] {
      zanspace.noutiter = c.noutiter;
      zanspace.ldenv = 4;  // a family level that keeps the rounds running
      zanspace.epsa = c.epsa;
      const int w = zanspace.bilw(1);
      wraps().roundrows = [&, w](int round, const Array1<double>&) {
        ZanRowMngt& r = zanrowmngtstruct;
        const double vals[1] = {1};
        const int cols[1] = {w};
        // w <= 0.5 - step * round: the objective -w rises by step per round.
        ASSERT_EQ(zanappendrow_(r.rowa, r.rowia, r.rowja, r.rowlr, r.rowur, r.rowglob, r.rowcnt,
                                r.rownnz, r.rowcntmax, r.rownnzmax, 1, vals, cols,
                                -zanspace.infinity, 0.5 - c.step * round, 0),
                  0);
      };
      Node root;
      root.lo = {0, 0}, root.up = {1, 1};
      const Result r = lowertest::lowerbound(root);
      EXPECT_EQ(r.status, 0) << c.name;
      EXPECT_EQ(wraps().solves.size(), c.solves) << c.name;
    });
  }
}

// A re-solve that fails after an optimal LP undoes the round: the bound, box and rows are
// those of the round's start, with status 0.
TEST(LowerBound, FailedReSolveRollsTheRoundBack) {
  lowertest::run(kProductUnderBudget, [] {
    zanspace.noutiter = 4;
    zanspace.ldenv = 4;
    const int w = zanspace.bilw(1);
    wraps().roundrows = [w](int, const Array1<double>&) {
      ZanRowMngt& r = zanrowmngtstruct;
      const double vals[1] = {1};
      const int cols[1] = {w};
      ASSERT_EQ(zanappendrow_(r.rowa, r.rowia, r.rowja, r.rowlr, r.rowur, r.rowglob, r.rowcnt,
                              r.rownnz, r.rowcntmax, r.rownnzmax, 1, vals, cols,
                              -zanspace.infinity, 0.5, 0),
                0);
    };
    wraps().script = [](int k, int& status, double& value, double&) {
      if (k != 1) return false;
      status = 19;  // the re-solve of round 1 fails, leaving a value next to the old one
      value = -1;
      return true;
    };
    Node root;
    root.lo = {0, 0}, root.up = {1, 1};
    const Result r = lowertest::lowerbound(root);
    EXPECT_EQ(r.status, 0);
    EXPECT_NEAR(r.value, -0.5, 1e-7);  // the first LP's McCormick bound
    ASSERT_EQ(wraps().solves.size(), 2u);
    EXPECT_EQ(zanrowmngtstruct.lpnumrows, wraps().solves[0].lprows);
    EXPECT_EQ(zanrowmngtstruct.lcutsizerow, wraps().solves[0].lprows - 1);  // one root row
    EXPECT_DOUBLE_EQ(r.ub(1), 1);
  });
}

// LP method of each solve with lpalg 0: the first solve of the run uses method 1 (the saved
// ptype starts at 2), later plain solves and every cut round method 2; lpalg is 0 again
// after every call. A set lpalg is used as it is.
TEST(LowerBound, LpMethodOfEachSolve) {
  struct Case {
    const char* name;
    int lpalg;
    std::vector<int> seen;
  };
  const Case cases[] = {{"automatic", 0, {1, 2, 2, 2}}, {"fixed", 1, {1, 1, 1, 1}}};
  for (const Case& c : cases) {
    lowertest::run(kProductUnderBudget, [&] {
      zanspace.noutiter = 1;
      zanspace.ldenv = 4;
      zanspace.lpalg = c.lpalg;
      const int w = zanspace.bilw(1);
      wraps().roundrows = [w](int, const Array1<double>&) {
        ZanRowMngt& r = zanrowmngtstruct;
        const double vals[1] = {1};
        const int cols[1] = {w};
        ASSERT_EQ(zanappendrow_(r.rowa, r.rowia, r.rowja, r.rowlr, r.rowur, r.rowglob,
                                r.rowcnt, r.rownnz, r.rowcntmax, r.rownnzmax, 1, vals, cols,
                                -zanspace.infinity, 0.4, 0),
                  0);
      };
      Node root;
      root.lo = {0, 0}, root.up = {1, 1};
      lowertest::lowerbound(root);
      EXPECT_EQ(zanspace.lpalg, c.lpalg) << c.name;
      root.pass = 2;
      lowertest::lowerbound(root);
      std::vector<int> seen;
      for (const lowertest::SolveSeen& s : wraps().solves) seen.push_back(s.lpalg);
      EXPECT_EQ(seen, c.seen) << c.name;
    });
  }
}

// The objective limit of the node LP: the node's cutoff with the objective cut on, none
// without it; an alternative-objective solve gets no limit but, with the objective cut on,
// the objective row with the cutoff as upper side, and leaves the LP as it found it.
TEST(LowerBound, ObjectiveLimitAndObjectiveRow) {
  struct Case {
    const char* name;
    int obttdo, ptype;
    double limit, value;
  };
  // min x + y on [0,10]^2 with cutoff 3; the alternative objective is -x.
  const Case cases[] = {{"plain_with_cut", 1, 0, 3, 0},
                        {"plain_without_cut", 0, 0, 1e51, 0},
                        {"altobj_with_cut", 1, 2, 1e51, -3},
                        {"altobj_without_cut", 0, 2, 1e51, -10}};
  for (const Case& c : cases) {
    lowertest::run(kLinear, [&] {
      zanspace.noutiter = 0;
      zanspace.obttdo = c.obttdo;
      Node node;
      node.lo = {0, 0}, node.up = {10, 10};
      node.zubnode = node.zubreducenode = 3;
      node.ptype = c.ptype;
      node.altobj = {-1, 0};
      const int rows = zanrowmngtstruct.lpnumrows;
      const Result r = lowertest::lowerbound(node);
      ASSERT_EQ(wraps().solves.size(), 1u) << c.name;
      EXPECT_EQ(wraps().solves[0].limit, c.limit) << c.name;
      EXPECT_EQ(r.status, 0) << c.name;
      EXPECT_NEAR(r.value, c.value, 1e-7) << c.name;
      if (c.ptype != 0) {
        EXPECT_EQ(zanrowmngtstruct.lpnumrows, rows) << c.name;
      }
    });
  }
}

// The interval bound of the objective row replaces an LP result that is no bound (trouble,
// a limit stop, an unbounded LP) or a weaker one, with status 0, no reduced costs and the
// point inside the box; infeasible results and probes keep what the LP said.
TEST(LowerBound, IntervalBoundWhenTheLpGivesNone) {
  struct Case {
    const char* name;
    int ptype, lpstatus;
    double lpvalue;
    int status;
    double value;
  };
  const double inf = 1e51;
  // Budget model on x in [0, 0.5], y in [0, 1]: -w with w in [0, 0.5], interval bound -0.5.
  const Case cases[] = {{"trouble", 0, 19, 7, 0, -0.5},
                        {"unbounded", 0, 0, -inf, 0, -0.5},
                        {"weaker_than_interval", 0, 0, -3, 0, -0.5},
                        {"stronger_than_interval", 0, 0, -0.4, 0, -0.4},
                        {"infeasible", 0, 1, inf, 1, inf},
                        {"probe_in_trouble", 1, 19, 7, 19, 7}};
  for (const Case& c : cases) {
    lowertest::run(kProductUnderBudget, [&] {
      zanspace.noutiter = 0;
      wraps().script = [&](int, int& status, double& value, double& dualvalue) {
        status = c.lpstatus;
        value = dualvalue = c.lpvalue;
        return true;
      };
      Node node;
      node.lo = {0, 0}, node.up = {0.5, 1};
      node.ptype = c.ptype;
      node.pvar = c.ptype != 0 ? 1 : 0;
      node.newbound = 0.25;
      const int rows = zanrowmngtstruct.lpnumrows;
      const Result r = lowertest::lowerbound(node);
      if (c.ptype != 0) {
        EXPECT_EQ(zanrowmngtstruct.lpnumrows, rows) << c.name;  // the probe's rows are gone
      }
      EXPECT_EQ(r.status, c.status) << c.name;
      EXPECT_NEAR(r.value, c.value, 1e-7) << c.name;
      for (int i = 1; i <= zanspace.n; ++i) {
        EXPECT_GE(r.x(i), r.lb(i)) << c.name;
        EXPECT_LE(r.x(i), r.ub(i)) << c.name;
      }
    });
  }
}

// A cutoff below every objective value of the box: range reduction in the first round
// proves the box infeasible and the node ends with status 1.
TEST(LowerBound, CutoffBelowTheBoxMakesTheNodeInfeasible) {
  lowertest::run(kProductUnderBudget, [] {
    zanspace.noutiter = 2;
    zanspace.ldenv = 2;
    Node node;
    node.lo = {0, 0}, node.up = {1, 1};
    node.zubnode = node.zubreducenode = -2;  // -x*y >= -1 on the box
    const Result r = lowertest::lowerbound(node);
    EXPECT_EQ(r.status, 1);
  });
}

// Families of a round by the node's convexity code: the multilinear and bilinear families
// take part only at codes up to 1, the convex family always (its option permitting).
TEST(LowerBound, FamiliesOfARoundFollowTheConvexityCode) {
  struct Case {
    int code;
    bool nonconvex;
  };
  const Case cases[] = {{-1, true}, {0, true}, {1, true}, {2, false}, {3, false}};
  for (const Case& c : cases) {
    lowertest::run(kProductUnderBudget, [&] {
      zanspace.noutiter = 1;
      zanspace.iscvxdo = 0;
      zanspace.multrel = zanspace.bilrel = zanspace.cvxrel = 4;
      zanspace.thisnodeisconvex = c.code;
      Node root;
      root.lo = {0, 0}, root.up = {1, 1};
      lowertest::lowerbound(root);
      ASSERT_EQ(wraps().flags.size(), 1u) << c.code;
      EXPECT_EQ(wraps().flags[0].mult, c.nonconvex) << c.code;
      EXPECT_EQ(wraps().flags[0].bil, c.nonconvex) << c.code;
      EXPECT_TRUE(wraps().flags[0].cvx) << c.code;
    });
  }
}

}  // namespace

namespace {

// Without a MIP relaxation to solve, a request for one falls back to the LP relaxation: the
// node gets its LP bound from one LP solve.
TEST(LowerBound, MipRequestIsFinalWhenTheMipIsSolved) {
  lowertest::run(kProductUnderBudget, [] {
    zanspace.noutiter = 0;
    Node root;
    root.lo = {0, 0}, root.up = {1, 1};
    root.mipflag = 1;
    const int before = zanmipstruct.totalmip;
    const Result r = lowertest::lowerbound(root);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(zanmipstruct.totalmip, before + 1);
    EXPECT_EQ(wraps().solves.size(), 0u);  // no LP relaxation after a solved MIP
    EXPECT_LE(r.value, -0.25 + 1e-7);
  });
}

}  // namespace
