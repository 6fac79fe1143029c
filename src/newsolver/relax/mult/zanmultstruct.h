// Records of the multilinear family: element counts, cut statistics and timers, the element
// records the assembly builds (row elements, then product elements) and the root elements.
#pragma once

#include <vector>

#include "newsolver/core/zanarray.h"

namespace zanmultstruct {

struct ZanMultRecord {
  int maxvars = 0;        ///< largest number of variables of one element
  int nelem = 0;          ///< elements; 0: the family adds nothing at the nodes
  int nnzcut = 0;         ///< nonzeros one cut of every element together can add
  int firstprod = 0;      ///< first product element; earlier ones are row elements
  int ninit = 0;          ///< root elements (none are built)
  int nnzinit = 0;        ///< nonzeros of the root rows
  int minvars = 0;        ///< smallest number of variables of an element
  int minterms = 0;       ///< smallest number of terms of an element
  int maxterms = 0;       ///< largest number of terms of an element
  int nsplit = 0;         ///< rows covered by two or more elements
  int ncuts = 0;          ///< multilinear cuts added over the run
  int ncutsunder = 0;     ///< those that bound the sum from below
  int miniter = 1000000000;  ///< smallest iteration count of one separation
  int maxiter = 0;        ///< largest iteration count of one separation
  int nsep = 0;           ///< separations
  int active = 1;         ///< the node cuts are on
  double avgvars = 0;     ///< variables per row element
  double avgterms = 0;    ///< terms per row element
  double avgiter = 0;     ///< iterations per separation
  double time = 0;        ///< CPU seconds of the whole family
  double septime = 0;     ///< CPU seconds of the separations
  double asmtime = 0;     ///< CPU seconds of the assembly
  double parttime = 0;    ///< CPU seconds of the row partitioning
  double avgvert = 0;     ///< box vertices per separation
};

/// One element. A row element covers a group of products of one aggregated row; a product
/// element stands for one intermediate product auxiliary (its factors, then the auxiliary).
struct ZanMultElem {
  int inactive = 0;       ///< 1: kept only to complete a dense pattern; the cuts skip it
  int nvars = 0;          ///< distinct variables (product element: factors + 1)
  int nterms = 0;         ///< products of the group (product element: 0)
  int nind = 0;           ///< factor occurrences over the terms (product element: 0)
  int sense = 0;          ///< 1 the sum needs a lower bound, 2 an upper bound, 3 both
  int maxdeg = 0;         ///< largest number of factors of one term
  Array1<int> vars;       ///< the variables in increasing index order (product: then the aux)
  Array1<int> termpos;    ///< position of each term in alinplusagg/jalinplusagg
  Array1<int> termstart;  ///< nterms + 1 starts in termvars
  Array1<int> termvars;   ///< local numbers (positions in vars) of each term's factors
  Array1<int> rptterm;    ///< nvars + t - p - r for a term whose column is variable p, else 0
  Array1<int> densepos;   ///< position of each variable in its dense row's variable list
  Array1<double> fixc;    ///< constant factor of each term (fixed factors' midpoints)
};

/// A root element of the root rows; the assembly builds none.
struct ZanMultInitElem {
  int nvars = 0, nterms = 0, nind = 0, nlin = 0;
  Array1<int> vars, termpos, termstart, termvars, linvars;
};

extern ZanMultRecord mult;
/// Elements 1..mult.nelem at multelem[k - 1]; size() is the capacity in records.
extern std::vector<ZanMultElem> multelem;
/// Root elements 1..mult.ninit at multeleminit[k - 1].
extern std::vector<ZanMultInitElem> multeleminit;
/// False until the assembly creates the element arrays; the release clears it again.
extern bool elementsexist;

/// Element k (1-based).
inline ZanMultElem& elem(int k) { return multelem[static_cast<std::size_t>(k - 1)]; }

}  // namespace zanmultstruct
