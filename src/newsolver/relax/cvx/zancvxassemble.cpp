// Convex relaxation at problem build, and its reset and release. The assembly recognises no
// structure yet: it resets the records, times itself and reports no rows.
#include "newsolver/core/zancore.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace zancvxstruct {
ZanCvxSummary cvx;
std::vector<ZanCvxItem> cx;
int initoa = 0;
int isfirst = 1, done = 1, redo = 0, isfirstcvxqdbttred = 1;
}  // namespace zancvxstruct

zancvxstruct::ZanCvxInitOa zancvxinitoa;

namespace {

/// Every count, flag and timer of the summary record back to 0; objstart stays.
void resetSummary() {
  zancvxstruct::ZanCvxSummary& c = zancvxstruct::cvx;
  const int objstart = c.objstart;
  c = {};
  c.objstart = objstart;
}

}  // namespace

void zancvxassemble_(const double*, const int*, const int*, const int& m, const double*,
                     const double*, const int&, const int&, const int& mmono, const int& mbil,
                     const int& mpow, const int& mlog, const int*, const double*, const int*,
                     const double*, const int*, const int*, const int*, const int*,
                     const int*, const int*, const int*, const int*, int& nrel, int& nrelnz,
                     const double*, const double*, int& ninit, int& ninitnz, const int*,
                     int& nstat, int& nstatnz) {
  using zancvxstruct::cvx;
  if (mmono + mbil + mpow + mlog == 0) return;
  resetSummary();
  cvx.timetotal = zanstarttime_(cvx.timetotal);
  cvx.timeassemble = zanstarttime_(cvx.timeassemble);
  zancvxstruct::initoa = 0;
  nrel = nrelnz = ninit = ninitnz = nstat = nstatnz = 0;
  cvx.nrows = m;
  cvx.timeassemble = zanendtime_(cvx.timeassemble);
  cvx.timetotal = zanendtime_(cvx.timetotal);
}

void zancvxinitfree_() {
  zancvxinitoa.monolist = {};
  zancvxinitoa.powlist = {};
  zancvxinitoa.loglist = {};
  zancvxinitoa.abslist = {};
  zancvxinitoa.slope = {};
}

void zancvxfree_() {
  using zancvxstruct::cvx;
  zancvxstruct::cx.clear();
  zancvxstruct::cx.shrink_to_fit();
  if (zancvxstruct::initoa == 1) zancvxinitfree_();
  cvx.ncx = cvx.nquad = cvx.nuniquad = cvx.nsoc = cvx.nmultq = cvx.ntrip = cvx.ntripcut = 0;
  // No static row may be asked for once the quadratic blocks are gone.
  cvx.nstatq = 0;
}

void zancvxreset_() {
  zancvxstruct::isfirst = 1;
  zancvxstruct::done = 1;
  zancvxstruct::redo = 0;
  zancvxstruct::isfirstcvxqdbttred = 1;
}
