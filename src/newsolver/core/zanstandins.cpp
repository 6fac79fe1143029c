// STAND-INS for services of other subsystems (see zanstandins.h) and for the solver entry.
#include "newsolver/core/zanstandins.h"

#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"

namespace zanbilrel {
StatRowId statrowid;
}  // namespace zanbilrel

namespace zanstandin {
int maxrowbase = 0;
std::vector<std::string>& freelog() {
  static std::vector<std::string> log;
  return log;
}
}  // namespace zanstandin

namespace {
void logged(const char* name) { zanstandin::freelog().emplace_back(name); }
}  // namespace

void zannlpsfree_() { logged("zannlpsfree_"); }
void zanipoptfree_() { logged("zanipoptfree_"); }
void zanbbbfree_() { logged("zanbbbfree_"); }
void zanlpfreemem_() { logged("zanlpfreemem_"); }
void zanmultfree_() { logged("zanmultfree_"); }
void zancvxfree_() { logged("zancvxfree_"); }
void zanenvfree_() { logged("zanenvfree_"); }
void zanmipfree_() { logged("zanmipfree_"); }
void zannlpisconvexfree_() { logged("zannlpisconvexfree_"); }

int zanlpbaslen_(int mref, int n, int baskp) {
  if (baskp == 0) return 0;
  const long long rows = 20LL * n + 10LL * mref;
  zanstandin::maxrowbase = rows < 999 ? 1000 : rows >= 49999 ? 50000 : static_cast<int>(rows);
  const int packed = ((n + zanstandin::maxrowbase) * 2 + 31) / 32;  // two bits, 32-bit words
  return packed / 2 + zanspace.numint / 2 + 2;
}

int zaninitlpsolver_(int, const Array1<double>&, const Array1<int>&, const Array1<int>&, int,
                     const Array1<double>&, const Array1<double>&, const Array1<double>&,
                     const Array1<double>&) {
  return 0;
}

void zanalinpre_(const double* a, const int* ia, const int* ja, const int& m, const int*,
                 const int*, const int&, const double* lr, const double* ur,
                 const int* eqtype) {
  ZanSpace& z = zanspace;
  const int ne = m > 0 ? ia[m] - 1 : 0;
  z.mlinagg = 0;
  z.mlinplusagg = 0;
  if (zanmem::zanchksizereal(z.alinplusagg, ne) || zanmem::zanchksizeint(z.jalinplusagg, ne) ||
      zanmem::zanchksizeint(z.ialinplusagg, m + 1) ||
      zanmem::zanchksizereal(z.lrlinplusagg, m) || zanmem::zanchksizereal(z.urlinplusagg, m) ||
      zanmem::zanchksizeint(z.eqtypeplusagg, m))
    return;
  for (int k = 1; k <= ne; ++k) {
    z.alinplusagg(k) = a[k - 1];
    z.jalinplusagg(k) = ja[k - 1];
  }
  for (int r = 1; r <= m + 1; ++r) z.ialinplusagg(r) = ia[r - 1];
  for (int r = 1; r <= m; ++r) {
    z.lrlinplusagg(r) = lr[r - 1];
    z.urlinplusagg(r) = ur[r - 1];
    z.eqtypeplusagg(r) = eqtype != nullptr ? eqtype[r - 1] : 0;
  }
  z.mlinplusagg = m;
}
