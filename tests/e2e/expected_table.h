// The table of the end-to-end models (tests/models/expected.tsv): per model its expected model
// status, its known optimum and the tolerance on it.
#pragma once

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

struct Expected {
  std::string model;
  int modelstatus = 0;
  double objective = 0;   ///< NaN for an infeasible model
  double abstol = 0;
};

inline void PrintTo(const Expected& e, std::ostream* os) { *os << e.model; }

/// The rows of the table in dir, in their order; a malformed row is skipped.
inline std::vector<Expected> expectedRows(const std::filesystem::path& dir) {
  std::ifstream f(dir / "expected.tsv");
  std::vector<Expected> rows;
  std::string line;
  std::getline(f, line);  // column titles
  while (std::getline(f, line)) {
    std::stringstream s(line);
    Expected e;
    std::string objective;
    if (s >> e.model >> e.modelstatus >> objective >> e.abstol) {
      e.objective = std::stod(objective);
      rows.push_back(e);
    }
  }
  return rows;
}

}  // namespace e2e
