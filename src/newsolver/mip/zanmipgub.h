// GUB rows: linear rows over binaries with coefficients +-1 that say, in literals, that at most
// one literal is 1 (classes A to D of the row classification). Two incidence lists over them
// (literal to GUB rows, GUB row to literals) and the adjacency test of two literals.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/mip/zanmipform.h"

struct ZanMipGubStruct {
  Array1<int> gubrow;     ///< logical per linear row: a GUB row (written by the classification)
  int gubrowcounts = 0;   ///< GUB rows, numbered 1.. in the order of the linear rows
  int gubelemcounts = 0;  ///< entries of the flagged rows: the capacity of gubcind and gubrind
  Array1<int> gubcbeg;    ///< 2 numbins + 1 starts: literal L's GUB rows are
                          ///< gubcind(gubcbeg(L) .. gubcbeg(L+1)-1)
  Array1<int> gubcind;    ///< GUB row numbers grouped by literal, ascending within a literal
  Array1<int> gubrbeg;    ///< gubrowcounts + 1 starts: GUB row g's literals are
                          ///< gubrind(gubrbeg(g) .. gubrbeg(g+1)-1)
  Array1<int> gubrind;    ///< literals grouped by GUB row, ascending within a row
};
extern ZanMipGubStruct zanmipgubstruct;

/// Literal of the entry of binary k with coefficient a in a GUB row of class cls (A to D).
[[nodiscard]] int zanmipgubliteral(char cls, double a, int k, int numbins);
/// Builds both lists for the rows 1..f.m-1 flagged in gubrow (nothing without GUB rows). On an
/// allocation failure prints "Not enough memory to allocate miprel structures", releases the
/// lists and leaves no GUB rows for the run.
void zanmipgubinit2_(const ZanMipForm& f);
/// True when some GUB row holds both literals i and j (i = j: when i lies in a GUB row).
[[nodiscard]] bool gubadjcheck_(int i, int j);
/// Releases the four list arrays (gubrow goes with zanmipfree_).
void zanmipgubfree_();
