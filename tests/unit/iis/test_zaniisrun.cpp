// The infeasibility analysis inside a real run: the model goes through the front end and the
// solver core in a child process, with the analysis, the restart and the search entry wrapped
// at link time so that the test sees the state before and after the analysis and every test
// search of it. Each run starts from a fresh process, as the binary does.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../frontend/fe_harness.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxTests = 256;  // test searches recorded at most

// One test search of the analysis: the node counter and the limit it started with, the
// counter it ended with and its status.
struct TestSearch {
  int itera0, maxiter, itera1, status;
};

// What the child sends back: the state around the analysis and its test searches.
struct Record {
  int done = 0;
  int exitstatus = -1;
  int statusin = 0, statusout = 0;
  int maxiterin = 0, maxiterout = 0, iterain = 0, iteraout = 0;
  int nodeoptout = 0, iiscallout = -1, iisorderout = 0;
  double zubin = 0, zubout = 0, zlbestin = 0, zlbestout = 0;
  int sidesback = 0;      // sides, linear-form sides and working bounds as at entry
  int emptyrestarts = 0;  // restarts that proved the box empty during the analysis
  int ntests = 0;
  TestSearch tests[kMaxTests];
};

// The scenario of the run, set in the child before the model is run.
struct Scenario {
  int mainnodes = -1;       // the node counter the main search is taken to have ended with
  bool exhausttime = false; // no time left once a restart of the analysis proves a box empty
};

Record record;
Scenario scenario;
bool exhausted = false;

struct Outcome {
  Record rec;
  std::string screen, results, times;
};

std::string modelText(const std::string& model, const std::string& options) {
  std::ifstream f(fs::path(ZANTRO_MODELS) / (model + ".zan"), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::string text = s.str();
  // The options given replace the model's own choice of the analysis.
  const std::string own = "compiis: -2;";
  if (const std::size_t p = text.find(own); p != std::string::npos) text.erase(p, own.size());
  const std::size_t at = text.find("OPTIONS {");
  if (at == std::string::npos) return "OPTIONS { " + options + " }\n" + text;
  return text.insert(at + 9, " " + options + " ");
}

Outcome run(const std::string& model, const std::string& options, Scenario sc = {}) {
  const fs::path dir = fetest::enter_scratch_directory();
  const std::string text = modelText(model, options);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    scenario = sc;
    record = Record{};
    const fetest::RunResult r = fetest::run_model(text);
    record.exitstatus = r.status;
    record.done = 1;
    std::ofstream(dir / "screen.txt", std::ios::binary) << r.out;
    std::ofstream(dir / "record.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(&record), sizeof record);
    std::fflush(nullptr);
    _exit(0);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << model << " " << options;
  Outcome out;
  std::ifstream(dir / "record.bin", std::ios::binary)
      .read(reinterpret_cast<char*>(&out.rec), sizeof out.rec);
  const auto slurp = [&](const char* name) {
    std::ifstream f(dir / name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  out.screen = slurp("screen.txt");
  out.results = slurp("res.lst");
  out.times = slurp("tim.lst");
  EXPECT_EQ(out.rec.done, 1) << model << " " << options;
  EXPECT_EQ(out.rec.exitstatus, 0) << model << " " << options << "\n" << out.screen;
  return out;
}

// The whitespace-separated words of the time file's record.
std::vector<std::string> words(const std::string& text) {
  std::stringstream s(text);
  std::vector<std::string> w;
  for (std::string t; s >> t;) w.push_back(t);
  return w;
}

bool has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// The members listed after the results file's counts line, as "name:L" and "name:U".
std::set<std::string> listed(const std::string& results) {
  std::set<std::string> out;
  std::stringstream s(results);
  bool in = false;
  for (std::string l; std::getline(s, l);) {
    if (!in) {
      in = has(l, "IIS contains") && has(l, "as follows:");
      continue;
    }
    if (l.size() < 3 || l.rfind("  ", 0) != 0 || l[2] == ' ') break;
    std::stringstream w(l);
    std::string name, side;
    w >> name >> side;
    if (side == "Lower" || side == "Both") out.insert(name + ":L");
    if (side == "Upper" || side == "Both") out.insert(name + ":U");
  }
  return out;
}

// Model B's set (the lower side of e1, the upper bounds of x1 and x2) is among the members
// listed: a set holding it is infeasible.
bool holdsModelB(const std::string& results) {
  const std::set<std::string> m = listed(results);
  return m.count("e1:L") > 0 && m.count("x1:U") > 0 && m.count("x2:U") > 0;
}

// ---- the user's node limit ---------------------------------------------------------------

struct BudgetCase {
  const char* name;
  const char* compiis;
  int maxiter;    // the user's limit (-1 none)
  int mainnodes;  // where the main search is taken to have ended
  bool runsout;   // the tests need more nodes than are left
};

// Model B needs a few searched tests; a budget of 2 nodes runs out during the analysis.
const BudgetCase kBudgets[] = {
    {"deletion_budget_runs_out", "-2", 50, 48, true},
    {"addition_budget_runs_out", "-3", 50, 48, true},
    {"dfbs_budget_runs_out", "-5", 50, 48, true},
    {"deletion_ten_nodes_left", "-2", 50, 40, false},
    {"no_user_limit", "-2", -1, 40, false},
};

class NodeBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(NodeBudget, TestsTogetherStayWithinTheUsersLimitAndTheStateComesBack) {
  const BudgetCase& c = GetParam();
  Scenario sc;
  sc.mainnodes = c.mainnodes;
  const Outcome r = run("iis_b", std::string("compiis: ") + c.compiis +
                                 "; maxiter: " + std::to_string(c.maxiter) + ";",
                    sc);
  const Record& rec = r.rec;
  ASSERT_EQ(rec.iiscallout, 0) << "the analysis did not run\n" << r.screen;
  int nodes = 0;
  for (int k = 0; k < std::min(rec.ntests, kMaxTests); ++k) {
    const TestSearch& t = rec.tests[k];
    nodes += t.itera1 - t.itera0;
    if (c.maxiter > 0) {
      EXPECT_LE(t.maxiter, c.maxiter) << "test search " << k;
      EXPECT_LE(t.itera1, c.maxiter) << "test search " << k << " ran past the user's limit";
      // A search stopped by the limit says so.
      if (t.itera1 == c.maxiter && t.status != 1) {
        EXPECT_EQ(t.status, 3) << "test search " << k;
      }
    } else {
      EXPECT_EQ(t.maxiter, std::max(t.itera0, 0) + 1000) << "test search " << k;
    }
  }
  if (c.maxiter > 0) {
    EXPECT_LE(nodes, c.maxiter - c.mainnodes);
  }
  if (c.runsout) {
    EXPECT_EQ(nodes, c.maxiter - c.mainnodes);
  }
  EXPECT_GT(rec.ntests, 0);
  // Put back: the limit, the node counter, the incumbent and the bound; no feasible point.
  EXPECT_EQ(rec.maxiterout, c.maxiter);
  EXPECT_EQ(rec.maxiterin, c.maxiter);
  EXPECT_EQ(rec.iteraout, rec.iterain);
  EXPECT_EQ(rec.iterain, c.mainnodes);
  EXPECT_EQ(rec.zubout, rec.zubin);
  EXPECT_EQ(rec.zlbestout, rec.zlbestin);
  EXPECT_EQ(rec.nodeoptout, -3);
  EXPECT_EQ(rec.sidesback, 1) << "the last test problem is left behind";
  // Tests stopped by the node limit do not change the run's verdict.
  EXPECT_EQ(rec.statusout, 1);
  EXPECT_TRUE(has(r.screen, "*** Normal completion ***")) << r.screen;
  // Whatever the budget, the set reported holds model B's set.
  EXPECT_TRUE(holdsModelB(r.results)) << r.results;
}

INSTANTIATE_TEST_SUITE_P(Iis, NodeBudget, ::testing::ValuesIn(kBudgets),
                         [](const auto& i) { return std::string(i.param.name); });

// With ten nodes left the tests of model B do not run out: the set is exactly model B's.
TEST(NodeBudget, EnoughNodesGiveTheIrreducibleSet) {
  Scenario sc;
  sc.mainnodes = 40;
  const Outcome r = run("iis_b", "compiis: -2; maxiter: 50;", sc);
  EXPECT_TRUE(has(r.screen, " IIS contains 1 row and 2 columns \n")) << r.screen;
  EXPECT_EQ(listed(r.results), (std::set<std::string>{"e1:L", "x1:U", "x2:U"})) << r.results;
}

// ---- no time left after a restart that proves the box empty ------------------------------

class TimeOut : public ::testing::TestWithParam<const char*> {};

// Every filter stops at the time-out; the run ends with status 4 and its message, and what is
// reported is a set known to be infeasible.
TEST_P(TimeOut, RestartProvingTheBoxEmptyWithNoTimeLeftEndsTheRunWithStatusFour) {
  Scenario sc;
  sc.exhausttime = true;
  const Outcome r = run("iis_b", std::string("compiis: ") + GetParam() + ";", sc);
  const Record& rec = r.rec;
  ASSERT_GE(rec.emptyrestarts, 1) << r.screen;
  EXPECT_EQ(rec.statusin, 1);
  EXPECT_EQ(rec.statusout, 4);
  EXPECT_TRUE(has(r.screen, "*** Max. allowable CPU time exceeded ***")) << r.screen;
  EXPECT_FALSE(has(r.screen, "*** Normal completion ***")) << r.screen;
  const std::vector<std::string> w = words(r.times);
  ASSERT_GE(w.size(), 9u) << r.times;
  EXPECT_EQ(w[7], "4") << r.times;
  // The set reported after the time-out is one known to be infeasible: it holds model B's.
  EXPECT_TRUE(holdsModelB(r.results)) << r.results;
  EXPECT_EQ(rec.nodeoptout, -3);
  EXPECT_EQ(rec.sidesback, 1) << "the last test problem is left behind";
}

INSTANTIATE_TEST_SUITE_P(Iis, TimeOut, ::testing::Values("-2", "-3", "-4", "-5", "2"),
                         [](const auto& i) {
                           std::string name = std::string("compiis") + i.param;
                           for (char& ch : name)
                             if (ch == '-') ch = 'm';
                           return name;
                         });

// ---- the automatic order of the row candidates --------------------------------------------

struct OrderCase {
  const char* compiis;
  int iisorder;  // the option's value in the model
  int written;   // its value after the analysis
};

class RowOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RowOrder, AutomaticOrderIsWrittenBackIntoTheOption) {
  const OrderCase& c = GetParam();
  const Outcome r = run("iis_b", std::string("compiis: ") + c.compiis +
                                 "; iisorder: " + std::to_string(c.iisorder) + ";");
  ASSERT_EQ(r.rec.iiscallout, 0) << r.screen;
  EXPECT_EQ(r.rec.iisorderout, c.written) << "compiis " << c.compiis;
  EXPECT_TRUE(has(r.screen, " IIS contains ")) << r.screen;
}

INSTANTIATE_TEST_SUITE_P(Iis, RowOrder,
                         ::testing::Values(OrderCase{"-1", -1, 3}, OrderCase{"-2", -1, 3},
                                           OrderCase{"2", -1, 3}, OrderCase{"-3", -1, 2},
                                           OrderCase{"-4", -1, 2}, OrderCase{"-5", -1, 1},
                                           OrderCase{"5", -1, 1}, OrderCase{"-2", 2, 2},
                                           OrderCase{"-4", 7, 7}),
                         [](const auto& i) {
                           std::string name = std::string("compiis") + i.param.compiis +
                                              "_order" + std::to_string(i.param.iisorder);
                           for (char& ch : name)
                             if (ch == '-') ch = 'm';
                           return name;
                         });

}  // namespace

// ---- the wrapped entries ---------------------------------------------------------------------

extern "C" void ZAN_REAL_IIS(Array1<double>& xlo, Array1<double>& xup, int n, int morig,
                             zanmainargs& args, int& status, int& infvar);
extern "C" int ZAN_REAL_RESET(Array1<double>& xlo, Array1<double>& xup, int& result,
                              int& infvar);
extern "C" void ZAN_REAL_MAIN(Array1<double>& xlo, Array1<double>& xup, int n, int morig,
                              int leftopenspace, int rightopenspace, int boundsspace,
                              int maxsub, int nbin, int ndisc, int ncont, double& ubound,
                              Array1<double>& xbest, Array1<double>& vardual,
                              Array1<double>& rowdual, int& status, int& infvar);

namespace {

// The problem the tests rewrite: constraint sides, linear-form sides, working bounds.
std::vector<double> problem(const Array1<double>& xlo, const Array1<double>& xup) {
  const ZanSpace& s = zanspace;
  std::vector<double> v;
  for (const Array1<double>* a : {&s.lr, &s.ur, &s.lrlin, &s.urlin, &xlo, &xup})
    for (int i = 1; i <= a->size(); ++i) v.push_back((*a)(i));
  return v;
}

}  // namespace

// The analysis: the state before and after it.
extern "C" void ZAN_WRAP_IIS(Array1<double>& xlo, Array1<double>& xup, int n, int morig,
                             zanmainargs& args, int& status, int& infvar) {
  ZanSpace& s = zanspace;
  if (scenario.mainnodes >= 0) s.itera = scenario.mainnodes;
  record.statusin = status;
  record.maxiterin = s.maxiter, record.iterain = s.itera;
  record.zubin = s.zub, record.zlbestin = s.zlbest;
  const std::vector<double> before = problem(xlo, xup);
  ZAN_REAL_IIS(xlo, xup, n, morig, args, status, infvar);
  record.sidesback = problem(xlo, xup) == before ? 1 : 0;
  record.statusout = status;
  record.maxiterout = s.maxiter, record.iteraout = s.itera;
  record.zubout = s.zub, record.zlbestout = s.zlbest;
  record.nodeoptout = s.nodeopt, record.iiscallout = s.iiscall;
  record.iisorderout = s.iisorder;
}

// The restart of a test: the real one, then, on request, no time left once it has proved a
// box empty.
extern "C" int ZAN_WRAP_RESET(Array1<double>& xlo, Array1<double>& xup, int& result,
                              int& infvar) {
  const int r = ZAN_REAL_RESET(xlo, xup, result, infvar);
  if (zanspace.iiscall == 1 && r == 0 && result == 2) {
    record.emptyrestarts += 1;
    if (scenario.exhausttime && !exhausted) {
      exhausted = true;
      zanspace.maxtime = 0;
    }
  }
  return r;
}

// The search: the real one; during the analysis each test search is recorded.
extern "C" void ZAN_WRAP_MAIN(Array1<double>& xlo, Array1<double>& xup, int n, int morig,
                              int leftopenspace, int rightopenspace, int boundsspace,
                              int maxsub, int nbin, int ndisc, int ncont, double& ubound,
                              Array1<double>& xbest, Array1<double>& vardual,
                              Array1<double>& rowdual, int& status, int& infvar) {
  const ZanSpace& s = zanspace;
  const bool test = s.iiscall == 1;
  TestSearch t{s.itera, s.maxiter, 0, 0};
  ZAN_REAL_MAIN(xlo, xup, n, morig, leftopenspace, rightopenspace, boundsspace, maxsub, nbin,
                ndisc, ncont, ubound, xbest, vardual, rowdual, status, infvar);
  if (!test) return;
  t.itera1 = s.itera, t.status = status;
  if (record.ntests < kMaxTests) record.tests[record.ntests] = t;
  record.ntests += 1;
}
