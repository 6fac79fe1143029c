// A run whose screen log cannot be written must not report success.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

/// Runs zantro on a model in a scratch directory with standard output on the given file.
int run_with_stdout(const std::string& model, const char* out, std::string& err) {
  const fs::path dir = fs::temp_directory_path() / ("zan-e2e-out-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path errfile = dir / "err.txt";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int o = open(out, O_WRONLY);
    int e = open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0) _exit(127);
    dup2(o, 1);
    dup2(e, 2);
    std::string m = model;
    char name[] = "zantro";
    char* argv[] = {name, m.data(), nullptr};
    execv(ZANTRO_BIN, argv);
    _exit(127);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  err = e2e::slurp(errfile);
  fs::remove_all(dir);
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

TEST(OutputErrors, FullDeviceOnStandardOutputEndsWithStatusOne) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string err;
  const int status = run_with_stdout(std::string(ZANTRO_MODELS) + "/lp.zan", "/dev/full", err);
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("ZANTRO: Error writing output"), std::string::npos) << err;
}

TEST(OutputErrors, WritableStandardOutputStillEndsWithZero) {
  std::string err;
  const int status = run_with_stdout(std::string(ZANTRO_MODELS) + "/lp.zan", "/dev/null", err);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err.find("Error writing output"), std::string::npos);
}

}  // namespace
