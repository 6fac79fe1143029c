// Bilinear family: assembly at problem build, static rows, initial rows and cuts at the nodes.
// No template is built yet: the assembly sets the record's switches, times itself and
// reports no rows, and the node routines leave their buffers well formed.
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanbilstruct.h"
#include "newsolver/relax/bil/zanbil.h"

namespace zanbilstruct {

ZanBilRecord bil;

int zanbilrowcount() {
  return bil.nstat1 + bil.nstat2 + bil.nstat3 + bil.totinit + bil.totbfcuts + bil.totsubcuts;
}

}  // namespace zanbilstruct

void zanbilassemble_(const double*, const int*, const int*, const int&, const int&,
                     const int&, const double*, const double*, const double*, const double*,
                     const int&, const int&, const int&, const int&, const int*,
                     const double*, const int*, const double*, const int*, const int*,
                     const int*, const int*, const int*, const int*, const int*, const int*,
                     int& nstatrows, int& nzstatrows, int& ninitrows, int& nzinitrows,
                     int& maxcutrows, int& maxcutnz) {
  using zanbilstruct::bil;
  const double time = bil.time;
  bil = {};
  bil.time = zanstarttime_(time);
  bil.ratiochk = 1;
  bil.solfirst = 1;
  bil.effchk = 1;
  bil.efftol = 0.001;
  bil.efffrac = 0.05;
  bil.infval = zanspace.infinity;
  nstatrows = nzstatrows = ninitrows = nzinitrows = maxcutrows = maxcutnz = 0;
  bil.time = zanendtime_(bil.time);
}

void zanbilconastat_(double*, int*, int*, int& nrows, int& nnz, double*, double*,
                     const double*, const int*, const int*, const double*, const double*) {
  nrows = 0;
  nnz = 0;
}

void zanbilgeninit_(const int&, Array1<double>&, Array1<int>& rowia, Array1<int>&,
                    int& rownnz, int& rowcnt, Array1<double>&, Array1<double>&,
                    const Array1<double>&, const Array1<int>&, const Array1<int>&,
                    const Array1<double>&, const Array1<double>&, const Array1<double>&,
                    const Array1<double>&, const Array1<double>&, const double&) {
  if (zanbilstruct::bil.ninitrows <= 0) return;
  rowia(rowcnt + 1) = rownnz + 1;
}

void zanbilgencuts_(const int&, Array1<double>&, Array1<int>& rowia, Array1<int>&, int& rowcnt,
                    int& rownnz, Array1<double>&, Array1<double>&, const Array1<double>&,
                    const Array1<double>&, const Array1<double>&, const int&, const double&,
                    const Array1<double>&, const Array1<int>&, const Array1<int>&, const int&,
                    const int&, const int&, const int&, const Array1<double>&,
                    const Array1<double>&) {
  if (zanbilstruct::bil.maxcutrows <= 0) return;
  rowia(rowcnt + 1) = rownnz + 1;
}

void zanbilfree_() {
  // No template array exists yet; the record itself is never released.
}
