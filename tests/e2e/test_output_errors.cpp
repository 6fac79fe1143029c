// A run whose screen log or result files cannot be written must not report success, and a
// model path that cannot be read says what is wrong with it.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

/// Runs zantro on a model in a scratch directory with standard output on the given file.
int run_with_stdout(const fs::path& model, const char* out, std::string& err) {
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
    std::string m = model.string();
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
  const int status = run_with_stdout(fs::path(ZANTRO_MODELS) / "lp.zan", "/dev/full", err);
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("ZANTRO: Error writing output"), std::string::npos) << err;
}

TEST(OutputErrors, WritableStandardOutputStillEndsWithZero) {
  std::string err;
  const int status = run_with_stdout(fs::path(ZANTRO_MODELS) / "lp.zan", "/dev/null", err);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err.find("Error writing output"), std::string::npos);
}

// ---- Files the run may not write or read ------------------------------------------------

constexpr uid_t kNobody = 65534;   // the unprivileged user of a root run
constexpr int kNoPrivilegeDrop = 125;
constexpr int kStillWritable = 124;

/// Runs the binary in dir with the arguments so that the permission bits hold: as root, whom
/// they do not stop, the run drops to an unprivileged user first. kStillWritable when dir
/// could still be written, kNoPrivilegeDrop when root could not drop its privileges.
e2e::Outcome run_restricted(const fs::path& dir, const std::vector<std::string>& args,
                            bool expect_readonly) {
  return e2e::run_binary(dir, args, [expect_readonly] {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      return kNoPrivilegeDrop;
    }
    if (expect_readonly) {
      const int probe = open("probe", O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (probe >= 0) {
        close(probe);
        unlink("probe");
        return kStillWritable;
      }
    }
    return 0;
  });
}

/// A scratch directory inside a private parent, removed at the end (write access restored).
struct ScratchRun {
  fs::path parent, dir;
  ScratchRun() {
    char pattern[] = "/tmp/zane2e-denied-XXXXXX";
    parent = mkdtemp(pattern);
    dir = parent / "run";
    fs::create_directory(dir);
    // The unprivileged user of a root run must reach the directory and the binary's outputs.
    chmod(parent.c_str(), 0755);
  }
  ~ScratchRun() {
    chmod(dir.c_str(), 0755);
    fs::remove_all(parent);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

/// Copies a fixture model into dir as m.zan.
void copy_model(const char* fixture, const fs::path& dir) {
  fs::copy_file(fs::path(ZANTRO_MODELS) / fixture, dir / "m.zan");
}

class ReadOnlyDirectory : public ::testing::Test {
 protected:
  /// Runs the fixture in a directory that the run may not write; skips the test where this
  /// machine cannot deny the write.
  void run(const char* fixture) {
    copy_model(fixture, s_.dir);
    chmod(s_.dir.c_str(), 0555);
    r_ = run_restricted(s_.dir, {"m.zan"}, true);
    if (r_.status == kNoPrivilegeDrop)
      GTEST_SKIP() << "running as root and unable to drop to an unprivileged user";
    if (r_.status == kStillWritable)
      GTEST_SKIP() << "the directory stays writable (permission bits do not hold here)";
  }
  ScratchRun s_;
  e2e::Outcome r_;
};

// The options would be lost: no solve on the defaults (a minimisation of the maximisation).
TEST_F(ReadOnlyDirectory, OptionsFileStopsTheRunBeforeTheSolve) {
  run("maximise_small.zan");
  if (IsSkipped()) return;
  EXPECT_EQ(r_.status, 1) << r_.err;
  EXPECT_NE(r_.err.find("ZANTRO: Cannot create options file zantro-options-XXXXXX: "),
            std::string::npos) << r_.err;
  EXPECT_EQ(count(r_.err, "ZANTRO: Cannot create file tim.lst: "), 1u) << r_.err;
  EXPECT_EQ(r_.out.find("Preprocessing"), std::string::npos) << r_.out;   // nothing was solved
  EXPECT_EQ(r_.out.find(" All done"), std::string::npos) << r_.out;
  EXPECT_EQ(s_.files(), std::vector<std::string>{"m.zan"});
}

// Without options the solve runs and its answer is on the screen, but each result file that
// could not be created is named once and the run does not report success.
TEST_F(ReadOnlyDirectory, EachResultFileNamedOnceAndStatusOne) {
  run("lp_no_options.zan");
  if (IsSkipped()) return;
  EXPECT_EQ(r_.status, 1) << r_.err;
  for (const char* file : {"sum.lst", "res.lst", "tim.lst"}) {
    EXPECT_EQ(count(r_.err, std::string("ZANTRO: Cannot create file ") + file + ": "), 1u)
        << file << "\n" << r_.err;
  }
  EXPECT_NE(r_.out.find("*** Normal completion ***"), std::string::npos) << r_.out;
  EXPECT_NE(r_.out.find(" All done"), std::string::npos) << r_.out;
  EXPECT_EQ(s_.files(), std::vector<std::string>{"m.zan"});
}

TEST(ModelPath, DirectoryIsNamedAsSuch) {
  ScratchRun s;
  fs::create_directory(s.dir / "model.zan");
  const e2e::Outcome r = e2e::run_binary(s.dir, {"model.zan"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ZANTRO: The model file model.zan is a directory\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(s.files(), std::vector<std::string>{"model.zan"});
}

TEST(ModelPath, UnreadableFileIsNotReportedMissing) {
  ScratchRun s;
  copy_model("lp_no_options.zan", s.dir);
  chmod((s.dir / "m.zan").c_str(), 0);
  const e2e::Outcome r = run_restricted(s.dir, {"m.zan"}, false);
  if (r.status == kNoPrivilegeDrop) GTEST_SKIP() << "running as root and unable to drop to an unprivileged user";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ZANTRO: Cannot read the model file m.zan: Permission denied\n");
  EXPECT_EQ(r.out.find("File not found"), std::string::npos) << r.out;
}

TEST(ModelPath, MissingFileKeepsItsLine) {
  ScratchRun s;
  const e2e::Outcome r = e2e::run_binary(s.dir, {"absent.zan"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "File not found : absent.zan\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
