// Termination statuses of a run; the numbers appear in the time file, never renumber them.
#pragma once

enum class zanstatus : int {
  kNormal = 1,          ///< the search or the presolve finished
  kNodeLimit = 2,       ///< the node store is full
  kIterLimit = 3,       ///< the iteration limit was reached
  kTimeLimit = 4,       ///< the time budget is used up
  kSensitive = 5,       ///< the incumbent lies below the proven lower bound
  kInterrupted = 6,     ///< the user interrupted the run
  kNoMemory = 7,        ///< an allocation failed
  kKerberos = 8,        ///< the debug watch of a known point stopped the search
  kStopped = 9,         ///< stopped by the program (stop sentinel, or an unfinished solve)
  kSyntaxErrors = 10,   ///< the front end gave up on syntax errors
  kHeuristic = 12,      ///< the heuristic termination rule fired
};
