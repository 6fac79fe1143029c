// State of the LP layer that other subsystems read from the shared record: LP tolerances,
// statistics of the node LP and MIP relaxation solves, and the flags of the last solve.
#pragma once

struct ZanLpState {           // kept for the run; written by the LP layer at every node LP solve
  double subopttol = 1e-6;    ///< LP optimality tolerance (lowered at problem build)
  double subfeastol = 1e-6;   ///< LP feasibility tolerance (set at problem build, tightened
                              ///< by a node LP whose point misses its rows)
  int numlpslvd = 0;          ///< node LP solves so far
  int lpminsz = 0;            ///< smallest row count of a solved node LP
  int lpmaxsz = 0;            ///< largest row count of a solved node LP
  double lpavgsz = 0;         ///< mean row count of the solved node LPs
  int lpmincnt = 0;           ///< smallest simplex iteration count of a node LP solve
  int lpmaxcnt = 0;           ///< largest simplex iteration count
  double lpavgcnt = 0;        ///< mean simplex iteration count
  double maxlptime = 0;       ///< longest single node LP solve, seconds
  double maxmiptime = 0;      ///< longest MIP relaxation solve, seconds
  int numlp = 0;              ///< optimal node LP results tested
  int numreplp = 0;           ///< ... of which rejected
  int numinflp = 0;           ///< infeasible node LP results tested
  int numinflpwithpi = 0;     ///< ... of which came with nonzero prices
  int numrepinflp = 0;        ///< ... of which failed the infeasibility certificate
  int numinflpunverified = 0; ///< infeasible results with nothing to test them by
  int numlptrouble = 0;       ///< node LP results that ended in trouble (status 19)
  int numlpaborted = 0;       ///< LP and MIP solves that an abort inside the LP library failed
  int gotray = 0;             ///< 1 when the last node LP was unbounded with a usable ray
  int thislpisunsafe = 0;     ///< 1 when the last node LP result failed its certificate check
  int uncheckednode = 0;      ///< 1 while the search solves the relaxation of a node whose
                              ///< checks it switched off: bounds then come from the prices
};

/// LP results that prove nothing (unchecked infeasible verdicts and failed solves) so far; a
/// test whose search raised it is inconclusive.
inline int zanlpunproven(const ZanLpState& s) { return s.numinflpunverified + s.numlptrouble; }
