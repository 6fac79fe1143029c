// Dependency records of the auxiliary variables: per column, the term relation that defines it
// (logarithm, power, monomial, bilinear product or ratio) or none, and the identity maps
// between all columns and the columns of a reduced space.
#pragma once

#include <vector>

namespace zandepkind {
inline constexpr int kLog = 0;        ///< y = log(x)
inline constexpr int kPower = 1;      ///< y = p^x
inline constexpr int kMonomial = 2;   ///< y = x^p
inline constexpr int kBilinear = 3;   ///< w = x*y, owned by the highest-numbered of the three
inline constexpr int kIndependent = 4;
}  // namespace zandepkind

struct zandeprecord {
  int kind = zandepkind::kIndependent;
  int first = 0;            ///< the argument x, or the first factor (column from 1)
  int second = 0;           ///< the second factor
  int third = 0;            ///< the product variable
  double parameter = 0.0;   ///< the constant p of a power or a monomial
};

/// One list of term relations: count entries of columns (from 1) and, for powers and
/// monomials, of constants.
struct zandeplistinput {
  int count = 0;
  const int* x = nullptr;
  const int* y = nullptr;
  const int* w = nullptr;        ///< bilinear products only
  const double* p = nullptr;     ///< powers and monomials only
};

/// Records of the columns 1..colindex at records[j - 1]: independent, then the logarithm,
/// power, monomial and bilinear relations in that order (a later one overwrites an earlier one
/// for the same column); count receives colindex.
void zandeplist(std::vector<zandeprecord>& records, int& count, const zandeplistinput& logs,
                const zandeplistinput& powers, const zandeplistinput& monomials,
                const zandeplistinput& bilinears);
/// Identity maps 1..count (fmap[j - 1] = j); reduced receives count.
void indexvar(int count, int& reduced, std::vector<int>& fmap, std::vector<int>& bmap);
/// Marks in the forward map the independent columns (1, others 0); out receives 0.
void indexvarreduced(const std::vector<zandeprecord>& records, int count, int& out,
                     std::vector<int>& fmap, std::vector<int>& bmap);

/// Records and maps of the problem build.
extern std::vector<zandeprecord> ydef;
extern std::vector<int> fmap, bmap;
extern int mdef, ndef;
