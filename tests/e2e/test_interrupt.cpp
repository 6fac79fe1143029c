// Interrupts of the zantro binary while it parses a model from a named pipe, and while it
// searches: the run must end with status 130, "ZANTRO: Cntrl-C Abort" on standard error, the
// time file rewritten with status 6 and its second line, no options file left behind, and a
// best-solution table exactly when a feasible point is known, holding that point.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <pty.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

using e2e::words_of;

constexpr char kIntermediate[] = "         Intermediate result: solution may not be optimal.";
constexpr char kAbort[] = "ZANTRO: Cntrl-C Abort\n";

struct InterruptCase {
  const char* name;
  int signal;
  bool ignored_at_start;     ///< started with SIGINT ignored, as a shell starts a background job
  const char* first_part;    ///< the model text written before the signal
  bool time_file;            ///< a time file exists (the EQUATIONS declaration was read)
};

constexpr char kWithRows[] = "OPTIONS { lpsol: 8; }\nVARIABLES x;\nEQUATIONS e;\ne: x <= 1;\n";
const InterruptCase kCases[] = {
    {"sigint_during_parse", SIGINT, false, kWithRows, true},
    {"sigterm_during_parse", SIGTERM, false, kWithRows, true},
    {"sigint_in_background_job", SIGINT, true, kWithRows, true},
    {"sigint_before_equations", SIGINT, false, "VARIABLES x;\n", false},
};

using e2e::lines_of;
using e2e::slurp;

struct Scratch {
  fs::path dir;
  Scratch() {
    char pattern[] = "/tmp/zane2e-intr-XXXXXX";
    dir = mkdtemp(pattern);
  }
  ~Scratch() { fs::remove_all(dir); }
};

pid_t start_binary(const fs::path& dir, bool ignore_sigint) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir.c_str()) != 0) _exit(127);
  int o = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int e = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(o, 1);
  dup2(e, 2);
  if (ignore_sigint) signal(SIGINT, SIG_IGN);
  char prog[] = "zantro";
  char model[] = "p.zan";
  char* argv[] = {prog, model, nullptr};
  execv(ZANTRO_BIN, argv);
  _exit(127);
}

class InterruptRun : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptRun, EndsInOrderWithStatus130) {
  const InterruptCase& c = GetParam();
  Scratch s;
  ASSERT_EQ(mkfifo((s.dir / "p.zan").c_str(), 0600), 0);
  pid_t pid = start_binary(s.dir, c.ignored_at_start);
  int w = open((s.dir / "p.zan").c_str(), O_WRONLY);   // waits for the binary to open it
  ASSERT_GE(w, 0);
  const std::string first(c.first_part);
  ASSERT_EQ(write(w, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));   // the parse waits for more
  kill(pid, c.signal);
  int ws = 0;
  waitpid(pid, &ws, 0);
  close(w);

  ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
  EXPECT_EQ(WEXITSTATUS(ws), 130);
  const std::string err = slurp(s.dir / "stderr.txt");
  ASSERT_GE(err.size(), sizeof kAbort - 1);
  EXPECT_EQ(err.substr(err.size() - (sizeof kAbort - 1)), kAbort);
  for (const auto& e : fs::directory_iterator(s.dir)) {
    EXPECT_EQ(e.path().filename().string().find("options"), std::string::npos) << e.path();
  }
  EXPECT_EQ(slurp(s.dir / "res.lst"), "");   // no feasible point: no table
  if (!c.time_file) {
    EXPECT_FALSE(fs::exists(s.dir / "tim.lst"));
    return;
  }
  std::vector<std::string> tim = lines_of(slurp(s.dir / "tim.lst"));
  ASSERT_EQ(tim.size(), 2u);
  const std::vector<std::string> tokens = words_of(tim[0]);
  ASSERT_GE(tokens.size(), 8u);
  EXPECT_EQ(tokens[7], "6");
  EXPECT_EQ(tim[1], kIntermediate);
}

INSTANTIATE_TEST_SUITE_P(E2E, InterruptRun, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Interrupts of a running search --------------------------------------------------------

struct SearchCase {
  const char* name;
  const char* model;   ///< fixture in tests/models
  int signal;
  bool group_too;      ///< also sent to the process group, as timeout does: it arrives twice
  bool point;          ///< a feasible point is known when the signal is sent
};

const SearchCase kSearchCases[] = {
    {"point_sigint", "interrupt_point.zan", SIGINT, false, true},
    {"point_sigint_as_timeout_sends_it", "interrupt_point.zan", SIGINT, true, true},
    {"point_sigterm", "interrupt_point.zan", SIGTERM, false, true},
    {"no_point_sigint", "interrupt_nopoint.zan", SIGINT, false, false},
    {"no_point_sigint_as_timeout_sends_it", "interrupt_nopoint.zan", SIGINT, true, false},
};

// Starts the binary in dir on the model, in a process group of its own.
pid_t start_search(const fs::path& dir, const std::string& model) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  if (chdir(dir.c_str()) != 0) _exit(127);
  int o = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int e = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(o, 1);
  dup2(e, 2);
  std::string path = model;
  char prog[] = "zantro";
  char* argv[] = {prog, path.data(), nullptr};
  execv(ZANTRO_BIN, argv);
  _exit(127);
}

// Waits until the time file shows the search at work (its iteration count, written with the
// first progress line of the search, is at least 1). False when the run ended first or the
// deadline passed.
bool search_started(const fs::path& dir, pid_t pid, std::string& why) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
    int ws = 0;
    if (waitpid(pid, &ws, WNOHANG) == pid) {
      why = "the run ended before its search started: " + slurp(dir / "stdout.txt");
      return false;
    }
    const std::vector<std::string> t = words_of(slurp(dir / "tim.lst"));
    if (t.size() >= 15 && std::atoi(t[10].c_str()) >= 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  why = "no search within 90 s";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

// Waits (at most 2 s) until the kernel no longer holds the signal pending for the process, that
// is until its handler has taken it: a second signal sent before would merge with the first.
void wait_delivered(pid_t pid, int signal) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const unsigned long long bit = 1ULL << (signal - 1);
  const fs::path status = fs::path("/proc") / std::to_string(pid) / "status";
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream f(status);
    if (!f) return;   // no /proc here, or the process has ended
    bool pending = false;
    for (std::string line; std::getline(f, line);) {
      if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
        pending = pending || (std::stoull(line.substr(7), nullptr, 16) & bit) != 0;
    }
    if (!pending) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Ends within the deadline, or is killed: a run that ignores the interrupt fails the test
// instead of holding it until the model's time limit.
int wait_for_end(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int ws = 0;
  while (waitpid(pid, &ws, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &ws, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

// The variable values of the best-solution table ("  name\t\t\tlo\t\t\tvalue\t\t\tup").
std::vector<double> table_values(const std::string& res) {
  std::vector<double> x;
  const std::size_t head = res.find("\n  variable\t\txlo\t\t\txbest\t\t\txup");
  if (head == std::string::npos) return x;
  std::stringstream rows(res.substr(head + 1));
  std::string line;
  std::getline(rows, line);   // the header
  while (std::getline(rows, line) && line.rfind("  x", 0) == 0) {
    const std::vector<std::string> w = words_of(line);
    if (w.size() == 4) x.push_back(std::strtod(w[2].c_str(), nullptr));
  }
  return x;
}

// 5 minus the wells and products of interrupt_point.zan.
double point_objective(const std::vector<double>& x) {
  double f = 0;
  for (double v : x) f += v * v * v * v - 3 * v * v + v;
  for (std::size_t i = 0; i + 1 < x.size(); ++i) f += 0.5 * x[i] * x[i + 1];
  return 5 - f;
}

class SearchInterrupt : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchInterrupt, OrderlyEndWithTheKnownPoint) {
  const SearchCase& c = GetParam();
  Scratch s;
  pid_t pid = start_search(s.dir, std::string(ZANTRO_MODELS) + "/" + c.model);
  std::string why;
  ASSERT_TRUE(search_started(s.dir, pid, why)) << why;
  kill(pid, c.signal);
  if (c.group_too) {
    wait_delivered(pid, c.signal);
    kill(-pid, c.signal);
  }
  const int status = wait_for_end(pid);

  EXPECT_EQ(status, 130);
  const std::string err = slurp(s.dir / "stderr.txt");
  ASSERT_GE(err.size(), sizeof kAbort - 1) << err;
  EXPECT_EQ(err.substr(err.size() - (sizeof kAbort - 1)), kAbort);
  const std::string out = slurp(s.dir / "stdout.txt");
  EXPECT_NE(out.find("  Iteration    Open nodes"), std::string::npos) << out;
  EXPECT_EQ(out.find(" All done"), std::string::npos) << out;   // no normal end
  for (const auto& e : fs::directory_iterator(s.dir)) {
    EXPECT_EQ(e.path().filename().string().find("options"), std::string::npos) << e.path();
  }

  const std::vector<std::string> tim = lines_of(slurp(s.dir / "tim.lst"));
  ASSERT_EQ(tim.size(), 2u);
  const std::vector<std::string> t = words_of(tim[0]);
  ASSERT_EQ(t.size(), 15u) << tim[0];
  EXPECT_EQ(t[7], "6");
  EXPECT_EQ(t[8], c.point ? "4" : "5");   // feasible without proof, or no feasible point
  EXPECT_GE(std::atoi(t[10].c_str()), 1);
  EXPECT_EQ(tim[1], kIntermediate);

  const std::string res = slurp(s.dir / "res.lst");
  ASSERT_NE(res, "");   // the solver's own part was written
  EXPECT_EQ(res.find("-111111"), std::string::npos);   // never the unset starting values
  const std::string label = "The above solution has an objective value of:";
  const std::size_t at = res.rfind(label);
  if (!c.point) {
    EXPECT_EQ(res.find("The best solution found is:"), std::string::npos) << res;
    EXPECT_EQ(at, std::string::npos);
    return;
  }
  ASSERT_NE(res.find("The best solution found is:"), std::string::npos) << res;
  ASSERT_NE(at, std::string::npos);
  const double z = std::strtod(res.c_str() + at + label.size(), nullptr);
  const std::vector<double> x = table_values(res);
  ASSERT_EQ(x.size(), 8u) << res;
  // The table holds the incumbent itself: feasible, of the reported value, and no better than
  // the maximum; the time file reports the same incumbent as the lower bound of the maximum.
  double sum = 0;
  for (double v : x) {
    EXPECT_GE(v, -2.0);
    EXPECT_LE(v, 2.0);
    sum += v;
  }
  EXPECT_LE(sum, 20.0);
  EXPECT_NEAR(point_objective(x), z, 1e-8 * (1 + std::fabs(z)));
  EXPECT_LE(z, 29.7217588);
  EXPECT_GT(z, 5.0);
  EXPECT_NEAR(std::strtod(t[5].c_str(), nullptr), z, 1e-9 * (1 + std::fabs(z)));
}

INSTANTIATE_TEST_SUITE_P(E2E, SearchInterrupt, ::testing::ValuesIn(kSearchCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Interrupt during a long LP ------------------------------------------------------------

// A covering LP large enough that Clp takes many seconds over its bounding LP: n columns on
// [0, 10], m rows of six random columns with integral coefficients 1..9 and sides 5..40,
// integral costs 1..20 (a fixed pseudo-random sequence, the same model every run). Its
// preprocessing knows a feasible point before that LP starts.
std::string covering_lp(int n, int m) {
  unsigned long long state = 7;
  auto next = [&state](int lo, int hi) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + static_cast<int>((state >> 33) % static_cast<unsigned long long>(hi - lo + 1));
  };
  std::ostringstream f;
  f << "OPTIONS { lpsol: 8; maxtime: 600; }\nVARIABLES ";
  for (int j = 1; j <= n; ++j) f << (j > 1 ? ", x" : "x") << j;
  f << ";\nLOWER_BOUNDS { ";
  for (int j = 1; j <= n; ++j) f << "x" << j << ": 0; ";
  f << "}\nUPPER_BOUNDS { ";
  for (int j = 1; j <= n; ++j) f << "x" << j << ": 10; ";
  f << "}\nEQUATIONS ";
  for (int i = 1; i <= m; ++i) f << (i > 1 ? ", r" : "r") << i;
  f << ";\n";
  for (int i = 1; i <= m; ++i) {
    f << "r" << i << ": ";
    int used[6] = {};
    for (int k = 0; k < 6; ++k) {
      int j = 0;
      do j = next(1, n);
      while (std::find(used, used + k, j) != used + k);
      used[k] = j;
      f << (k > 0 ? " + " : "") << next(1, 9) << "*x" << j;
    }
    f << " >= " << next(5, 40) << ";\n";
  }
  f << "OBJ: minimize ";
  for (int j = 1; j <= n; ++j) f << (j > 1 ? " + " : "") << next(1, 20) << "*x" << j;
  f << ";\n";
  return f.str();
}

// Waits until the screen log shows that the bounding LP has started; false when the run
// ended first or the deadline passed.
bool bounding_lp_started(const fs::path& dir, pid_t pid, std::string& why) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
  while (std::chrono::steady_clock::now() < deadline) {
    int ws = 0;
    if (waitpid(pid, &ws, WNOHANG) == pid) {
      why = "the run ended before its bounding LP: " + slurp(dir / "stdout.txt");
      return false;
    }
    if (slurp(dir / "stdout.txt").find("Solving bounding LP") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  why = "no bounding LP within 100 s";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

// SIGINT while Clp works on one long LP: the solve stops at its next iteration and the run
// takes the interrupt path at once, with the time file at status 6 and the table of the
// point found. The screen log reaches its file in blocks, so the LP interrupted is the
// bounding LP or, once that has settled the model, the clean-up's solve from scratch (the
// longer one); the time file then keeps the proven answer, without the intermediate line.
TEST(LongLpInterrupt, LeavesStatusSixAndTheTable) {
  constexpr int kColumns = 20000, kRows = 10000;
  Scratch s;
  {
    std::ofstream(s.dir / "p.zan") << covering_lp(kColumns, kRows);
  }
  pid_t pid = start_search(s.dir, "p.zan");
  std::string why;
  ASSERT_TRUE(bounding_lp_started(s.dir, pid, why)) << why;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));   // well inside the LP
  kill(pid, SIGINT);
  const auto sent = std::chrono::steady_clock::now();
  const int status = wait_for_end(pid);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();

  EXPECT_EQ(status, 130);
  EXPECT_LT(took, 4.0) << "the interrupt waited for the forced end";
  const std::string err = slurp(s.dir / "stderr.txt");
  ASSERT_GE(err.size(), sizeof kAbort - 1) << err;
  EXPECT_EQ(err.substr(err.size() - (sizeof kAbort - 1)), kAbort);
  EXPECT_EQ(slurp(s.dir / "stdout.txt").find(" All done"), std::string::npos);
  for (const auto& e : fs::directory_iterator(s.dir)) {
    EXPECT_EQ(e.path().filename().string().find("options"), std::string::npos) << e.path();
  }
  const std::vector<std::string> tim = lines_of(slurp(s.dir / "tim.lst"));
  ASSERT_GE(tim.size(), 1u);
  const std::vector<std::string> t = words_of(tim[0]);
  ASSERT_EQ(t.size(), 15u) << tim[0];
  EXPECT_EQ(t[7], "6");
  if (t[8] == "1") {   // proven: the bounds met
    EXPECT_EQ(tim.size(), 1u);
    EXPECT_EQ(t[5], t[6]);
  } else {             // feasible, not proven optimal
    EXPECT_EQ(t[8], "4");
    ASSERT_EQ(tim.size(), 2u);
    EXPECT_EQ(tim[1], kIntermediate);
  }

  const std::string res = slurp(s.dir / "res.lst");
  const std::string label = "The above solution has an objective value of:";
  const std::size_t at = res.rfind(label);
  ASSERT_NE(at, std::string::npos) << "no table";
  const double z = std::strtod(res.c_str() + at + label.size(), nullptr);
  // The table holds every column, within its bounds; the time file's upper bound is its value.
  const std::size_t head = res.rfind("\n  variable\t\txlo\t\t\txbest\t\t\txup");
  ASSERT_NE(head, std::string::npos);
  std::stringstream rows(res.substr(head + 1));
  std::string line;
  std::getline(rows, line);
  int count = 0;
  while (std::getline(rows, line) && line.rfind("  x", 0) == 0) {
    const std::vector<std::string> w = words_of(line);
    ASSERT_EQ(w.size(), 4u) << line;
    const double v = std::strtod(w[2].c_str(), nullptr);
    EXPECT_GE(v, 0.0) << line;
    EXPECT_LE(v, 10.0) << line;
    ++count;
  }
  EXPECT_EQ(count, kColumns);
  EXPECT_NEAR(std::strtod(t[6].c_str(), nullptr), z, 1e-9 * (1 + std::fabs(z)));
}

// ---- Interrupt while the model file opens --------------------------------------------------

// A named pipe without a writer: opening it blocks until the signal comes. The run ends as
// every interrupt does (status 130, the abort message), not as a file it cannot read.
class OpenInterrupt : public ::testing::TestWithParam<int> {};

TEST_P(OpenInterrupt, EndsWithStatus130) {
  Scratch s;
  ASSERT_EQ(mkfifo((s.dir / "p.zan").c_str(), 0600), 0);
  const pid_t pid = start_binary(s.dir, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));   // blocked in the open
  kill(pid, GetParam());
  const int status = wait_for_end(pid);
  EXPECT_EQ(status, 130);
  EXPECT_EQ(slurp(s.dir / "stderr.txt"), kAbort);
  EXPECT_EQ(slurp(s.dir / "stdout.txt"), "");
  EXPECT_FALSE(fs::exists(s.dir / "tim.lst"));
}

INSTANTIATE_TEST_SUITE_P(E2E, OpenInterrupt, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& i) { return i.param == SIGINT ? "sigint" : "sigterm"; });

// ---- Interrupt during the clean-up of a proven run -------------------------------------------

// Reads the terminal of the run until text appears; false when the run closed it first.
bool read_until(int master, std::string& seen, const std::string& text) {
  char buffer[4096];
  while (seen.find(text) == std::string::npos) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// A covering LP that its preprocessing settles (the bounding LP's value meets its point's),
// after which the clean-up solves the LP once more from scratch. The run writes its log to a
// terminal, line by line, so the interrupt comes while that solve runs. The proof stands:
// the time file keeps model status 1 and the bounds that met, gains status 6 for the
// interrupt, and no line that calls the result intermediate.
TEST(CleanupInterrupt, KeepsTheProvenAnswer) {
  Scratch s;
  {
    std::ofstream(s.dir / "p.zan") << covering_lp(6000, 3000);
  }
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) e2e::exec_binary(s.dir, "p.zan", nullptr, "stderr.txt");
  std::string seen;
  const bool cleaning = read_until(master, seen, "Problem solved during preprocessing") &&
                        read_until(master, seen, " Cleaning up");
  kill(pid, SIGINT);
  while (read_until(master, seen, "\x01")) {
  }
  close(master);
  const int status = wait_for_end(pid);
  ASSERT_TRUE(cleaning) << seen;
  ASSERT_EQ(seen.find("Normal completion"), std::string::npos) << "the clean-up ended first";

  EXPECT_EQ(status, 130);
  const std::string err = slurp(s.dir / "stderr.txt");
  EXPECT_EQ(err, kAbort);
  const std::vector<std::string> tim = lines_of(slurp(s.dir / "tim.lst"));
  ASSERT_EQ(tim.size(), 1u) << slurp(s.dir / "tim.lst");
  const std::vector<std::string> t = words_of(tim[0]);
  ASSERT_EQ(t.size(), 15u) << tim[0];
  EXPECT_EQ(t[7], "6");
  EXPECT_EQ(t[8], "1");
  EXPECT_EQ(t[5], t[6]);   // the bounds that met
}

}  // namespace
