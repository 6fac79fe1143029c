// Interrupts of the zantro binary while it parses a model from a named pipe: the run must
// end with status 130, "ZANTRO: Cntrl-C Abort" on standard error, the time file rewritten
// with status 6 and its second line, and no options file left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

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
    EXPECT_NE(e.path().filename().string().rfind("options", 0), 0u) << e.path();
  }
  EXPECT_EQ(slurp(s.dir / "res.lst"), "");   // no feasible point: no table
  if (!c.time_file) {
    EXPECT_FALSE(fs::exists(s.dir / "tim.lst"));
    return;
  }
  std::vector<std::string> tim = lines_of(slurp(s.dir / "tim.lst"));
  ASSERT_EQ(tim.size(), 2u);
  std::stringstream first_line(tim[0]);
  std::vector<std::string> tokens;
  for (std::string t; first_line >> t;) tokens.push_back(t);
  ASSERT_GE(tokens.size(), 8u);
  EXPECT_EQ(tokens[7], "6");
  EXPECT_EQ(tim[1], kIntermediate);
}

INSTANTIATE_TEST_SUITE_P(E2E, InterruptRun, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
