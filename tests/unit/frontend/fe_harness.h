// In-process runs of the front end for the unit tests: a model text is written to a fresh
// scratch directory and run through zanin with an exit callback that throws, so that the
// test sees the exit status, the screen and standard-error output and the state left behind.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/zanfrontend.h"
#include "newsolver/core/zanunits.h"

namespace fetest {

struct Stop {
  int status;
};

inline void throwing_exit(int status) { throw Stop{status}; }
inline void no_sub_nlp() {}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

/// Scratch directories of this process, removed when it ends.
struct ScratchDirectories {
  std::vector<std::string> made;
  ~ScratchDirectories() {
    for (const std::string& d : made) std::filesystem::remove_all(d);
  }
};

/// Moves the process into a new empty directory for the rest of the test.
inline std::string enter_scratch_directory() {
  static ScratchDirectories directories;
  char pattern[] = "/tmp/zanfe-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return "";
  directories.made.emplace_back(pattern);
  return pattern;
}

inline void write_file(const std::string& name, const std::string& text) {
  std::ofstream f(name, std::ios::binary);
  f << text;
}

/// Runs zanin with the arguments (the program name "zantro" is added in front).
inline RunResult run_args(const std::vector<std::string>& args) {
  std::vector<std::string> words{"zantro"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  zanfrontendreset();
  zanio::startcapture(zanio::kStderr);
  zanio::startcapture(zanio::kScreen);
  RunResult r;
  try {
    r.status = zanin(static_cast<int>(words.size()), argv.data(), throwing_exit, no_sub_nlp);
  } catch (const Stop& s) {
    r.status = s.status;
  }
  r.out = zanio::endcapture(zanio::kScreen);
  r.err = zanio::endcapture(zanio::kStderr);
  return r;
}

/// Writes the model as model.zan in the current directory and runs it.
inline RunResult run_model(const std::string& text) {
  write_file("model.zan", text);
  return run_args({"model.zan"});
}

}  // namespace fetest
