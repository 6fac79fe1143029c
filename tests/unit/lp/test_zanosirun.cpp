// Library aborts inside real runs: a model goes through the front end and the whole search in
// a child process, with test hooks that call abort() from inside Clp's simplex (at an event of
// an LP solve) or from inside Cbc's search (at an event of a MIP solve), in this process or in
// the child process of a MIP solve. Each abort fails that one solve; the run goes on to its
// proven optimum and reports the count in its footer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../frontend/fe_harness.h"
#include "newsolver/lp/zanosistate.h"

namespace {

struct Scenario {
  const char* name;
  const char* model;   // a fixture model
  double optimum;
  int lpabortat;       // the LP solve event that aborts (0: none)
  int mipabortat;      // the MIP solve event in this process that aborts (0: none)
  bool childaborts;    // every MIP solve in a child process aborts at its first event
  int aborted;         // the footer's count, -1: at least one
};

const Scenario* running = nullptr;
int lpevents = 0, mipevents = 0;

void lpevent() {
  if (++lpevents == running->lpabortat) std::abort();
}
void mipevent() {
  if (zanosi::state().inchild) {
    if (running->childaborts) std::abort();
    return;
  }
  if (++mipevents == running->mipabortat) std::abort();
}

std::string readfile(const std::string& name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  int exitstatus = -1;
  std::string screen, times;
};

// Runs the scenario's model in a child process with the hooks set; the child's screen output
// and the run's time file come back through the scratch directory.
Outcome runscenario(const Scenario& c) {
  const std::string dir = fetest::enter_scratch_directory();
  // Without local searches: the bounds alone must reach the optimum.
  const std::filesystem::path file =
      std::filesystem::path(ZANTRO_MODELS) / (std::string(c.model) + ".zan");
  std::string text = readfile(file.string());
  const std::size_t options = text.find("OPTIONS {");
  if (options != std::string::npos) text.insert(options + 9, " numloc: 0; dolocal: 0;");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    running = &c;
    zanosi::state().lphook = c.lpabortat > 0 ? lpevent : nullptr;
    zanosi::state().eventhook = c.mipabortat > 0 || c.childaborts ? mipevent : nullptr;
    const fetest::RunResult r = fetest::run_model(text);
    std::ofstream(dir + "/screen.txt") << r.out;
    _exit(r.status);
  }
  Outcome o;
  int wst = 0;
  if (pid > 0 && waitpid(pid, &wst, 0) == pid && WIFEXITED(wst)) o.exitstatus = WEXITSTATUS(wst);
  o.screen = readfile(dir + "/screen.txt");
  o.times = readfile(dir + "/tim.lst");
  return o;
}

// The footer's count of aborted solves, or 0 when the line is missing.
int abortedcount(const std::string& screen) {
  const std::string label = "  LP/MIP solves aborted:      ";
  const std::size_t at = screen.find(label);
  return at == std::string::npos ? 0 : std::atoi(screen.c_str() + at + label.size());
}

class RunAborts : public ::testing::TestWithParam<Scenario> {};

TEST_P(RunAborts, RunGoesOnToItsOptimum) {
  const Scenario& c = GetParam();
  const Outcome o = runscenario(c);
  EXPECT_EQ(o.exitstatus, 0) << o.screen;
  EXPECT_NE(o.screen.find("Normal completion"), std::string::npos) << o.screen;
  // The time file: name, sizes, lower and upper bound, solver and model status.
  std::istringstream rec(o.times);
  std::string name;
  int m = 0, n = 0, dummy = 0, nvar = 0, solverstatus = 0, modelstatus = 0;
  double lower = 0, upper = 0;
  rec >> name >> m >> n >> dummy >> nvar >> lower >> upper >> solverstatus >> modelstatus;
  EXPECT_EQ(solverstatus, 1) << o.times;
  EXPECT_EQ(modelstatus, 1) << o.times;
  const double tol = 1e-4 * std::max(1.0, std::fabs(c.optimum));
  EXPECT_NEAR(upper, c.optimum, tol) << o.times;
  EXPECT_LE(lower, c.optimum + tol) << o.times;
  const int count = abortedcount(o.screen);
  if (c.aborted < 0) {
    EXPECT_GE(count, 1) << o.screen;
  } else {
    EXPECT_EQ(count, c.aborted) << o.screen;
  }
}

const Scenario kScenarios[] = {
    {"no_abort", "mip_learn", -18.5, 0, 0, false, 0},
    {"root_lp", "mip_learn", -18.5, 1, 0, false, 1},
    {"later_lp", "minlp_qp", 13, 25, 0, false, 1},
    {"mip_in_this_process", "minlp_qp", 13, 0, 1, false, 1},
    {"mip_here_then_every_child", "minlp_qp", 13, 0, 1, true, -1},
};

INSTANTIATE_TEST_SUITE_P(Lp, RunAborts, ::testing::ValuesIn(kScenarios),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
