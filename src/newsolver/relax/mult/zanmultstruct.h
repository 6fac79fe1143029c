// Record of the multilinear family: element counts, cut statistics and timers.
#pragma once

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

extern ZanMultRecord mult;

}  // namespace zanmultstruct
