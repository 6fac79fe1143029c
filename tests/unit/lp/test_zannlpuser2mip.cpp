// MIP relaxation of a node on a MINLP with binaries: whatever the MIP solve's limits, the
// node's bound never passes the best point of its box, an infeasible box is found
// infeasible, exactly one MIP is solved per call without MIP rounds, and the local solves
// with the integers fixed follow their limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "knapsack_model.h"
#include "lower_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using lowertest::Node;
using lowertest::Result;

const std::string kKnapsack =
    std::string("OPTIONS { lpsol: 8; maxtime: 20; prlevel: 0; summary: 0; results: 0; "
                "times: 0; }\n") +
    lptest::kKnapsackBody;

constexpr double kNone = 1e51;  // no feasible point in the box

struct Box {
  const char* name;
  std::vector<double> lo, up;
  double best;  // best objective over the box, by enumeration of the packings
};

const Box kBoxes[] = {
    {"root", {0, 0, 0, 0}, {1, 1, 1, 10}, -12.25},
    {"without_y1", {0, 0, 0, 0}, {0, 1, 1, 10}, -7.0},
    {"y1_without_y3", {1, 0, 0, 0}, {1, 1, 0, 10}, -11.25},
    {"x_small", {0, 0, 0, 0}, {1, 1, 1, 2}, -12.16},
    {"every_item", {1, 1, 1, 0}, {1, 1, 1, 10}, kNone},
};

struct Setting {
  const char* name;
  int minnodes, maxnodes, nlpfix, rounds;
};

const Setting kSettings[] = {
    {"defaults", 10, 10000, 3, 0},
    {"node_limit_of_one", 0, 1, 3, 0},
    {"node_limit_of_zero", 0, 0, 3, 0},
    {"no_fixed_integer_solves", 10, 10000, 0, 0},
    {"two_mip_rounds", 10, 10000, 3, 2},
};

Node nodeof(const Box& b, int id) {
  Node n;
  n.lo = b.lo;
  n.up = b.up;
  n.id = id;
  n.parent = id == 1 ? 0 : 1;
  n.level = id == 1 ? 0 : 1;
  return n;
}

TEST(MipRelaxation, NeverAboveTheBestPointOfTheBox) {
  for (const Setting& st : kSettings) {
    const int rc = lowertest::run(kKnapsack, [&] {
      zanspace.mipminnodes = st.minnodes;
      zanspace.mipmaxnodes = st.maxnodes;
      zanspace.nlpfixpermip = st.nlpfix;
      zanspace.mipnoutiter = st.rounds;
      double record[64] = {};
      int id = 0;
      for (const Box& b : kBoxes) {
        const std::string where = std::string(st.name) + " " + b.name;
        Node node = nodeof(b, ++id);
        zannodestart_(node.id, node.parent, record);
        const Result lp = lowertest::lowerbound(node);  // the pass that fills the node LP
        node.mipflag = 1;
        node.pass = 2;
        const int before = zanmipstruct.totalmip;
        const Result r = lowertest::lowerbound(node);
        if (b.best >= kNone) {
          EXPECT_EQ(r.status, 1) << where;
          continue;
        }
        if (st.rounds == 0) {
          EXPECT_EQ(zanmipstruct.totalmip, before + 1) << where;
        }
        ASSERT_EQ(r.status, 0) << where;
        EXPECT_LE(r.value, b.best + 1e-6) << where;
        EXPECT_LE(lp.value, b.best + 1e-6) << where;
      }
    });
    EXPECT_EQ(rc, 0) << st.name;
  }
}

TEST(MipRelaxation, FixedIntegerSolvesFollowTheirLimit) {
  for (const int limit : {0, 3}) {
    const int rc = lowertest::run(kKnapsack, [&] {
      zanspace.nlpfixpermip = limit;
      zanmipstruct.nodesfromlastmipnlp = 50;  // a solve is due whatever the screening says
      double record[64] = {};
      Node node = nodeof(kBoxes[0], 1);
      zannodestart_(node.id, node.parent, record);
      static_cast<void>(lowertest::lowerbound(node));
      node.mipflag = 1;
      node.pass = 2;
      const double before = zanmipstruct.nlpfixtottime;
      const Result r = lowertest::lowerbound(node);
      ASSERT_EQ(r.status, 0);
      EXPECT_EQ(r.lbpoint, 1);  // the best MIP solution is a candidate point in any case
      // Every local solve with the integers fixed is timed: none runs with a limit of 0.
      if (limit == 0) {
        EXPECT_EQ(zanmipstruct.nlpfixtottime, before);
      } else {
        EXPECT_GT(zanmipstruct.nlpfixtottime, before);
      }
      EXPECT_EQ(zanmipstruct.nodesfromlastmipnlp, 0);  // a solve was due at this node
      // The rounded best MIP solution is the node's integer solution: a packing that fits.
      const Array1<int>& y = zanmipstruct.intsol;
      ASSERT_GE(y.size(), 3);
      EXPECT_LE(3 * y(1) + 4 * y(2) + 5 * y(3), 8);
    });
    EXPECT_EQ(rc, 0) << limit;
  }
}

}  // namespace
