// Flow cover and flow pack cuts. A linear row that mixes binaries with other variables, read
// as sum a_j v_j <= b, becomes a single-node flow set: every non-binary variable an arc whose
// capacity a binary switches through a variable bound, every binary an arc of its own. A cover
// (inflow that exceeds b) or a pack of the set gives, by mixed-integer rounding, a flow cover
// or flow pack inequality, written back in the original variables.
#pragma once

#include <vector>

#include "newsolver/core/zanarray.h"
#include "newsolver/mip/zanmipform.h"

struct ZanMipFlowStruct {
  // The row form under work: sum flowxa(e) * column flowxja(e) <= flowrhs.
  int flowcnt = 0;
  Array1<int> flowxja;
  Array1<double> flowxa;
  double flowrhs = 0;

  // The flow set: arcs 1..flowallcnt, the continuous ones 1..flowncnt first.
  int flowncnt = 0, flowallcnt = 0;
  Array1<int> flowx;        ///< column of a continuous arc, -1 for a binary arc
  Array1<int> flowy;        ///< literal switching the arc; -1 none; -2 an infinite bound
  Array1<int> flowset;      ///< logical: inflow side N1 (else outflow side N2)
  Array1<double> flowd;     ///< capacity the literal switches, >= 0
  Array1<double> flowc;     ///< capacity outside the variable bound (times |a|), >= 0
  Array1<double> flowp, flowq;  ///< lower and upper offsets of the variable bound
  Array1<double> flowa;     ///< signed row coefficient of the arc
  Array1<int> flowcase;     ///< logical: measured from the lower bound (else the upper)
  Array1<double> flowxx;    ///< the arc's flow at the LP point
  Array1<double> flowyy;    ///< its literal's value at the LP point (1 without one)
  Array1<double> flowdtemp; ///< flowd saved while a cut merges arcs
  Array1<int> flowbj;       ///< pending variable-bound contributions: literal ...
  Array1<double> flowba;    ///< ... and amount
  int flowbcnt = 0;
  Array1<double> flowratio; ///< search scratch: ratio
  Array1<int> flowcover;    ///< search result: status of every arc

  // The cut: sum flowcuta(e) * column flowcutj(e) <= flowcutrhs over entries with a column.
  double flowlambda = 0, flowdbar = 0, flowdmax = 0;
  Array1<double> flowcuta;
  Array1<int> flowcutj;     ///< column (a literal while the cut is built); negative: no entry
  int flowcutnnz = 0;
  double flowcutrhs = 0;
  int nflowcutsgen = 0;     ///< flow cuts filed in the local pool
};
extern ZanMipFlowStruct zanmipflowstruct;

/// One variable bound of a non-binary column: binary column `binary` at value 1 (one) or 0
/// implies column >= value (lower) or column <= value.
struct ZanMipVarBound {
  int binary = 0;
  bool one = false;
  bool lower = false;
  double value = 0;
};
/// The variable bounds the implication store holds for column j, newest first.
void zanmipflowvarbounds(int j, std::vector<ZanMipVarBound>& out);

/// One round of flow cut separation over the rows of class Z at the LP point x for the node
/// box lo, up; violated cuts go to the local pool as local cuts.
void zanmipgenflowcuts_(const ZanMipForm& f, const Array1<double>& lo, const Array1<double>& up,
                        const Array1<double>& x);
/// Transformation, cover and pack cuts for the row form in flowxja, flowxa, flowrhs.
void zanmipflowcutcycle_(const Array1<double>& lo, const Array1<double>& up,
                         const Array1<double>& x);
/// Builds the flow set of the row form; 1 when the form is skipped (a free variable), else 0.
[[nodiscard]] int zanmipflowtransform_(const Array1<double>& lo, const Array1<double>& up,
                                       const Array1<double>& x);
/// Cover and pack searches on the flow set: 1 with flowcover, flowlambda, flowdmax set.
[[nodiscard]] int zanmipflowfindcover_();
[[nodiscard]] int zanmipflowfindpack_();
/// The violation measures that guide the raise of lambda.
[[nodiscard]] double zanmipflowcoverviol_(double delta, double lambda);
[[nodiscard]] double zanmipflowpackviol_(double delta, double lambda);
/// Build the cover (pack) cut with divisor flowdbar; 1 when it is violated at x by more than
/// 0.01.
[[nodiscard]] int zanmipflowcovercut_(const Array1<double>& lo, const Array1<double>& up,
                                      const Array1<double>& x);
[[nodiscard]] int zanmipflowpackcut_(const Array1<double>& lo, const Array1<double>& up,
                                     const Array1<double>& x);
/// flowdbar = the largest capacity of the cover's N1 arcs and taken N2 arcs, at least
/// lambda + 0.01.
void zanmipflowcoverdbar2_();
/// The rounding function F(z) for f = (delta - lambda) / delta.
[[nodiscard]] double zanmipflowmir_(double z, double f);
/// Files the cut in the local pool (tiny coefficients dropped with their bound term moved
/// into the right-hand side; cuts of too wide a coefficient range dropped).
void zanmipflowcutaddtopool_(const Array1<double>& lo, const Array1<double>& up);
