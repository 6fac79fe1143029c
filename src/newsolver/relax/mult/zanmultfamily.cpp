// Multilinear family at the nodes. The facet cuts and the root rows are not separated yet:
// the node routines leave their buffers well formed and time themselves.
#include "newsolver/core/zancore.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultstruct.h"

void zanmultgencuts_(const int&, Array1<double>&, Array1<int>& rowia, Array1<int>&,
                     int& nrows, int& nnz, Array1<double>&, Array1<double>&,
                     const Array1<double>&, const Array1<double>&, const Array1<double>&,
                     const double&, const int& round) {
  using zanmultstruct::mult;
  if (round > 1 && mult.active == 0) return;
  mult.active = 1;
  mult.time = zanstarttime_(mult.time);
  rowia(nrows + 1) = nnz + 1;
  mult.time = zanendtime_(mult.time);
}

void zanmultgeninit_(Array1<double>&, Array1<int>& rowia, Array1<int>&, int& nnz, int& nrows,
                     Array1<double>&, Array1<double>&, const Array1<double>&,
                     const Array1<double>&, const double&, const double&) {
  using zanmultstruct::mult;
  mult.time = zanstarttime_(mult.time);
  rowia(nrows + 1) = nnz + 1;
  mult.time = zanendtime_(mult.time);
}
