// Helpers of the core unit tests: a private temporary directory, file reading, state reset.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"

namespace zantest {

/// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zancoreXXXXXX").string();
    if (char* p = ::mkdtemp(tmpl.data())) path_ = p;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

/// Shared state of a fresh run that starts now (clock readings taken now, time accumulators
/// zeroed), with every report switched off.
inline void resetState() {
  static_cast<ZanClocks&>(zanspace) = {};
  zanspace.starttime = zantime_();
  zanspace.startwctime = zanwctime_();
  static_cast<ZanScalars&>(zanspace) = {};
  static_cast<ZanNames&>(zanspace) = {};
  static_cast<ZanOptions&>(zanspace) = {};
  static_cast<ZanMemMarks&>(zanspace) = {};
  static_cast<ZanScratch&>(zanspace) = {};
  static_cast<ZanRegistries&>(zanspace) = {};
  zanspace.prlevel = 0;
  zanspace.summary = 0;
  zanspace.results = 0;
  zanspace.times = 0;
}

}  // namespace zantest
