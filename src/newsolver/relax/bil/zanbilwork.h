// Scratch record of the bilinear assembly: the partner lists of the variables of bilinear
// terms and the product row under construction. It lives only while zanbilassemble_ runs.
#pragma once

#include "newsolver/core/zanarray.h"

struct ZanBilWork {
  Array1<int> bilvars;     ///< per variable: 1 when it is a factor of a bilinear term
  Array1<int> bilstarts;   ///< n + 1 starts of each variable's partner list
  Array1<int> bilpairs;    ///< the partners, list after list
  Array1<int> bilident;    ///< the auxiliary of each product variable * partner
  Array1<int> bilarow;     ///< product row under construction: coefficient references
  Array1<int> biljarow;    ///< and columns
  Array1<double> condastat;  ///< merged coefficients of a candidate static row
  Array1<int> condjastat;    ///< and its columns
  Array1<int> tmpptr;      ///< sort permutation of the product row (decreasing column)
  Array1<int> tmplist;     ///< scratch: the columns of a substitution template
};
extern ZanBilWork zanbilwork;
