// Two real runs of the binary in one directory with the same result file names: the second
// must not overwrite the files of the first while that one runs, and must not end as if its
// own results were kept. It ends before its solve with exit status 1 and a message that names
// the file and the options that choose other names; the first run's files stay its own. The
// hold ends with the process that had it, however it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

using e2e::slurp;
using e2e::words_of;

constexpr char kHeld[] =
    "ZANTRO: Another run of ZANTRO is writing the file tim.lst; give this run other file "
    "names with the options sumname, resname and timname\n";

// A small model that a run ends at once: minimise x + y with x + y >= 1.
constexpr char kSmall[] =
    "OPTIONS { proname: \"small\"; }\nVARIABLES x, y;\nLOWER_BOUNDS { x: 0; y: 0; }\n"
    "UPPER_BOUNDS { x: 10; y: 10; }\nEQUATIONS e;\ne: x + y >= 1;\nOBJ: minimize x + y;\n";

class TwoRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::test_scratch_dir("zan-tworuns-");
    // The long run: the search of interrupt_point.zan, named so that its files show whose
    // they are.
    std::string text = slurp(fs::path(ZANTRO_MODELS) / "interrupt_point.zan");
    const std::size_t at = text.find("OPTIONS {");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 9, " proname: \"longrun\";");
    std::ofstream(dir_ / "long.zan", std::ios::binary) << text;
    std::ofstream(dir_ / "small.zan", std::ios::binary) << kSmall;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  // Starts the long run in the directory, its screen log and messages in files beside it;
  // true once its search has begun (the time file's iteration count is at least 1).
  bool startLong() {
    pid_ = fork();
    if (pid_ == 0) e2e::exec_binary(dir_, "long.zan", "long.out", "long.err");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      const std::vector<std::string> t = words_of(slurp(dir_ / "tim.lst"));
      if (t.size() >= 15 && t[0] == "longrun" && std::atoi(t[10].c_str()) >= 1) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Ends the long run with the signal; its exit status (128 + the signal after a signal).
  int endLong(int signal) {
    kill(pid_, signal);
    int ws = 0;
    waitpid(pid_, &ws, 0);
    pid_ = -1;
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  }

  // The small model's run ended normally and its time record, in the named file, is its own.
  void expectSmallRun(const e2e::Outcome& r, const char* timefile) const {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> t = words_of(slurp(dir_ / timefile));
    ASSERT_GE(t.size(), 9u);
    EXPECT_EQ(t[0], "small");
    EXPECT_EQ(t[7], "1");
  }

  fs::path dir_;
  pid_t pid_ = -1;
};

TEST_F(TwoRuns, SecondRunEndsBeforeItsSolveAndLeavesTheFirstRunsFiles) {
  ASSERT_TRUE(startLong()) << slurp(dir_ / "long.out");
  const std::string summary = slurp(dir_ / "sum.lst");
  ASSERT_NE(summary, "");

  const e2e::Outcome second = e2e::run_binary(dir_, {"small.zan"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, kHeld);
  EXPECT_EQ(second.out.find("Iteration"), std::string::npos) << second.out;
  // The first run's files are its own and whole: the time record names it, the summary has
  // grown from what it held, the results file holds no line of the second run.
  EXPECT_EQ(words_of(slurp(dir_ / "tim.lst")).at(0), "longrun");
  EXPECT_EQ(slurp(dir_ / "sum.lst").rfind(summary, 0), 0u);
  EXPECT_EQ(slurp(dir_ / "res.lst").find("small"), std::string::npos);

  // Interrupted, the first run writes its own interrupt record.
  EXPECT_EQ(endLong(SIGINT), 130);
  const std::vector<std::string> t = words_of(slurp(dir_ / "tim.lst"));
  ASSERT_GE(t.size(), 9u);
  EXPECT_EQ(t[0], "longrun");
  EXPECT_EQ(t[7], "6");
}

// With other names for its three files the second run goes on beside the first.
TEST_F(TwoRuns, OtherNamesLetTheSecondRunGoOn) {
  ASSERT_TRUE(startLong()) << slurp(dir_ / "long.out");
  std::string text = kSmall;
  text.insert(text.find("OPTIONS {") + 9,
              " sumname: \"sum2.lst\"; resname: \"res2.lst\"; timname: \"tim2.lst\";");
  std::ofstream(dir_ / "small.zan", std::ios::binary) << text;
  expectSmallRun(e2e::run_binary(dir_, {"small.zan"}), "tim2.lst");
  EXPECT_EQ(words_of(slurp(dir_ / "tim.lst")).at(0), "longrun");
  EXPECT_EQ(endLong(SIGINT), 130);
}

// The hold ends with its process: after the first run has ended, by an interrupt or killed
// outright, a run with the same names writes them as usual.
TEST_F(TwoRuns, NoHoldOutlivesItsProcess) {
  for (const int signal : {SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal);
    ASSERT_TRUE(startLong()) << slurp(dir_ / "long.out");
    EXPECT_EQ(endLong(signal), signal == SIGKILL ? 128 + SIGKILL : 130);
    expectSmallRun(e2e::run_binary(dir_, {"small.zan"}), "tim.lst");
  }
}

}  // namespace
