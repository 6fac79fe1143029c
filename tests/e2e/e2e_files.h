// File helpers shared by the end-to-end tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

/// The whole content of a file ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

/// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

/// A fresh scratch directory for the running test, named after it (prefix, test suite and
/// test, process id), created empty; removed again by remove_all in the test's TearDown.
inline std::filesystem::path test_scratch_dir(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    (prefix + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

#ifdef ZANTRO_BIN
/// Result of one run of the binary.
struct Outcome {
  int status = -1;
  std::string out, err;
};

/// Runs the binary with args (after the program name) in dir; the exit status (128 + the
/// signal number after a signal), standard output and standard error. A preparation step,
/// when given, runs in the child just before the binary starts; a nonzero result ends the
/// child with that status instead.
inline Outcome run_binary(const std::filesystem::path& dir, const std::vector<std::string>& args,
                          const std::function<int()>& prepare = {}) {
  std::filesystem::path out = dir / ".." / (dir.filename().string() + ".out");
  std::filesystem::path err = dir / ".." / (dir.filename().string() + ".err");
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    if (prepare) {
      if (const int status = prepare(); status != 0) _exit(status);
    }
    std::vector<std::string> words{"zantro"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(ZANTRO_BIN, argv.data());
    _exit(127);
  }
  Outcome r;
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  r.out = slurp(out);
  r.err = slurp(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}
#endif

#ifdef ZANTRO_BIN
/// In a child process: runs the binary on the model in dir, with standard error (and
/// standard output, unless out is null) written to files of that name in dir. Never returns.
[[noreturn]] inline void exec_binary(const std::filesystem::path& dir, std::string model,
                                     const char* out, const char* err) {
  if (chdir(dir.c_str()) != 0) _exit(127);
  if (out != nullptr) dup2(open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
  dup2(open(err, O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
  char prog[] = "zantro";
  char* argv[] = {prog, model.data(), nullptr};
  execv(ZANTRO_BIN, argv);
  _exit(127);
}
#endif

/// The blank-separated words of a text.
inline std::vector<std::string> words_of(const std::string& text) {
  std::stringstream s(text);
  std::vector<std::string> v;
  for (std::string t; s >> t;) v.push_back(t);
  return v;
}

/// The objective value the results file in dir reports for the best point (user's sense);
/// false when it reports none.
inline bool reportedValue(const std::filesystem::path& dir, double& value) {
  static constexpr char kValueLine[] = "The above solution has an objective value of:";
  for (const std::string& l : lines_of(slurp(dir / "res.lst"))) {
    const std::size_t at = l.find(kValueLine);
    if (at == std::string::npos) continue;
    value = std::stod(l.substr(at + sizeof(kValueLine) - 1));
    return true;
  }
  return false;
}

}  // namespace e2e
