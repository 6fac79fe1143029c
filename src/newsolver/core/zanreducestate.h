// State of range reduction kept in the shared record: the stored root
// marginals' count and companions, the number of extreme-point marks, and the
// adaptive pass-limit counters of the range-reduction hook. The root-marginal
// arrays live in ZanForeignArrays.
#pragma once

struct ZanReduceState {      // kept for the run; the search reset clears the
                             // counters
  int numrtmarg = 0;         ///< entries of rtind, rtmarg, rtbnd, rtupper
  double rtdualobj = -1e51;  ///< root relaxation value the stored marginals belong to
  double rtzub = 1e51;       ///< incumbent when the stored marginals were last used
  int rtimproved = 0;        ///< 1 when the stored marginals tightened the root-level bounds
  int numextreme = 0;        ///< variables marked in xtrm
  int calls1 = 0;            ///< length of the current run of equal hook-1 outcomes
  int wins1 = 0;             ///< consecutive hook-1 calls that reached the pass limit
  int fails1 = 0;            ///< consecutive hook-1 calls that converged before the limit
};
