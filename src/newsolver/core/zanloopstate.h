// Run-wide state of the search loop that other subsystems read or set: the stop-all flag,
// the node's convexity code, root relaxation value, MIP-relaxation counts, the known-solution
// watch flag and the adaptive counters of the local search and of probing.
#pragma once

struct ZanLoopState {         // set by the search loop and the services it calls
  int killall = 0;            ///< 1: close every open node and end the search with status 1
  int thisnodeisconvex = 0;   ///< convexity code of the node in process (copied per node)
  double rtlbnd = -1e51;      ///< relaxation value of the root node's last pass
  int numinfmip = 0;          ///< MIP relaxations found infeasible
  int numinfmipign = 0;       ///< of those, ignored (mipignoreinfeas)
  int watchdog = 0;           ///< 1 once the watched point left a box (kerberos 1)
  int calls6 = 0;             ///< nodes since the last local search in normal mode
  int wins6 = 0;              ///< local searches in a row that improved the incumbent
  int fails6 = 0;             ///< local searches in a row that did not
  int callspro = 0;           ///< nodes since the last probing
  int winspro = 0;            ///< successful probings in a row (automatic mode)
  int failspro = 0;           ///< unsuccessful probings in a row (automatic mode)
  int nummainlocal = 0;       ///< local searches run by the search loop
};
