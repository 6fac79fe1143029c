// The node's MIP relaxation on the CPLEX back end, through the library with the CPLEX calling
// interface whose answers come from Clp and Cbc: a MIP search stopped without a solution bounds
// the node by its best bound, with no candidate point, no integer solution and no local solve;
// a stop that leaves no bound hands the node to its LP relaxation.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <string>

#include "knapsack_model.h"
#include "lower_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zancplexapi.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

const std::string kKnapsack =
    std::string("OPTIONS { lpsol: 3; cplexlibname: \"") + ZAN_CPLEX_CLP +
    "\"; maxtime: 20; prlevel: 0; summary: 0; results: 0; times: 0; }\n" + lptest::kKnapsackBody;

constexpr double kBest = -12.25;  // the model's optimum, the best point of the root box

void script(const std::string& text) {
  using Script = int (*)(const char*);
  void* p = dlsym(zancplex::library().handle, "zancpxclp_script");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(reinterpret_cast<Script>(p)(text.c_str()), 0) << text;
}

struct Stop {
  const char* name;
  const char* script;  ///< ending in '=': the test's bound follows
  bool kept;           ///< the node keeps the MIP's bound
};

const Stop kStops[] = {
    {"time_limit", "mipstat=108;mipbound=", true},
    {"aborted", "mipstat=114;mipbound=", true},
    {"aborted_without_a_bound", "mipstat=114;mipbound=-1e75", false},
};

TEST(CplexMipRelaxation, StopWithoutASolutionKeepsItsBoundAndTakesNoPoint) {
  const int rc = lowertest::run(kKnapsack, [] {
    ASSERT_EQ(zanspace.lpsol, 3);  // the library was loaded
    double record[64] = {};
    lowertest::Node node;
    node.lo = {0, 0, 0, 0};
    node.up = {1, 1, 1, 10};
    zannodestart_(node.id, node.parent, record);
    script("");
    const lowertest::Result lp = lowertest::lowerbound(node);  // the pass that fills the node LP
    ASSERT_EQ(lp.status, 0);
    node.mipflag = 1;
    node.pass = 2;
    const lowertest::Result full = lowertest::lowerbound(node);  // the MIP to its optimum
    ASSERT_EQ(full.status, 0);
    EXPECT_EQ(full.lbpoint, 1);
    EXPECT_LE(full.value, kBest + 1e-6);
    // A bound the stopped search may well have proved: below both, and told apart from both.
    const double bound = std::fmin(lp.value, full.value) - 1;
    ZanMipStruct& p = zanmipstruct;
    for (const Stop& c : kStops) {
      SCOPED_TRACE(c.name);
      p.nodesfromlastmipnlp = 50;  // any MIP solution would get a local solve
      for (int i = 1; i <= p.intsol.size(); ++i) p.intsol(i) = 7;
      const std::size_t solves = lowertest::wraps().solves.size();
      const double nlptime = p.nlpfixtottime;
      const int mips = p.totalmip;
      const std::string text = c.script;
      script(text.back() == '=' ? text + std::to_string(bound) : text);
      const lowertest::Result r = lowertest::lowerbound(node);
      EXPECT_EQ(p.totalmip, mips + 1);
      ASSERT_EQ(r.status, 0);
      EXPECT_LE(r.value, kBest + 1e-6);
      // No point came from the MIP: no integer solution, no local solve with it.
      for (int i = 1; i <= p.intsol.size(); ++i) EXPECT_EQ(p.intsol(i), 7) << i;
      EXPECT_EQ(p.nodesfromlastmipnlp, 50);
      EXPECT_EQ(p.nlpfixtottime, nlptime);
      if (c.kept) {
        EXPECT_EQ(r.lbpoint, 0);  // and no candidate point
        EXPECT_EQ(p.informmip, 0);
        EXPECT_NEAR(r.value, bound, 1e-6);
        EXPECT_EQ(lowertest::wraps().solves.size(), solves);  // no LP relaxation after it
      } else {
        EXPECT_EQ(p.informmip, 19);
        EXPECT_GT(lowertest::wraps().solves.size(), solves);
      }
    }
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
