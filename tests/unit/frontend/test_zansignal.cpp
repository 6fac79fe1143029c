// Interrupt handling: the handler only marks the interrupt, the next safe point runs the
// orderly path (time file, best solution, message, options file, status 130).
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zanoptions.h"
#include "frontend/zanresults.h"
#include "frontend/zansignal.h"
#include "newsolver/core/zanspace.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMaxModel[] =
    "OPTIONS { lpsol: 8; }\n"
    "VARIABLES x, y;\n"
    "LOWER_BOUNDS { x: 0; y: 0; }\n"
    "UPPER_BOUNDS { x: 10; y: 10; }\n"
    "EQUATIONS e1;\n"
    "e1: x + y <= 2;\n"
    "OBJ: maximize 2*x + 3*y;\n";
constexpr char kIntermediate[] = "         Intermediate result: solution may not be optimal.";
constexpr char kAbort[] = "ZANTRO: Cntrl-C Abort\n";

std::string slurp(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> tokens_of_first_line(const std::string& name) {
  std::ifstream f(name);
  std::string line;
  std::getline(f, line);
  std::stringstream s(line);
  std::vector<std::string> v;
  for (std::string t; s >> t;) v.push_back(t);
  return v;
}

bool any_file_starting_with(const std::string& prefix) {
  for (const auto& e : fs::directory_iterator(".")) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Crash of a maximisation with the best point (1, 0.5) of value 3.5.
void crash_with_point() {
  static double xbest[] = {1.0, 0.5};
  zansetbestpoint(xbest);
  zanspace.zub = -3.5;
  zansetsignalhandler();
  raise(SIGSEGV);
}

struct PathOutcome {
  int status = -1;
  std::string err;
};

// Runs a safe point with the exit callback that throws.
PathOutcome poll_safe_point() {
  global_zanexitcb = fetest::throwing_exit;
  zanio::startcapture(zanio::kStderr);
  PathOutcome r;
  try {
    zaninterruptpoll();
  } catch (const fetest::Stop& s) {
    r.status = s.status;
  }
  r.err = zanio::endcapture(zanio::kStderr);
  return r;
}

class Interrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    zanfrontendreset();
    zansignalreset();
    zanresultsreset();
    zanspace.zub = 1e51;
    zanspace.objadd = 0;
  }
  void TearDown() override {
    zansignalreset();
    zanresultsreset();
    zanunsetsignalhandler_();
    signal(SIGTERM, SIG_DFL);
    zanfrontendreset();
  }
  // A parsed maximisation whose build left the time file and the options file in place.
  void parse_and_write_options() {
    fetest::RunResult r = fetest::run_model(kMaxModel);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(write_options(1), 0);
    ASSERT_FALSE(zanoptionsfile.empty());
    ASSERT_TRUE(fs::exists(zanoptionsfile));
    ASSERT_TRUE(fs::exists(itimfname));
  }
};

TEST_F(Interrupt, HandlerOnlyMarksAndSafePointStops) {
  zansetsignalhandler();
  EXPECT_EQ(zaninterruptpending(), 0);
  EXPECT_EQ(poll_safe_point().status, -1);   // nothing pending: the poll returns
  raise(SIGTERM);
  EXPECT_EQ(zaninterruptpending(), 1);       // still running after the signal
  PathOutcome r = poll_safe_point();
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.err, kAbort);
  EXPECT_EQ(zaninterruptpending(), 0);
}

TEST_F(Interrupt, PendingInterruptEndsParseAtTheScannerRead) {
  zansetsignalhandler();
  raise(SIGINT);
  fetest::RunResult r = fetest::run_model(kMaxModel);
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.err, kAbort);
  EXPECT_EQ(fpin, nullptr);                  // the model file was closed
  EXPECT_FALSE(any_file_starting_with("options"));
  EXPECT_FALSE(fs::exists("res.lst"));       // no point yet: no table
}

TEST_F(Interrupt, ReinstallingKeepsThePendingInterrupt) {
  zansetsignalhandler();
  raise(SIGINT);
  zanresetsignalhandler_();
  EXPECT_EQ(zaninterruptpending(), 1);
}

TEST_F(Interrupt, TimeFileOptionsFileAndBestSolution) {
  parse_and_write_options();
  const std::string options = zanoptionsfile;
  std::vector<double> xbest{0.0, 2.0};
  zansetbestpoint(xbest.data());
  zanspace.zub = -6.0;                       // minimisation form of the maximum 6
  zansetsignalhandler();
  raise(SIGINT);
  PathOutcome r = poll_safe_point();
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.err, kAbort);
  EXPECT_FALSE(fs::exists(options));
  std::vector<std::string> t = tokens_of_first_line(itimfname);
  ASSERT_GE(t.size(), 8u);
  EXPECT_EQ(t[7], "6");
  const std::string tim = slurp(itimfname);
  EXPECT_NE(tim.find(std::string("\n") + kIntermediate + "\n"), std::string::npos);
  const std::string res = slurp(iresfname);
  EXPECT_NE(res.find("\n  y\t\t\t0\t\t\t2\t\t\t10"), std::string::npos);
  EXPECT_NE(res.find("The above solution has an objective value of:"), std::string::npos);
  EXPECT_NE(res.find(" 6.0"), std::string::npos) << res;
}

TEST_F(Interrupt, SecondSignalEndsAtOnceWithoutSafePoint) {
  EXPECT_EXIT(
      {
        zansetsignalhandler();
        raise(SIGINT);
        raise(SIGINT);
        std::exit(0);
      },
      ::testing::ExitedWithCode(130), "ZANTRO: Cntrl-C Abort");
}

TEST_F(Interrupt, NoSafePointInTimeEndsTheProcess) {
  EXPECT_EXIT(
      {
        zansetsignalhandler();
        raise(SIGTERM);
        for (;;) pause();                    // never reaches a safe point
      },
      ::testing::ExitedWithCode(130), "ZANTRO: Cntrl-C Abort");
}

TEST_F(Interrupt, SigpipeIsIgnored) {
  zansetsignalhandler();
  raise(SIGPIPE);                            // would end the process by default
  SUCCEED();
}

TEST_F(Interrupt, CrashPathWritesTableAndAborts) {
  parse_and_write_options();
  EXPECT_DEATH(crash_with_point(), "potentially catastrophic access violation");
  EXPECT_NE(slurp(iresfname).find("\n  x\t\t\t0\t\t\t1\t\t\t10"), std::string::npos);
  EXPECT_TRUE(fs::exists(zanoptionsfile));   // the crash path leaves the options file
}

}  // namespace
