// One run of a model with the node observer registered, in a child process: every run
// starts from the state of a fresh process as the binary does (some of the search's state
// outlives a run). The link wraps the search entry, so the final incumbent comes back in the
// search's own variables with every pass the observer saw.
#pragma once

#include <string>
#include <vector>

namespace nodecheck {

inline constexpr double kHuge = 1e50;         // values beyond this are the solver's infinity
inline constexpr double kMissing = -111111.0;  // a coordinate without a value

// One pass over a node, copied out of the observer's view.
struct NodeRecord {
  std::vector<double> lo, up;  // 0-based copies of the box
  int nodeid = 0, lbstatus = 0;
  double zlbrelax = 0, zlbnode = 0, cutoff = 0;
  int parentid = 0, nodepass = 1;
};

struct FeasiblePoint {
  std::vector<double> x;  // 0-based, the search's variables
  double f = 0;
};

// What one run leaves: the passes, the incumbents seen by the observer and the final result.
struct SearchRecord {
  std::vector<NodeRecord> nodes;
  std::vector<FeasiblePoint> incumbents;
  FeasiblePoint best;
  bool searched = false;
  double objadd = 0;
  double leastcutoff = 0;  // the limit an optimal incumbent gives
  double lowerbound = 0;   // the search's final lower bound (search form)
  int mipsolves = 0;       // MIP relaxations solved during the search
  int mipfailed = 0;       // of them, those that ended without a bound (status 19)
  int exitstatus = -1;     // of the front end
  bool normal = false;     // normal completion
  bool complete = false;   // the whole record came back from the run
};

/// The model file's text with the options added in front of its own (results and summary
/// files off).
std::string modelText(const std::string& model, const std::string& extraoptions);

/// Settings the options block cannot reach, made in the shared state right before the search
/// (after the solver core has reset its options).
using SearchSetup = void (*)();

/// Runs the model with the extra options; failures of the run itself are test failures.
SearchRecord solve(const std::string& model, const std::string& extraoptions,
                   SearchSetup setup = nullptr);

}  // namespace nodecheck
