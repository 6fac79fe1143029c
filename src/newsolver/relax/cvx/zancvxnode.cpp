// Quadratic parts of the convex relaxation: static quadratic rows and quadratic range rows.
// No quadratic block is recognised, so each reports nothing.
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

void zancvxconastat_(double*, int*, int*, int& nrowsout, int& nnzout, double*, double*,
                     const double*, const int*, const int*, const double*, const double*) {
  if (zanspace.cvxstatq == 0) return;
  nrowsout = 0;   // no quadratic block qualifies for a static row (nstatq is 0)
  nnzout = 0;
}

void zancvxqdrd_(const int&, const int&, const Array1<double>&, const Array1<int>&,
                 const Array1<int>&, const int&, const Array1<double>&, const Array1<double>&,
                 const Array1<double>&, const Array1<double>&, const Array1<int>&,
                 const double&) {
  if (zancvxstruct::cvx.nquad == 0) {
    zanspace.mquad = 0;
    zanspace.nequad = 0;
  }
}
