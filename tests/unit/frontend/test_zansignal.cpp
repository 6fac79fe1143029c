// Interrupt handling: the handler only marks the interrupt, the next safe point runs the
// orderly path (time file, best solution, message, options file, status 130).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zanoptions.h"
#include "frontend/zanresults.h"
#include "frontend/zansignal.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zaninterrupt.h"
#include "newsolver/core/zanmem.h"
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

// The solver's incumbent of a running maximisation: the point and its value in the
// solver's minimisation form.
struct SolverIncumbent {
  Array1<double> x;
  double ubound = 1e51;
  SolverIncumbent(std::vector<double> point, double value) : ubound(value) {
    (void)zanmem::zanchksizereal(x, static_cast<int>(point.size()));
    for (int k = 1; k <= x.size(); ++k) x(k) = point[static_cast<std::size_t>(k - 1)];
    zanspace.maximize = 1;
    zanspace.infinity = 1e51;
    zanrunningincumbent_(&x, &ubound);
  }
  ~SolverIncumbent() { zanrunningincumbent_(nullptr, nullptr); }
};

// Crash of a maximisation with the best point (1, 0.5) of value 3.5; the front end's array
// still holds the starting values.
void crash_with_point() {
  static double xbest[] = {-111111.0, -111111.0};
  static SolverIncumbent incumbent({1.0, 0.5}, -3.5);
  zansetbestpoint(xbest);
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
    zanrunningincumbent_(nullptr, nullptr);
    zanspace.maximize = 0;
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
  std::vector<double> xbest{-111111.0, -111111.0};   // the starting values handed over
  zansetbestpoint(xbest.data());
  SolverIncumbent incumbent({0.0, 2.0}, -6.0);      // minimisation form of the maximum 6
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
  // The model's run had ended with its proof (model status 1): the interrupt keeps it.
  EXPECT_EQ(t[8], "1");
  EXPECT_EQ(tim.find(kIntermediate), std::string::npos) << tim;
  const std::string res = slurp(iresfname);
  EXPECT_NE(res.find("\n  y\t\t\t0\t\t\t2\t\t\t10"), std::string::npos);
  EXPECT_NE(res.find("The above solution has an objective value of:"), std::string::npos);
  EXPECT_NE(res.find(" 6.0"), std::string::npos) << res;
}

TEST_F(Interrupt, WithoutAPointNoTable) {
  parse_and_write_options();
  std::vector<double> xbest{-111111.0, -111111.0};
  zansetbestpoint(xbest.data());
  SolverIncumbent incumbent({-111111.0, -111111.0}, 1e51);   // no point yet
  zanspace.zub = -100.01;                    // a bound from a cutoff is no point
  const std::string before = slurp(iresfname);   // what the parsed model's own run wrote
  zansetsignalhandler();
  raise(SIGINT);
  EXPECT_EQ(poll_safe_point().status, 130);
  EXPECT_EQ(slurp(iresfname), before);
}

// A signal sent to the process and to its group (as timeout sends it) arrives twice; the
// run still takes the orderly path with its table at the next safe point.
TEST_F(Interrupt, FurtherSignalsWhilePendingChangeNothing) {
  parse_and_write_options();
  std::vector<double> xbest{-111111.0, -111111.0};
  zansetbestpoint(xbest.data());
  SolverIncumbent incumbent({0.0, 2.0}, -6.0);
  zansetsignalhandler();
  raise(SIGINT);
  raise(SIGINT);
  raise(SIGTERM);
  EXPECT_EQ(zaninterruptpending(), 1);
  PathOutcome r = poll_safe_point();
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.err, kAbort);
  EXPECT_NE(slurp(iresfname).find("\n  y\t\t\t0\t\t\t2\t\t\t10"), std::string::npos);
  EXPECT_EQ(tokens_of_first_line(itimfname).at(7), "6");
}

// Signals that arrive while the orderly path runs do not start it again or arm the alarm.
TEST_F(Interrupt, SignalsDuringThePathAreIgnored) {
  zansetsignalhandler();
  raise(SIGTERM);
  int pendingatexit = -1;
  unsigned alarmatexit = 1;
  global_zanexitcb = [](int status) {
    raise(SIGTERM);
    raise(SIGINT);
    throw fetest::Stop{status};
  };
  zanio::startcapture(zanio::kStderr);
  try {
    zaninterruptpoll();
  } catch (const fetest::Stop& s) {
    EXPECT_EQ(s.status, 130);
    pendingatexit = zaninterruptpending();
    alarmatexit = alarm(0);                  // the seconds left of an armed alarm
  }
  EXPECT_EQ(zanio::endcapture(zanio::kStderr), kAbort);
  EXPECT_EQ(pendingatexit, 0);
  EXPECT_EQ(alarmatexit, 0u);
}

// A run that reaches no safe point in time is ended by the alarm, and still leaves what the
// orderly path leaves: the time file with status 6 (and no second line, since the model's
// run had proven its answer), the table of the incumbent that the last report kept, no
// options file.
TEST_F(Interrupt, NoSafePointInTimeEndsTheProcessWithItsResults) {
  parse_and_write_options();
  const std::string options = zanoptionsfile;
  const std::vector<std::string> record = tokens_of_first_line(itimfname);
  ASSERT_EQ(record.size(), 15u);
  const std::string before = slurp(iresfname);
  std::vector<double> xbest{-111111.0, -111111.0};
  zansetbestpoint(xbest.data());
  SolverIncumbent incumbent({0.0, 2.0}, -6.0);
  zaninterrupt::refreshtable(true);          // as an incumbent report does
  EXPECT_EXIT(
      {
        zansetsignalhandler();
        raise(SIGTERM);
        for (;;) pause();                    // never reaches a safe point
      },
      ::testing::ExitedWithCode(130), "ZANTRO: Cntrl-C Abort");
  EXPECT_FALSE(fs::exists(options));
  std::vector<std::string> t = tokens_of_first_line(itimfname);
  ASSERT_EQ(t.size(), 15u);
  EXPECT_EQ(t[7], "6");
  t[7] = record[7];
  EXPECT_EQ(t, record);                      // the last record otherwise
  EXPECT_EQ(t[8], "1");
  EXPECT_EQ(slurp(itimfname).find(kIntermediate), std::string::npos);
  const std::string res = slurp(iresfname);
  ASSERT_EQ(res.substr(0, before.size()), before);
  const std::string table = res.substr(before.size());
  EXPECT_EQ(table.find("\nThe best solution found is:\n"), 0u) << table;
  EXPECT_NE(table.find("\n  x\t\t\t0\t\t\t0\t\t\t10"), std::string::npos) << table;
  EXPECT_NE(table.find("\n  y\t\t\t0\t\t\t2\t\t\t10"), std::string::npos) << table;
  EXPECT_NE(table.find("The above solution has an objective value of:"), std::string::npos);
  EXPECT_NE(table.find(" 6.0"), std::string::npos) << table;
}

// The kept table follows the incumbent, and goes when no point is known.
TEST_F(Interrupt, KeptTableFollowsTheIncumbent) {
  parse_and_write_options();
  std::vector<double> xbest{-111111.0, -111111.0};
  zansetbestpoint(xbest.data());
  const std::string res = iresfname;
  auto appended = [&res]() {
    const std::string before = slurp(res);
    zaninterrupt::writekept();
    const std::string after = slurp(res);
    std::ofstream(res, std::ios::binary) << before;   // undo, for the next look
    return after.substr(before.size());
  };
  {
    SolverIncumbent first({0.0, 2.0}, -6.0);
    zaninterrupt::refreshtable(false);
    EXPECT_NE(appended().find("\n  y\t\t\t0\t\t\t2\t\t\t10"), std::string::npos);
    SolverIncumbent better({2.0, 0.0}, -4.0);   // a new value: a quick look sees it
    zaninterrupt::refreshtable(false);
    EXPECT_NE(appended().find("\n  x\t\t\t0\t\t\t2\t\t\t10"), std::string::npos);
  }
  SolverIncumbent same({1.0, 1.0}, -4.0);      // another point of the same value
  zaninterrupt::refreshtable(false);
  EXPECT_NE(appended().find("\n  x\t\t\t0\t\t\t2\t\t\t10"), std::string::npos);
  zaninterrupt::refreshtable(true);           // a report looks at the point too
  EXPECT_NE(appended().find("\n  x\t\t\t0\t\t\t1\t\t\t10"), std::string::npos);
  zanrunningincumbent_(nullptr, nullptr);      // the solve is over: no table
  zaninterrupt::refreshtable(false);
  EXPECT_EQ(appended(), "");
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
