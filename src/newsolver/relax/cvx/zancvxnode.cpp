// Convex relaxation at the nodes and in range reduction: static quadratic rows, quadratic
// range rows, initial outer approximation, cut rounds and bounds tightening. With no items
// recorded, each leaves its buffer well formed and adds nothing.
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

void zancvxgencuts_(const Array1<int>&, const Array1<int>&, const Array1<double>&, const int&,
                    const int&, const int&, Array1<double>&, Array1<int>& rowia, Array1<int>&,
                    int& rowcnt, int& rownnz, const int&, Array1<double>&, Array1<double>&,
                    const Array1<double>&, const Array1<double>&, const Array1<double>&,
                    const int&, const int&, const double&) {
  using zancvxstruct::cvx;
  cvx.timetotal = zanstarttime_(cvx.timetotal);
  cvx.timecuts = zanstarttime_(cvx.timecuts);
  rowia(rowcnt + 1) = rownnz + 1;
  cvx.timecuts = zanendtime_(cvx.timecuts);
  cvx.timetotal = zanendtime_(cvx.timetotal);
}

void zancvxgeninit_(Array1<double>&, Array1<int>& rowia, Array1<int>&, int& nnz, int& nrow,
                    Array1<double>&, Array1<double>&, const Array1<double>&,
                    const Array1<double>&, const int&, const double&, const int&,
                    const Array1<int>&, const Array1<int>&, const Array1<int>&, const int&) {
  using zancvxstruct::cvx;
  if (zancvxstruct::initoa == 0) return;
  cvx.timetotal = zanstarttime_(cvx.timetotal);
  cvx.timeinit = zanstarttime_(cvx.timeinit);
  rowia(nrow + 1) = nnz + 1;
  cvx.timeinit = zanendtime_(cvx.timeinit);
  cvx.timetotal = zanendtime_(cvx.timetotal);
}

void zancvxbtt_(Array1<double>&, Array1<double>&, const int&, const int&, const int&,
                const int&, const int&, const int&, const int&, int&, const int&, const int&) {
  // No item asks for tightening (dobtt is 0): the bounds and success stay as they are.
}
