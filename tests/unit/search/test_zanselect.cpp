// Node selection, the postponement test and the end of a run after a consistency failure of
// the node store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/search/zanloop.h"
#include "search_test_util.h"

namespace {

namespace fs = std::filesystem;
using searchtest::freshState;

// nodesel and itera decide which rule applies, and the other numbers enter the check for a full
// node store, which can override the default rule.
struct SelectCase {
  const char* name;
  int nodesel, itera, maxsub, opennodes, numbranch, numblks, maxnumblks;
  int wantnode;  // 11 best, 22 least violation, 33 newest
  bool forced;
};

// Under the default rule, odd iteration 7 takes the least violation and even iteration 8 the best
// bound. A nearly full store overrides both: 98 open nodes of 100 force the newest node when one
// block is allowed, while 99 do not when 1 of 10 blocks is in use.
const SelectCase kSelect[] = {
    {"best_bound_rule", 1, 7, 100, 5, 2, 1, 1, 11, false},
    {"newest_rule", 2, 7, 100, 5, 2, 1, 1, 33, false},
    {"least_violation_rule", 3, 8, 100, 5, 2, 1, 1, 22, false},
    {"default_odd_iteration_least_violation", 0, 7, 100, 5, 2, 1, 1, 22, false},
    {"default_even_iteration_best_bound", 0, 8, 100, 5, 2, 1, 1, 11, false},
    {"default_more_blocks_allowed", 0, 8, 100, 99, 2, 1, 10, 11, false},
    {"default_full_memory_newest_first", 0, 8, 100, 98, 2, 1, 1, 33, true},
    {"default_full_memory_last_block", 0, 7, 100, 99, 2, 10, 10, 33, true},
    {"unknown_rule_acts_as_default", 9, 8, 100, 5, 2, 1, 1, 11, false},
    {"no_block_limit_counts_as_one", 0, 8, 100, 98, 2, 1, 0, 33, true},
};

class Select : public ::testing::TestWithParam<SelectCase> {};

TEST_P(Select, PicksTheRuleCandidate) {
  const SelectCase& c = GetParam();
  ZanLoopCandidates k;
  k.bestnode = 11, k.bestblk = 1;
  k.violnode = 22, k.violblk = 2;
  k.newnode = 33, k.newblk = 3;
  int node = 0, blk = 0;
  bool forced = false;
  zanloopselect(k, c.nodesel, c.itera, c.maxsub, c.opennodes, c.numbranch, c.numblks,
                c.maxnumblks, node, blk, forced);
  EXPECT_EQ(node, c.wantnode);
  // The candidates pair node 11 with block 1, 22 with 2 and 33 with 3, so the division gives the
  // block belonging to the wanted node. A node returned with another candidate's block fails here.
  EXPECT_EQ(blk, c.wantnode / 11);
  EXPECT_EQ(forced, c.forced);
}

INSTANTIATE_TEST_SUITE_P(Step8, Select, ::testing::ValuesIn(kSelect),
                         [](const auto& i) { return std::string(i.param.name); });

struct PostponeCase {
  const char* name;
  int dopostpone, opennodes;
  double zlbnode, zlsecond, postabstol, postreltol;
  bool want;
};

// The gap is zlbnode minus zlsecond: 10 - 1 = 9 exceeds the absolute 2, and 10 - 5 = 5 is 1 times
// the second bound, above the relative 0.5. A tolerance of 1e51 is out of reach, which leaves the
// decision to the other test.
const PostponeCase kPostpone[] = {
    {"defaults_never_postpone", 1, 5, 10, 1, 1e51, 1e51, false},
    {"absolute_gap_exceeded", 1, 5, 10, 1, 2, 1e51, true},
    {"relative_gap_exceeded", 1, 5, 10, 5, 1e51, 0.5, true},
    {"relative_test_needs_nonzero_second", 1, 5, 1, 0, 1e51, 0.5, false},
    {"single_open_node_never", 1, 1, 10, 1, 2, 0.5, false},
    {"switched_off", 0, 5, 10, 1, 2, 0.5, false},
};

class Postpone : public ::testing::TestWithParam<PostponeCase> {};

TEST_P(Postpone, ByBound) {
  const PostponeCase& c = GetParam();
  freshState();
  zanspace.dopostpone = c.dopostpone;
  zanspace.opennodes = c.opennodes;
  zanspace.postabstol = c.postabstol;
  zanspace.postreltol = c.postreltol;
  // The settings reach the test through zanspace, the two bounds through the loop object.
  ZanLoop L;
  L.zlbnode = c.zlbnode;
  L.zlsecond = c.zlsecond;
  EXPECT_EQ(zanlooppostpone(L), c.want);
}

INSTANTIATE_TEST_SUITE_P(Step4, Postpone, ::testing::ValuesIn(kPostpone),
                         [](const auto& i) { return std::string(i.param.name); });

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A consistency failure of the node store must not end the run as a success: the time file
// says stopped (9) with the intermediate-result line, the options file is gone and the
// process ends with a non-zero status.
TEST(InternalStop, EndsAsStoppedWithNonZeroStatus) {
  // The process id keeps test processes running side by side out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("zanloop-stop-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path tim = dir / "tim.lst", opt = dir / "options";
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // call that must remove it.
  std::ofstream(opt) << "maxiter 5\n";
  freshState();
  ZanSpace& s = zanspace;
  s.times = 1;
  s.timefile.assign(tim.string());
  s.optionsfile.assign(opt.string());
  s.problemname.assign("stopped");
  s.itera = 17;
  s.nodeopt = -3;
  const Array1<double> x = searchtest::reals({1, 2});
  // The call runs in a child process, so its changes to zanspace are lost here and only the exit
  // status and the files can be checked. The empty pattern accepts any error output.
  EXPECT_EXIT(zanloopinternalstop(x, 1e51), ::testing::ExitedWithCode(9), "");
  const std::string text = slurp(tim);
  std::stringstream line(text);
  std::vector<std::string> tokens;
  for (std::string t; line >> t && tokens.size() < 12;) tokens.push_back(t);
  // A missing time file reads as empty text and stops the test here, before tokens[7] is indexed.
  ASSERT_GE(tokens.size(), 8U) << text;
  EXPECT_EQ(tokens[0], "stopped");
  EXPECT_EQ(tokens[7], "9") << text;
  EXPECT_NE(text.find("Intermediate result: solution may not be optimal."), std::string::npos);
  EXPECT_FALSE(fs::exists(opt));
  fs::remove_all(dir);
}

}  // namespace
