// Records of the envelope relaxation: the family's counters and the group records that the
// assembly builds at problem build and the cut generator reads in every cut round.
#pragma once

#include <vector>

namespace zanenvstruct {

/// Counters and settings of the family.
struct ZanEnvRecord {
  int ngroups = 0;         ///< group records
  int nindex = 0;          ///< entries of the work index list (three per group)
  int ncuts = 0;           ///< envelope cuts filed since the assembly
  double time = 0;         ///< seconds of the assembly and of every call of the generator
  double spare[4] = {0, 0, 0, 0};  ///< zeroed by the assembly, read by nothing
  double threshold = 0;    ///< violation a cut must beat by more than 1e-8 to be filed
};

/// One relaxation target w = phi(x, y).
struct ZanEnvGroup {
  int side = 0;            ///< 0 under-estimators only, 1 over-estimators only, 2 both
  int kind = 0;            ///< 0 x*y, 1 F1(x)*F2(y), 2 g(A*x + B*y + c0), 3 b^(x*y)
  int x = 0, y = 0, w = 0; ///< the two arguments and the variable equal to phi
  int f1 = 0, f2 = 0;      ///< function codes: 1 t^p, 2 p^t, 3 (log t)^p
  int iv[3] = {0, 0, 0};   ///< kind 1: variables equal to F1(x), F2(y) (0: none) and w
  double c0 = 0, A = 0, B = 0;  ///< kind 2: the linear form A*x + B*y + c0
  double p1 = 0;           ///< exponent of F1, exponent or base of g, or the base b
  double p2 = 0;           ///< exponent of F2
};

extern ZanEnvRecord env;
/// The group records, exactly ngroups of them (element i-1 is group i).
extern std::vector<ZanEnvGroup> ldenv;

}  // namespace zanenvstruct
