// A small mixed model given as the front end's arrays, and its hand-over.
//
//   binary z; continuous y in [-1e60, 5], w in [0, 4]; auxiliary a = w^2 (monomial term 1)
//   constraint 1 (nonlinear, first in the local solver's order): y + a <= 3   relaxation row 1
//   constraint 2: z - y == 0                                                   relaxation row 2
//   objective: y + w                                                           relaxation row 3
#pragma once

#include <vector>

#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanspace.h"

namespace zantest {

struct MixedModel {
  int n = 4, norig = 3, morig = 2, numint = 1, mlin = 3, nelin = 6, mmono = 1;
  std::vector<double> alin = {1, 1, 1, -1, 1, 1};
  std::vector<int> jalin = {2, 4, 1, 2, 2, 3};
  std::vector<int> ialin = {1, 3, 5, 7};
  std::vector<double> lrlin = {-1e51, 0}, urlin = {3, 0};
  std::vector<int> eqtype = {0, 0, 0};
  std::vector<double> lr = {-1e51, 0}, ur = {3, 0};
  std::vector<double> xlo = {0, -1e60, 0, -7}, xup = {1, 5, 4, 7};
  std::vector<int> monox = {3}, monoy = {4};
  std::vector<double> monop = {2};
  std::vector<double> c = {0, 1, 1, 0};
  std::vector<double> priority = {1, 1, 1, 1};
  std::vector<int> nlinvar = {-29, 0, -19, 13}, typeofvar = {1, 1, 0, 0};
  std::vector<int> auxrow = {0, 0, 0, 0};
  std::vector<int> imap = {1, 2, 3, 4};
  std::vector<int> perm = {1, 2, 3}, permm = {1, 2};
  std::vector<double> linc = {0, 1, 1}, feval = {0, 0, 0};
  std::vector<double> az = {1, 1, 1, 1};
  std::vector<int> iaz = {2, 1, 2, 1}, jaz = {1, 2, 4, 5};
  std::vector<double> b = {1, 1};
  std::vector<int> ib = {1, 1}, jb = {1, 1, 2, 3};
  std::vector<int> bilx = {0}, bily = {0}, bilw = {0};
  std::vector<int> none = {0};
  std::vector<double> noneReal = {0};
  std::vector<int> rowofcons = {1, 2};
  int mref = 10, neref = 40, mbil = 0, mpow = 0, mlog = 0;
  int nstat = 0, nestat = 0, mcvxstat = 0, mbilstat = 0;
  int mmultcut = 0, mcvxcut = 0, menvcut = 0, mbilcut = 0, mmipcut = 0;

  /// Hands the model over; rows is the relaxation row of each constraint (nullptr: none).
  int store(const int* rows) {
    int status = 0;
    const int zero = 0, mb = morig + 1, neb = 2, ne = 4;
    const double objadd = 0, start = 0, t = 0;
    zannlpstoreprob_(mmono, mbil, mlin, nstat, nestat, mcvxstat, mbilstat, zero, zero, mpow, mlog,
                     mmultcut, zero, mcvxcut, menvcut, zero, mmipcut, zero, zero, zero, zero,
                     zero, zero, zero, zero, zero, zero, zero, mbilcut, mref, n, morig, norig,
                     mb, norig, neb, ne, nelin, neref, zero, zero, zero, zero, zero, zero, zero,
                     imap.data(), b.data(), ib.data(), jb.data(), zero, norig, 1, zero, zero,
                     none.data(), zero, none.data(), perm.data(), perm.data(), permm.data(),
                     permm.data(), linc.data(), feval.data(), az.data(), iaz.data(),
                     jaz.data(), alin.data(), jalin.data(), ialin.data(), monox.data(),
                     monop.data(), monoy.data(), noneReal.data(), none.data(), none.data(),
                     none.data(), none.data(), bilx.data(), bily.data(), bilw.data(), c.data(),
                     lrlin.data(), urlin.data(), lr.data(), ur.data(), priority.data(),
                     nlinvar.data(), typeofvar.data(), auxrow.data(), numint, objadd, start,
                     xlo.data(), xup.data(), eqtype.data(), t, t, t, t, t, t, t, status, rows);
    return status;
  }
  int store() { return store(rowofcons.data()); }
};

/// A state with no problem stored: the arrays released, counts and options at their start.
inline void resetProblemState() {
  zannlpfree_();
  static_cast<ZanScalars&>(zanspace) = {};
  static_cast<ZanNames&>(zanspace) = {};
  static_cast<ZanOptions&>(zanspace) = {};
  static_cast<ZanKeptSettings&>(zanspace) = {};
  static_cast<ZanProblemScalars&>(zanspace) = {};
  static_cast<ZanMemMarks&>(zanspace) = {};
  static_cast<ZanRunStats&>(zanspace) = {};
  zannlpcore::s = {};
  zanspace.prlevel = 0;
  zanspace.summary = zanspace.results = zanspace.times = 0;
  zanspace.mlinplusagg = 3;  // what the linear-row preprocessing leaves for three rows
}

}  // namespace zantest
