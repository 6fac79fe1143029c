// Soundness of the node bounds on the small models: every node whose box holds a feasible
// point keeps a bound no larger than that point's value and is never declared infeasible,
// unless the node worked under an incumbent limit no larger than that value (the objective
// limit of its relaxation and the target of its reductions), and such a limit never lies below
// the optimum by more than the gap tolerances. A node also hands such a point on to its next
// pass or to a child.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expected_table.h"
#include "newsolver/core/zanspace.h"
#include "nodecheck_run.h"

namespace {

namespace fs = std::filesystem;
using nodecheck::FeasiblePoint;
using nodecheck::kHuge;
using nodecheck::NodeRecord;
using nodecheck::SearchRecord;
using nodecheck::solve;

// ---- the rule -----------------------------------------------------------------------------

double tolerance(double v, double rel = 1e-7) { return rel * std::max(1.0, std::fabs(v)); }

bool contains(const NodeRecord& r, const std::vector<double>& x, double rel = 1e-7) {
  if (x.size() != r.lo.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] < r.lo[i] - tolerance(r.lo[i], rel) || x[i] > r.up[i] + tolerance(r.up[i], rel))
      return false;
  }
  return true;
}

// Accepted points meet the rows only to the feasibility tolerance, and the bounds that the
// rows imply may cut them off by as much.
constexpr double kFeasibilityTolerance = 1e-5;

// The bound the loop keeps for the node after the pass: a failed relaxation leaves the
// inherited one.
double keptBound(const NodeRecord& r) {
  return r.lbstatus <= 0 ? std::max(r.zlbnode, r.zlbrelax) : r.zlbnode;
}

struct Tally {
  int passes = 0;      // passes over nodes whose box holds the point
  int nodes = 0;       // distinct nodes among them
  int checked = 0;     // passes that worked without an incumbent limit at or below the value
  int byincumbent = 0; // passes fathomed (infeasible or bound above the value) by that limit
  double closest = -kHuge;  // largest kept bound minus the value over the checked passes
  std::vector<std::string> faults;
};

std::string describe(const NodeRecord& r, const char* what, double f) {
  std::ostringstream o;
  o.precision(12);
  o << "node " << r.nodeid << ": " << what << " (status " << r.lbstatus << ", relaxation "
    << r.zlbrelax << ", inherited " << r.zlbnode << ", limit " << r.cutoff << ", point value "
    << f << ")";
  return o.str();
}

// Judges one pass whose box holds p, of value v.
void judge(const NodeRecord& r, double v, Tally& t) {
  const double tol = tolerance(v);
  t.passes += 1;
  const bool fathomed = r.lbstatus == 1 || keptBound(r) > v + tol;
  if (r.cutoff <= v + tol) {  // the limit rules p out: the node may drop it
    if (fathomed) t.byincumbent += 1;
    return;
  }
  t.checked += 1;
  if (r.lbstatus == 1) {
    t.faults.push_back(describe(r, "declared infeasible", v));
    return;
  }
  t.closest = std::max(t.closest, keptBound(r) - v);
  if (fathomed) t.faults.push_back(describe(r, "bound above", v));
}

// Checks every pass against p. A point that meets the rows only to the feasibility tolerance
// may lie below the optimum, and a sound bound may lie between the two: p counts with the
// larger of its value and the optimum. raise is added to every relaxation value (a spoiled
// bound for the self-test of the rule).
Tally checkPoint(const SearchRecord& run, const FeasiblePoint& p, double optimum = -kHuge,
                 double raise = 0) {
  Tally t;
  std::vector<int> ids;
  const double v = std::max(p.f, optimum);
  for (NodeRecord r : run.nodes) {
    // Nothing up to the first relaxation may remove a point that no limit rules out.
    if (r.nodeid == 1 && r.cutoff > v + tolerance(v) && !contains(r, p.x, kFeasibilityTolerance))
      t.faults.push_back(describe(r, "root box without the point", v));
    if (!contains(r, p.x)) continue;
    if (std::find(ids.begin(), ids.end(), r.nodeid) == ids.end()) ids.push_back(r.nodeid);
    r.zlbrelax += raise;
    judge(r, v, t);
  }
  t.nodes = static_cast<int>(ids.size());
  return t;
}

// The first passes of the children of the node of pass k (the loop makes two of them).
std::vector<const NodeRecord*> childrenOf(const SearchRecord& run, std::size_t k) {
  std::vector<const NodeRecord*> c;
  for (std::size_t j = k + 1; j < run.nodes.size(); ++j)
    if (run.nodes[j].parentid == run.nodes[k].nodeid && run.nodes[j].nodepass == 1)
      c.push_back(&run.nodes[j]);
  return c;
}

// A pass that holds p, with a sound bound and no limit ruling p out, hands p on: the node's
// next pass, or one of its children once both were processed, holds it again unless that
// pass works under a limit that rules p out.
std::vector<std::string> lostPoint(const SearchRecord& run, const FeasiblePoint& p,
                                   double optimum = -kHuge) {
  std::vector<std::string> faults;
  const double v = std::max(p.f, optimum), tol = tolerance(v);
  const auto keeps = [&](const NodeRecord& r) {
    return r.cutoff <= v + tol || contains(r, p.x, kFeasibilityTolerance);
  };
  for (std::size_t k = 0; k < run.nodes.size(); ++k) {
    const NodeRecord& r = run.nodes[k];
    if (r.cutoff <= v + tol || !contains(r, p.x) || r.lbstatus == 1 || keptBound(r) > v + tol)
      continue;
    if (k + 1 < run.nodes.size() && run.nodes[k + 1].nodeid == r.nodeid) {
      if (!keeps(run.nodes[k + 1]))
        faults.push_back(describe(run.nodes[k + 1], "next pass without the point", v));
      continue;
    }
    const std::vector<const NodeRecord*> c = childrenOf(run, k);
    if (c.size() >= 2 && std::none_of(c.begin(), c.end(), [&](auto* q) { return keeps(*q); }))
      faults.push_back(describe(r, "no child holds the point", v));
  }
  return faults;
}

// No node works under a limit below the one an optimal incumbent gives.
std::vector<std::string> unsoundLimits(const SearchRecord& run) {
  std::vector<std::string> faults;
  for (const NodeRecord& r : run.nodes)
    if (r.cutoff < run.leastcutoff - tolerance(run.leastcutoff))
      faults.push_back(describe(r, "limit below the optimum's gap", run.best.f));
  return faults;
}

// ---- the rule on hand-made passes ---------------------------------------------------------

// One pass over the box [0, 1] x [0, 1], checked against the point (0.5, 1) of value 2.
struct RuleCase {
  const char* name;
  double lo2;  // lower bound of the second variable
  int lbstatus;
  double zlbrelax, zlbnode, cutoff;
  int checked, byincumbent, faults;
};

constexpr double kInf = 1e51;

const RuleCase kRules[] = {
    {"bound_below_the_value", 0, 0, 1.5, -kInf, kInf, 1, 0, 0},
    {"bound_at_the_value_within_tolerance", 0, 0, 2 + 1e-7, -kInf, kInf, 1, 0, 0},
    {"bound_above_the_value", 0, 0, 2.01, -kInf, kInf, 1, 0, 1},
    {"inherited_bound_above_the_value", 0, 0, 1.5, 2.01, kInf, 1, 0, 1},
    {"postponed_pass_counts_like_a_solved_one", 0, -1, 2.01, -kInf, kInf, 1, 0, 1},
    {"failed_relaxation_keeps_the_inherited_bound", 0, 19, kInf, 1.0, kInf, 1, 0, 0},
    {"declared_infeasible", 0, 1, kInf, -kInf, kInf, 1, 0, 1},
    {"infeasible_under_a_limit_below_the_value", 0, 1, kInf, -kInf, 1.99, 0, 1, 0},
    {"bound_above_a_limit_at_the_value", 0, 0, 2.5, -kInf, 2, 0, 1, 0},
    {"limit_above_the_value_gives_no_licence", 0, 0, 2.5, -kInf, 2.4, 1, 0, 1},
    {"point_outside_the_box", 1 + 1e-6, 1, kInf, -kInf, kInf, 0, 0, 0},
    {"point_on_the_box_within_tolerance", 1 + 1e-8, 1, kInf, -kInf, kInf, 1, 0, 1},
};

// The root box holds every feasible point that its limit does not rule out.
TEST(NodeBoundRule, FlagsARootBoxWithoutThePoint) {
  SearchRecord run;
  run.nodes.push_back({{0, 1 + 1e-4}, {1, 2}, 1, 0, 1.0, -kInf, kInf});
  EXPECT_EQ(checkPoint(run, FeasiblePoint{{0.5, 1}, 2}).faults.size(), 1U);
  run.nodes.back().cutoff = 2;
  EXPECT_TRUE(checkPoint(run, FeasiblePoint{{0.5, 1}, 2}).faults.empty());
  run.nodes.back().nodeid = 2;
  run.nodes.back().cutoff = kInf;
  EXPECT_TRUE(checkPoint(run, FeasiblePoint{{0.5, 1}, 2}).faults.empty());
}

class PassRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PassRule, JudgesAPassAgainstAFeasiblePoint) {
  const RuleCase& c = GetParam();
  SearchRecord run;
  run.nodes.push_back(
      {{0, c.lo2}, {1, 1 + 2e-6}, 7, c.lbstatus, c.zlbrelax, c.zlbnode, c.cutoff});
  const Tally t = checkPoint(run, FeasiblePoint{{0.5, 1}, 2});
  EXPECT_EQ(t.checked, c.checked);
  EXPECT_EQ(t.byincumbent, c.byincumbent);
  EXPECT_EQ(static_cast<int>(t.faults.size()), c.faults);
}

INSTANTIATE_TEST_SUITE_P(Rule, PassRule, ::testing::ValuesIn(kRules),
                         [](const auto& i) { return std::string(i.param.name); });

// A node hands a point it holds on to its next pass or to one of its two children.
struct LostCase {
  const char* name;
  double nextlo;      // lower bound of the first variable in the following pass or children
  double nextcutoff;  // their limit
  bool children;      // the following passes are the two children, not a second pass
  int faults;
};

const LostCase kLost[] = {
    {"next_pass_keeps_the_point", 0.5, kInf, false, 0},
    {"next_pass_loses_the_point", 0.6, kInf, false, 1},
    {"next_pass_loses_it_under_a_limit_that_rules_it_out", 0.6, 2, false, 0},
    {"one_child_keeps_the_point", 0.5, kInf, true, 0},
    {"no_child_keeps_the_point", 0.6, kInf, true, 1},
    {"children_lose_it_under_a_limit_that_rules_it_out", 0.6, 1.5, true, 0},
};

class LostPoint : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostPoint, JudgesWhereANodeHandsThePointOn) {
  const LostCase& c = GetParam();
  SearchRecord run;
  run.nodes.push_back({{0, 0}, {1, 1}, 3, 0, 1.5, -kInf, kInf, 1, 1});
  const NodeRecord next{{c.nextlo, 0}, {1, 1}, 3, 0, 1.5, -kInf, c.nextcutoff, 1, 2};
  if (c.children) {
    for (int id : {4, 5}) {
      run.nodes.push_back(next);
      run.nodes.back().nodeid = id, run.nodes.back().parentid = 3, run.nodes.back().nodepass = 1;
    }
  } else {
    run.nodes.push_back(next);
  }
  EXPECT_EQ(static_cast<int>(lostPoint(run, FeasiblePoint{{0.5, 1}, 2}).size()), c.faults);
}

INSTANTIATE_TEST_SUITE_P(Rule, LostPoint, ::testing::ValuesIn(kLost),
                         [](const auto& i) { return std::string(i.param.name); });

// A limit below what an optimal incumbent gives would license fathoming optimal points.
TEST(NodeBoundRule, FlagsALimitBelowTheOptimumsGap) {
  SearchRecord run;
  run.best = FeasiblePoint{{0.5}, 2};
  run.leastcutoff = 2 - 1e-6;
  run.nodes.push_back({{0}, {1}, 3, 0, 1.0, -kInf, 2 - 1e-6});
  EXPECT_TRUE(unsoundLimits(run).empty());
  run.nodes.push_back({{0}, {1}, 4, 0, 1.0, -kInf, 2 - 1e-4});
  EXPECT_EQ(unsoundLimits(run).size(), 1U);
}

// ---- running a model ----------------------------------------------------------------------

using e2e::Expected;

std::vector<Expected> finiteOptima() {
  std::vector<Expected> rows;
  for (const Expected& e : e2e::expectedRows(ZANTRO_MODELS))
    if (e.modelstatus == 1 && std::isfinite(e.objective)) rows.push_back(e);
  return rows;
}

// The reported optimum in the internal form of the search: minimisation, without objadd.
double internalValue(const Expected& e) {
  const bool maximize = nodecheck::modelText(e.model, "").find("maximize") != std::string::npos;
  return maximize ? -e.objective : e.objective;
}

// Without local searches the incumbent comes late, so most nodes work without a limit at or
// below the optimum; the iteration limit keeps the run short.
constexpr char kNoLocalSearch[] = "numloc: 0; dolocal: 0; dorip: 0; maxiter: 300;";

// Checks the passes of run against every feasible point of its variable space and against
// the known optimum (search form); prints what was checked.
void checkRun(const SearchRecord& run, const std::vector<FeasiblePoint>& points,
              const FeasiblePoint* best, double optimum, const std::string& label) {
  for (const std::string& f : unsoundLimits(run)) ADD_FAILURE() << label << ": " << f;
  int checks = 0;
  for (const FeasiblePoint& p : points) {
    Tally t = checkPoint(run, p, optimum);
    checks += t.checked;
    for (std::string& f : lostPoint(run, p, optimum)) t.faults.push_back(std::move(f));
    for (const std::string& f : t.faults)
      ADD_FAILURE() << label << ", point of value " << p.f << ": " << f;
  }
  const Tally t = best != nullptr ? checkPoint(run, *best, optimum) : Tally{};
  char closest[32] = "-";
  if (t.checked > t.byincumbent) std::snprintf(closest, sizeof closest, "%.3g", t.closest);
  std::printf("[ nodes    ] %s: %zu passes; optimum in %d nodes (%d passes), %d checked, %d "
              "fathomed by the incumbent, largest bound - optimum %s; %zu points, %d checks\n",
              label.c_str(), run.nodes.size(), t.nodes, t.passes, t.checked, t.byincumbent,
              closest, points.size(), checks);
}

bool sameSpace(const SearchRecord& a, const SearchRecord& b) {
  return a.best.x.size() == b.best.x.size();
}

class NodeBounds : public ::testing::TestWithParam<Expected> {
 protected:
  // A run with the default settings and one without local searches, whose incumbent comes
  // late so that most nodes work without a limit at or below the optimum. The optimum's point
  // comes from a run that completed its search; each run is checked against it and against
  // every incumbent that either run found in the same variables.
  void check(const std::string& options) {
    const Expected& e = GetParam();
    const SearchRecord full = solve(e.model, options);
    const SearchRecord bare = solve(e.model, options + kNoLocalSearch);
    EXPECT_TRUE(full.normal);
    if (!full.searched && !bare.searched) GTEST_SKIP() << "solved without a search";
    const SearchRecord* source = full.searched && full.normal ? &full
                                 : bare.searched && bare.normal ? &bare
                                                                : nullptr;
    const double optimum = internalValue(e) - (full.searched ? full : bare).objadd;
    const FeasiblePoint* best = source != nullptr ? &source->best : nullptr;
    if (best != nullptr) {
      EXPECT_NEAR(best->f, optimum, e.abstol);
    }
    std::vector<FeasiblePoint> points = full.incumbents;
    if (sameSpace(full, bare) || !full.searched)
      points.insert(points.end(), bare.incumbents.begin(), bare.incumbents.end());
    const std::string label = e.model + (options.empty() ? "" : " (presolve)");
    if (full.searched) checkRun(full, points, best, optimum, label);
    if (bare.searched && !sameSpace(full, bare) && full.searched)
      ADD_FAILURE() << "the two runs differ in their variables";
    else if (bare.searched)
      checkRun(bare, points, best, optimum, label + " without local searches");
  }
};

TEST_P(NodeBounds, NoNodeCutsOffAFeasiblePoint) { check(""); }

TEST_P(NodeBounds, NoNodeCutsOffAFeasiblePointWithThePresolve) { check("presolvedo: 1; "); }

// The check bites on a real run: the same passes with every relaxation value raised by one
// fail it at the nodes that hold the optimum.
TEST(NodeBoundRule, FailsARealRunWithSpoiledBounds) {
  const SearchRecord run = solve("search_e5", kNoLocalSearch);
  ASSERT_TRUE(run.searched);
  const Tally honest = checkPoint(run, run.best);
  ASSERT_GE(honest.checked, 1);
  EXPECT_TRUE(honest.faults.empty());
  const Tally spoiled = checkPoint(run, run.best, -kHuge, 1.0);
  EXPECT_EQ(spoiled.checked, honest.checked);
  EXPECT_GE(spoiled.faults.size(), 1U);
}

// Without convex and envelope cuts (both give the product its McCormick rows), local searches
// and probing, min x*y subject to x + y <= 1.5 on [-1, 2] x [-1, 3] accepts many relaxation
// points on its way to the optimum -2.5 at (-1, 2.5). Acceptance completes a point's auxiliary
// in place; the marginals-based reduction that follows must still see the relaxation's own
// point, or it cuts the optimum out of its node. (Probing would reach the optimum in too few
// nodes for the check to bite.)
TEST(NodeBoundRule, AcceptedRelaxationPointsLeaveTheOptimumInItsNode) {
  const SearchRecord run =
      solve("cvx_m1", std::string("cvxrel: 0; ldenv: 0; pdo: 0; ") + kNoLocalSearch);
  ASSERT_TRUE(run.searched && run.normal);
  ASSERT_EQ(run.best.x.size(), 3U);  // x, y and the product's auxiliary
  const FeasiblePoint optimum{{-1, 2.5, -2.5}, -2.5};
  const Tally t = checkPoint(run, optimum);
  EXPECT_GE(t.checked, 5);
  for (const std::string& f : t.faults) ADD_FAILURE() << f;
  for (const std::string& f : lostPoint(run, optimum)) ADD_FAILURE() << f;
  EXPECT_NEAR(run.best.f, -2.5, 1e-4 * 2.5);  // within the relative gap tolerance
}

// ---- MIP relaxations of nodes in a whole search ----------------------------------------------

// The MIP switch and the MIP node limits have no option of the model language; a setup makes
// them in the shared state right before the search.
void withoutMip() { zanspace.mipcall = false; }
void withMip() { zanspace.mipcall = true; }
// A MIP relaxation may not even finish its root: most of them stop on the node limit, without
// a solution of their own or with one whose value proves nothing about the node.
void tinyMipNodeLimit() {
  zanspace.mipcall = true;
  zanspace.mipminnodes = 0;
  zanspace.mipmaxnodes = 0;
}

struct MipSearchCase {
  const char* name;
  const char* model;
  nodecheck::SearchSetup setup;
  int mips;  // MIP relaxations are solved: 1 some, 0 none, -1 not checked
};

// mip_knapsack: three binaries in a knapsack row and a continuous x open only with the first;
// minlp_disc: a convex MINLP over two binaries; mip_ratio: a pure integer fit whose MIP
// relaxations are hard. Local searches are off so that the nodes
// work without an incumbent limit for long, and MIP relaxations are asked for at every node.
const MipSearchCase kMipSearch[] = {
    // The knapsack's cover and implication cuts close it at the root, so no node asks for a
    // MIP there; the other two models show that MIPs run.
    {"knapsack_with_mip", "mip_knapsack", withMip, -1},
    {"knapsack_without_mip", "mip_knapsack", withoutMip, 0},
    {"knapsack_tiny_node_limit", "mip_knapsack", tinyMipNodeLimit, -1},
    {"disc_with_mip", "minlp_disc", withMip, 1},
    {"disc_without_mip", "minlp_disc", withoutMip, 0},
    {"disc_tiny_node_limit", "minlp_disc", tinyMipNodeLimit, 1},
    {"ratio_with_mip", "mip_ratio", withMip, 1},
    {"ratio_without_mip", "mip_ratio", withoutMip, 0},
    {"ratio_tiny_node_limit", "mip_ratio", tinyMipNodeLimit, 1},
};

class MipSearch : public ::testing::TestWithParam<MipSearchCase> {};

// Whether MIP relaxations run or not, and however early they stop, the search ends at the
// known optimum, its final lower bound never passes it, and no node loses a feasible point.
TEST_P(MipSearch, ReachesTheKnownOptimumWithSoundBounds) {
  const MipSearchCase& c = GetParam();
  Expected e{};
  for (const Expected& row : e2e::expectedRows(ZANTRO_MODELS))
    if (row.model == c.model) e = row;
  ASSERT_EQ(e.model, c.model);
  const SearchRecord run = solve(c.model, kNoLocalSearch, c.setup);
  ASSERT_TRUE(run.searched && run.normal);
  const double optimum = internalValue(e) - run.objadd;
  // Without local searches the run may stop above the optimum within the relative gap (epsr
  // 1e-4), never with its lower bound above it.
  EXPECT_NEAR(run.best.f, optimum, e.abstol + 1e-4 * std::max(1.0, std::fabs(optimum)));
  EXPECT_LE(run.lowerbound, optimum + e.abstol);
  if (c.mips == 1) {
    EXPECT_GE(run.mipsolves, 1);
  } else if (c.mips == 0) {
    EXPECT_EQ(run.mipsolves, 0);
  }
  std::printf("[ mips     ] %s: %d MIP solves, %d of them without a bound\n", c.name,
              run.mipsolves, run.mipfailed);
  checkRun(run, run.incumbents, &run.best, optimum, c.name);
}

INSTANTIATE_TEST_SUITE_P(Search, MipSearch, ::testing::ValuesIn(kMipSearch),
                         [](const auto& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Models, NodeBounds, ::testing::ValuesIn(finiteOptima()),
                         [](const auto& i) { return i.param.model; });

}  // namespace
