// Settings of the solver core: every option and tuning value with its default.
#pragma once

struct ZanOptions {           // reset to these defaults when the solver core starts
  double maxtime = 500;       ///< time budget in seconds; -9999 is the stop sentinel
  double maxpretime = -1;     ///< budget of the model presolve; -1 means maxtime
  int prlevel = 1;            ///< screen log level; 0 silent
  double prtimefreq = 30;     ///< seconds between keep-alive lines
  int times = 1;              ///< 1: write the time file
  int summary = 1;            ///< 1: write the summary file
  int results = 1;            ///< 1: write the results file
  int debug = 0;              ///< debug level of the traces
  int dout = 90;              ///< unit of the debug traces
  double epsa = 1e-6;         ///< absolute optimality tolerance
  double epsr = 0.0001;       ///< relative optimality tolerance
  double contol = 1e-5;       ///< tolerance of stored bounds and of the incumbent test
  double cutoff = 1e51;       ///< objective cutoff, minimisation form
  double infinity = 1e51;     ///< value treated as infinite
  int maximize = 0;           ///< 1: the model maximises
  int intlengthlimit = -1;    ///< integer arrays: at most this many units of 2^18; -1 none
  int reallengthlimit = -1;   ///< real arrays and heaps: units of 2^17 words; -1 none
  int logiclengthlimit = -1;  ///< logical arrays: units of 2^20 (2^18 in 2-D); -1 none
};
