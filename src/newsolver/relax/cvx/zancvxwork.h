// Scratch record of the convex assembly: the staging lists that the recognisers append their
// items to, the occurrence marks of the variables and the expansion work lists. It lives only
// while zancvxassemble_ runs, except the copy of the objective row.
#pragma once

#include "newsolver/core/zanarray.h"

struct ZanCvxWork {
  // Per item, in item order (capacity cvxsize).
  Array1<int> gr;             ///< group
  Array1<int> ct;             ///< cut type
  Array1<int> nz;             ///< number of index entries
  int cvxsize = 0;
  // Each item's entries consecutively.
  Array1<int> indlist;        ///< variables (capacity indsize)
  Array1<int> ft;             ///< function codes (fsize)
  Array1<double> pw;          ///< powers (psize)
  Array1<double> coeff;       ///< coefficients (csize)
  Array1<int> shift;          ///< repeat marks (sftsize), created filled with 0
  Array1<int> loc;            ///< one value per perspective item with more than two entries
  int indsize = 0, fsize = 0, psize = 0, csize = 0, sftsize = 0;
  // Occurrence marks per variable.
  Array1<int> inalin, inlog, inpow, inmono, inbil;
  int nested = 0;
  // Expansion work lists.
  Array1<double> p3, p4, pwr;
  Array1<int> iw, nr, indices, fct;
  int maxn = 0;               ///< most variables of a quadratic block
  int maxt = 0;               ///< most terms of a quadratic block
  // Copy of the objective row read by the static quadratic rows after the assembly.
  int nobjelem = 0;
  Array1<int> jaobj;
  Array1<double> aobj;
};
extern ZanCvxWork zancvxwork;
