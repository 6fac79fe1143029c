// Pseudo-cost branching on integer variables: per integer variable the mean LP objective
// increase per unit of change down and up, learned by strong branching until 8 observations
// per side make it reliable, and the branching choice from these estimates. Integer variables
// are 1..numint; arrays are 1-based.
#pragma once

#include "newsolver/core/zanarray.h"

struct ZanMipBranchStruct {
  Array1<int> pdncnt, pupcnt;      ///< down / up observations
  Array1<double> pdnval, pupval;   ///< down / up pseudo-costs (1.0 before any observation)
  int pdncntall = 0, pupcntall = 0;        ///< observations over all variables
  double pdnvalall = 0, pupvalall = 0;     ///< sum of the pseudo-costs after each observation
  Array1<int> pind;                ///< candidates of one set-up call
  Array1<double> pval;             ///< their estimated scores
  Array1<double> dnobj, upobj;     ///< their strong-branching LP values
  int zanmipbrtrust = 8;           ///< observations per side that make a variable reliable
  int zanmipbrlookahead = 15;      ///< candidates without improvement before the loop stops
  double zanmipbrscorefactor = 0.17f;  ///< weight of the larger side in the score
  int zanmipbranchinitmem = 0;     ///< 1 once the arrays exist
};
extern ZanMipBranchStruct zanmipbranchstruct;

/// Makes the arrays n long with counts 0, pseudo-costs 1.0, totals 0 and the default trust,
/// lookahead and score factor; on failure prints the memory message and leaves none.
void zanmipbranchinit_(int n);
/// Releases the arrays.
void zanmipbranchfree_();
/// Strong branching at the node with box lo/up (tightened in place): solves the node LP with
/// the relaxation objective (point into ylevelprime, marginals into marg), strong-branches the
/// unreliable fractional integer variables and fixes a side whose LP, solved and verified,
/// is infeasible or above zub. 2 when a bound was fixed, else 0. x is not read.
[[nodiscard]] int zanmippseudoinit_(Array1<double>& x, Array1<double>& lo, Array1<double>& up,
                                    Array1<double>& marg, double zub);
/// The integer variable with the best pseudo-cost score at x in the box: 1 with var set, or 0.
[[nodiscard]] int zanmippseudobranch_(const Array1<double>& x, const Array1<double>& lo,
                                      const Array1<double>& up, int& var);
