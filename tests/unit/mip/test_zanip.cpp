// The MIP layer's lifecycle: the limits of an assembly and their one-time scaling, the options
// it reads, a re-assembly with the kept limits, the gating of a separation round, the switches
// that decide which families separate, reset and release; and the numeric helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mip_test_util.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmippool.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::kInf;
using miptest::Limits;
using miptest::Model;

// Three binaries and ncols - 3 continuous columns: a knapsack row that stays as it is and a
// packing row.
Model wide(int ncols) {
  // ncols must be at least 3. The rows are 3 x1 + 2 x2 + 2 x3 <= 4 and x1 + x2 <= 1; further
  // columns appear in no row and only change the column count, on which the nonzero limit depends.
  std::vector<int> types(static_cast<std::size_t>(ncols), 0);
  types[0] = types[1] = types[2] = 1;
  return Model(types, {{{{1, 3}, {2, 2}, {3, 2}}, -kInf, 4}, {{{1, 1}, {2, 1}}, -kInf, 1}});
}

// Fixture for whole separation rounds. round copies the model into the 1-based arrays the layer
// takes and passes the fixture's buffer, so rows handed over can be checked after the call.
class Lifecycle : public miptest::Fresh {
 protected:

  // A separation round at node `node`, round `round`, on the model's form.
  void round(int node, int round) {
    const Model& m = model;
    const Array1<double> a = vec(m.a), lr = vec(m.lr), ur = vec(m.ur);
    Array1<int> ia, ja;
    ASSERT_EQ(zanmem::zanchksizeint(ia, static_cast<int>(m.ia.size())), 0);
    ASSERT_EQ(zanmem::zanchksizeint(ja, static_cast<int>(m.ja.size())), 0);
    for (std::size_t i = 0; i < m.ia.size(); ++i) ia(static_cast<int>(i) + 1) = m.ia[i];
    for (std::size_t i = 0; i < m.ja.size(); ++i) ja(static_cast<int>(i) + 1) = m.ja[i];
    // The point to separate is the upper bounds, so all three binaries are 1 and the pooled cut x1
    // + x2 <= 1 is violated by 1.
    const Array1<double> lo = vec(m.xlo), up = vec(m.xup), x = vec(m.xup);
    zanmipgencuts_(m.n(), buffer.a, buffer.ia, buffer.ja, buffer.rows, buffer.nnz, buffer.lr,
                   buffer.ur, lo, up, x, a, ia, ja, lr, ur, buffer.glob, buffer.cntmax,
                   buffer.nnzmax, node, round);
  }
  static Array1<double> vec(const std::vector<double>& v) {
    Array1<double> out;
    EXPECT_EQ(zanmem::zanchksizereal(out, static_cast<int>(v.size())), 0);
    for (std::size_t i = 0; i < v.size(); ++i) out(static_cast<int>(i) + 1) = v[i];
    return out;
  }
  // One cut x1 + x2 <= 1 in the local pool.
  static void poolonecut() {
    // The pool gets its limits from an assembly, so the tests assemble before they call this.
    const int cols[] = {1, 2};
    const double vals[] = {1, 1};
    ASSERT_EQ(localpooladdcut_(2, cols, vals, -kInf, 1, false), 0);
  }
  const Model model = wide(3);
  miptest::Buffer buffer{10, 40};
};

// nemipcuts is the nonzero limit right after the assembly, scaled the same limit after the node
// set-up has multiplied it by miprel.
struct LimitCase {
  const char* name;
  int ncols, nemipcuts, scaled;
};

// 150 columns give 150 * 1000 = 150000, while 250 columns would give 250000 and are held at
// 200000. Times 4 these become 600000 and 800000.
const LimitCase kLimits[] = {
    {"thousand_per_column_below_the_cap", 150, 150000, 600000},
    {"capped_at_two_hundred_thousand", 250, 200000, 800000},
};

class Limit : public miptest::FreshWith<LimitCase> {};

TEST_P(Limit, AssemblyReportsThemAndTheNodeSetUpScalesThemOnce) {
  const LimitCase& c = GetParam();
  const Limits got = miptest::assemble(wide(c.ncols));
  EXPECT_EQ(got.cuts, 1000);
  EXPECT_EQ(got.nnz, c.nemipcuts);
  EXPECT_EQ(got.initcuts, 0);
  EXPECT_EQ(got.initnnz, 0);
  EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolmaxcuts, 1000);
  EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolmaxnnz, c.nemipcuts);
  // The scaled numbers below hold only for this factor, so the test stops if the default differs.
  ASSERT_EQ(zanspace.miprel, 4);
  zanmipgeninit_();
  EXPECT_EQ(zanmipstruct.nmipcuts, 4000);
  EXPECT_EQ(zanmipstruct.nemipcuts, c.scaled);
  // The second call must change nothing: scaling again would turn 4000 into 16000.
  zanmipgeninit_();
  EXPECT_EQ(zanmipstruct.nmipcuts, 4000);
  EXPECT_EQ(zanmipstruct.nemipcuts, c.scaled);
}

INSTANTIATE_TEST_SUITE_P(Mip, Limit, ::testing::ValuesIn(kLimits),
                         [](const auto& i) { return std::string(i.param.name); });

// The file asks for 4 with only 2 cut rounds, so miprel ends at 2.
TEST_F(Lifecycle, MiprelIsCappedByTheCutRounds) {
  miptest::writeoptions("miprel          4\nnoutiter        2\n");
  miptest::assemble(model);
  EXPECT_EQ(zanspace.miprel, 2);
  EXPECT_EQ(zanspace.noutiter, 2);
}

// gubcovdo is not in the file and keeps its value 1, and ppdo arrives as 7, so a switch is not
// reduced to 0 or 1. The asked record holds the switches as this assembly found them.
TEST_F(Lifecycle, ReadsTheFamilySwitchesByName) {
  miptest::writeoptions(
      "clqdo           0\nknapdo          0\nppdo            7\ncrdo            1\n");
  miptest::assemble(model);
  EXPECT_EQ(zanspace.clqdo, 0);
  EXPECT_EQ(zanspace.knapdo, 0);
  EXPECT_EQ(zanspace.gubcovdo, 1);
  EXPECT_EQ(zanspace.ppdo, 7);
  EXPECT_EQ(zanspace.crdo, 1);
  EXPECT_EQ(zanmipstruct.asked.knap, 0);
  EXPECT_EQ(zanmipstruct.asked.gubcov, 1);
}

TEST_F(Lifecycle, ReassemblyKeepsTheSavedLimitsAndReadsNoOptions) {
  const Model m = wide(150);
  miptest::assemble(m);
  zanmipgeninit_();
  // Clears the limits and also lets the next zanmipgeninit_ scale once more, which the 28 at the
  // end relies on.
  zanmipreset_();
  EXPECT_EQ(zanmipstruct.nmipcuts, 0);
  EXPECT_EQ(zanmipstruct.initmaxcutsize, 1);
  // Were this file read, miprel would become 1; that it stays 4 shows that an assembly with
  // restore 1 skips the options.
  miptest::writeoptions("miprel          1\nnoutiter        1\n");
  const Limits kept{7, 70, 0, 0};
  const Limits got = miptest::assemble(m, 1, kept);
  EXPECT_EQ(zanmipstruct.nmipcuts, 7);
  EXPECT_EQ(zanmipstruct.nemipcuts, 70);
  EXPECT_EQ(got.cuts, 7);  // the caller's values are inputs here
  EXPECT_EQ(zanspace.miprel, 4);
  // The kept limit is the unscaled one, so scaling applies to it: 7 * 4 = 28.
  zanmipgeninit_();
  EXPECT_EQ(zanmipstruct.nmipcuts, 28);
}

// Both columns are continuous, so the assembly returns early: the caller's limits keep their -1
// and the arrays stay unsized.
TEST_F(Lifecycle, WithoutIntegersNothingIsAssembled) {
  const Model m({0, 0}, {{{{1, 1}, {2, 1}}, -kInf, 1}});
  const Limits got = miptest::assemble(m);
  EXPECT_EQ(got.cuts, -1);
  EXPECT_EQ(zanmipstruct.imap.size(), 0);
  EXPECT_EQ(zanmipstruct.rowclass.size(), 0);
  EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolbeg.size(), 0);
  EXPECT_EQ(zanmipstruct.timeassemble, 0.0);
  EXPECT_EQ(zanmipstruct.nmipcuts, 0);
}

// The packing row x1 + x2 <= 1 becomes the GUB row with literals 1 and 2, and the other row
// becomes the knapsack row.
TEST_F(Lifecycle, AssemblyBuildsTheKnapsackAndGubRows) {
  miptest::assemble(model);
  EXPECT_EQ(zanmipgubstruct.gubrowcounts, 1);
  EXPECT_EQ(miptest::gubliterals(1), (std::vector<int>{1, 2}));
  ASSERT_EQ(zanmipknapstruct.knaprowcounts, 1);
  EXPECT_EQ(zanmipstruct.ready.knap, 1);
  EXPECT_EQ(zanmipstruct.ready.gubcov, 1);  // a knapsack row and a GUB row: GUB covers
}

// No assembly has set the limits, so the round returns before it records the node; -5 is the
// initial node id.
TEST_F(Lifecycle, SeparationWithoutLimitsReturnsAtOnce) {
  round(1, 1);
  EXPECT_EQ(zanmipstruct.nodeid, -5);
  EXPECT_EQ(buffer.rows, 0);
}

struct GateCase {
  const char* name;
  int node, round;
  bool separates;
  int global;  // the flag of the handed-over local cut
};

// Below the root round 4 still separates and round 5 does not. Node 1 is the root, where round 7
// still runs.
const GateCase kGates[] = {
    {"node_below_the_root_stops_after_round_four", 3, 5, false, 0},
    {"node_below_the_root_in_round_four", 3, 4, true, 0},
    {"root_separates_in_every_round", 1, 7, true, 1},
    {"node_below_the_root_in_round_one", 2, 1, true, 0},
};

class Gate : public Lifecycle, public ::testing::WithParamInterface<GateCase> {};

TEST_P(Gate, DecidesWhetherTheRoundRunsAndHowItsCutsAreFiled) {
  const GateCase& c = GetParam();
  miptest::assemble(model);
  poolonecut();
  round(c.node, c.round);
  // The node is recorded even when the round then stops, unlike in a layer without limits.
  EXPECT_EQ(zanmipstruct.nodeid, c.node);
  if (!c.separates) {
    EXPECT_EQ(zanmipstruct.timesep, 0.0);  // returned before any timer started
    EXPECT_EQ(buffer.rows, 0);
    // A round that stops leaves the pooled cut where it is; one that runs moves it to the buffer
    // and empties the pool.
    EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolnumcuts, 1);
    return;
  }
  ASSERT_EQ(buffer.rows, 1);
  EXPECT_EQ(buffer.row(1), (std::vector<std::pair<int, double>>{{1, 1}, {2, 1}}));
  // A cut handed over at the root is flagged global, the same cut below the root is not.
  EXPECT_EQ(buffer.glob(1), c.global);
  EXPECT_EQ(zanmipstruct.ncuts, 1);
  // Counts coefficients, and the one cut has two.
  EXPECT_EQ(zanmipstruct.necuts, 2);
  EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolnumcuts, 0);
}

INSTANTIATE_TEST_SUITE_P(Mip, Gate, ::testing::ValuesIn(kGates),
                         [](const auto& i) { return std::string(i.param.name); });

// Each round empties the pool, so a cut is added before each one. Rounds 2 and 3 of node 2 add up
// to 2 cuts; round 1 of node 4 starts from zero and ends at 1 cut with 2 coefficients.
TEST_F(Lifecycle, RoundOneStartsTheNodesCountsAgain) {
  miptest::assemble(model);
  poolonecut();
  round(2, 2);
  EXPECT_EQ(zanmipstruct.ncuts, 1);
  poolonecut();
  round(2, 3);
  EXPECT_EQ(zanmipstruct.ncuts, 2);
  poolonecut();
  round(4, 1);
  EXPECT_EQ(zanmipstruct.ncuts, 1);
  EXPECT_EQ(zanmipstruct.necuts, 2);
}

// A model whose switches left the knapsack rows out at build separates without them later,
// when the search has given the switches their defaults again.
TEST_F(Lifecycle, SeparationFollowsTheSwitchesOfTheAssembly) {
  // Both switches are off because GUB covers use the knapsack rows too.
  miptest::writeoptions("knapdo          0\ngubcovdo        0\n");
  miptest::assemble(model);
  EXPECT_EQ(zanmipknapstruct.knaprbeg.size(), 0);
  zanspace.knapdo = zanspace.gubcovdo = 1;
  // A root round is the one that rebuilds knapsack rows, so it is the likeliest place for them to
  // appear against the assembly's choice.
  round(1, 1);
  round(2, 1);
  EXPECT_EQ(zanmipknapstruct.knaprbeg.size(), 0);
  EXPECT_EQ(zanmipstruct.ready.knap, 0);
}

TEST_F(Lifecycle, RootRoundsRebuildTheKnapsackRows) {
  miptest::assemble(model);
  // 99 is a marker in place of the coefficient 3: it survives as long as the rows are not rebuilt.
  zanmipknapstruct.knaprval(1) = 99;
  round(2, 1);
  EXPECT_EQ(zanmipknapstruct.knaprval(1), 99);  // other nodes keep the root's rows
  round(1, 2);
  EXPECT_EQ(miptest::knaprow(1).coefs, (std::vector<int>{3, 2, 2}));
}

TEST_F(Lifecycle, ResetKeepsTheArraysAndForgetsTheCounts) {
  miptest::assemble(model);
  // A value other than the initial one, so that the return to -5 can be seen.
  zanmipstruct.nodeid = 9;
  zanmipreset_();
  const ZanMipStruct& p = zanmipstruct;
  EXPECT_EQ(p.nodeid, -5);
  EXPECT_EQ(p.numbins, 0);
  EXPECT_EQ(p.numrows, 0);
  EXPECT_EQ(zanmipgubstruct.gubrowcounts, 0);
  EXPECT_EQ(zanmipknapstruct.knaprowcounts, 0);
  EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolmaxcuts, 0);
  EXPECT_GT(p.imap.size(), 0);
  EXPECT_GT(zanmipknapstruct.knaprbeg.size(), 0);
}

// The second call meets arrays that are already released and has to cope with that.
TEST_F(Lifecycle, ReleaseFreesEverythingAndMayRunTwice) {
  miptest::assemble(model);
  zanmipfree_();
  zanmipfree_();
  EXPECT_EQ(zanmipstruct.imap.size(), 0);
  EXPECT_EQ(zanmipstruct.rowclass.size(), 0);
  EXPECT_EQ(zanmipstruct.intsol.size(), 0);
  EXPECT_EQ(zanmipgubstruct.gubrow.size(), 0);
  EXPECT_EQ(zanmipgubstruct.gubcbeg.size(), 0);
  EXPECT_EQ(zanmipknapstruct.knaprow.size(), 0);
  EXPECT_EQ(zanmipknapstruct.knapdpval.size(), 0);
  EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolval.size(), 0);
  EXPECT_EQ(zanmipcrstruct.fixed0.size(), 0);
  round(1, 1);  // nothing left to separate with
  EXPECT_EQ(buffer.rows, 0);
}

TEST_F(Lifecycle, AnAssemblyThatCannotAllocateLeavesTheLayerWithoutCuts) {
  // With this limit the assembly fails to allocate. The value is put back to -1 before the checks.
  zanspace.intlengthlimit = 0;
  zanio::startcapture(zanio::kScreen);
  const Limits got = miptest::assemble(model);
  const std::string out = zanio::endcapture(zanio::kScreen);
  zanspace.intlengthlimit = -1;
  EXPECT_NE(out.find("Not enough memory to allocate miprel structures"), std::string::npos);
  // A failed assembly reports 0 to its caller, whereas one without integers leaves the -1 passed
  // in.
  EXPECT_EQ(got.cuts, 0);
  EXPECT_EQ(got.nnz, 0);
  EXPECT_EQ(zanmipstruct.nmipcuts, 0);
}

// ---- helpers ------------------------------------------------------------------------------

TEST(MipHelpers, RoundWithTheIntegralityTolerance) {
  // The fraction is the signed distance to the nearest integer: 2.9999995 lies 5e-7 below 3, hence
  // the minus sign.
  EXPECT_NEAR(zanmipfrac(2.9999995), -5e-7, 1e-12);
  EXPECT_NEAR(zanmipfrac(2.25), 0.25, 1e-12);
  // A value within the tolerance of an integer counts as that integer, so this gives 3, while
  // 2.999 is too far off and drops to 2.
  EXPECT_EQ(zanmipfloor(2.9999995), 3);
  EXPECT_EQ(zanmipfloor(2.999), 2);
  // Rounds down, not towards zero.
  EXPECT_EQ(zanmipfloor(-0.5), -1);
  EXPECT_EQ(zanmipceiling(3.0000005), 3);
  EXPECT_EQ(zanmipceiling(3.01), 4);
}

TEST(MipHelpers, GcdTakesTheSignOfTheRemainders) {
  EXPECT_EQ(zanmipgcd(7, 0), 7);
  EXPECT_EQ(zanmipgcd(0, 5), 5);
  // C++ remainders take the sign of the dividend: -12 % 8 is -4, then 8 % -4 is 0, which leaves
  // -4. Callers that need a positive divisor must take the absolute value.
  EXPECT_EQ(zanmipgcd(-12, 8), -4);
  EXPECT_EQ(zanmipgcd(12, 18), 6);
  // The smallest int divided by -1 overflows, so its remainder is undefined in C++ and this pair
  // cannot go through a plain % step.
  EXPECT_EQ(zanmipgcd(-2147483647 - 1, -1), -1);
}

TEST(MipHelpers, InsertionSortIsDescendingAndKeepsEqualKeysInOrder) {
  Array1<int> keys, with;
  Array1<double> reals;
  ASSERT_EQ(zanmem::zanchksizeint(keys, 5), 0);
  ASSERT_EQ(zanmem::zanchksizeint(with, 5), 0);
  ASSERT_EQ(zanmem::zanchksizereal(reals, 5), 0);
  const int k[] = {2, 5, 2, 7, 5};
  // with starts as the positions 1 to 5 and moves along with the keys. Adding 0.5 keeps the order
  // of the keys, so the real version must give the same permutation.
  for (int i = 1; i <= 5; ++i) keys(i) = k[i - 1], reals(i) = k[i - 1] + 0.5, with(i) = i;
  zanmip_insertion_sort_int(with, keys, 5);
  // The 7 comes from position 4, the two 5s from 2 and 5, the two 2s from 1 and 3; equal keys keep
  // their earlier position first.
  const int sorted[] = {7, 5, 5, 2, 2}, order[] = {4, 2, 5, 1, 3};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(keys(i), sorted[i - 1]);
    EXPECT_EQ(with(i), order[i - 1]);
  }
  // The first sort has permuted with, so the positions are set again before the second.
  for (int i = 1; i <= 5; ++i) with(i) = i;
  zanmip_insertion_sort_real(with, reals, 5);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(with(i), order[i - 1]);
  zanmip_insertion_sort_int(with, keys, 1);  // one key: nothing moves
  EXPECT_EQ(keys(1), 7);
}

}  // namespace
