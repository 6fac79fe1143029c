// Solves with the factors: columns B^-1*a_q and B^-1*b, rows of B^-1 and B^-T*b, first with
// the factorised basis B0 and then corrected through the Schur complement S = Q*R.
#include <cmath>
#include <cstdio>

#include "filtersd/kernels.h"
#include "filtersd/schurQR_internal.h"
#include "filtersd/sparseA.h"
#include "newsolver/core/zanunits.h"

namespace filtersd {

namespace {

using detail::lrow_dot;

// Position of R(mc, mc) in the packed triangle of capacity mxmc.
int last_diag(int mc) { return (mc - 1) * refactorc.mxmc + (3 - mc) * mc / 2; }

// Whether index i is a column of B0 (a constraint with a position, or a unit column).
bool in_b0(int n, int i, const FactorArrays& f) {
  // li gives a column position for a constraint and a row position for a variable. It describes B0
  // and not the current basis, because exchanges held in S leave it unchanged until a
  // refactorisation.
  return i > n ? f.li(i) >= 1 : f.li(i) <= factorc.m2;
}

// Places the column of index q into x by row position (x is zeroed first).
void place_column(int n, RV a, LaV la, int q, RV x, const FactorArrays& f) {
  for (int k = 1; k <= n; ++k) x(k) = 0.0;
  if (q > n) {
    iscatter_(a, la, q - n, f.li, x, n);
  } else {
    x(f.li(q)) = 1.0;
  }
}

// Column lv(i) (or lv(i)'s unit vector) times x by row position.
double lv_dot(int n, RV a, LaV la, int i, RV x, const FactorArrays& f) {
  const int c = f.lv(i);
  return c > n ? aiscpri_(n, a, la, c - n, x, 0.0, f.lr, f.li) : x(f.li(c));
}

void malfunction(const char* text) {
  if (iprintc.iprint > 0) fline(zanio::kStderr, text);
}

// A line of five-column integer fields, 15 to a line, on the screen.
void list_lines(const char* head, IV v, int n) {
  std::string s = head;
  for (int i = 1; i <= n; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%5d", v(i));
    s += buf;
    // The test i < n avoids an empty last line: 15 values give one line, 16 give two.
    if (i % 15 == 0 && i < n) {
      fline(zanio::kScreen, s);
      s.clear();
    }
  }
  fline(zanio::kScreen, s);
}

void report_p_not_in_v(int p, const FactorArrays& f) {
  if (iprintc.iprint <= 0) return;
  char buf[96];
  std::snprintf(buf, sizeof buf, "p,pc,li(p),m1,m2 =%5d%5d%5d%5d%5d", p, pqc.pc, f.li(p),
                factorc.m1, factorc.m2);
  fline(zanio::kScreen, buf);
  list_lines("le =", f.le, refactorc.mc);
  list_lines("lv =", f.lv, refactorc.mc);
  fline(zanio::kStderr, "malfunction: p not in V");
}

// w := E'*B0^-1 times the right-hand side in x (or for the new column q; qc > 0 for a
// removed column of B0 that returns).
void schur_rhs(int n, int q, int qc, RV x, RV w, const FactorArrays& f) {
  const int mc = refactorc.mc, m1 = factorc.m1, m2 = factorc.m2;
  for (int i = 1; i <= mc; ++i) {
    // A removed column le(qc) is itself a column of B0, so B0^-1 times it is a unit vector: qc = 2
    // with mc = 3 gives w = (0, 1, 0).
    if (qc != 0) {
      w(i) = i == qc ? 1.0 : 0.0;
    } else if (q >= 1 && q <= n) {
      w(i) = f.eb((i - 1) * m1 + f.li(q) - m2);
    } else {
      w(i) = scpr_(0.0, f.eb.sub((i - 1) * m1 + 1), x.sub(m2 + 1), m1);
      // The stored rows cover only positions above m2; the row for a unit column also has a 1 at
      // its own position, which is added here.
      if (f.le(i) <= n) w(i) += x(f.li(f.le(i)));
    }
  }
}

}  // namespace

int aqsol0_(int n, RV a, LaV la, int q, RV x, RV y, FactorArrays& f) {
  const int m2 = factorc.m2;
  if (q >= 1) place_column(n, a, la, q, x, f);
  for (int k = n; k > m2; --k) {
    // Columns after k are already subtracted from x, and the combination of rows held in L cancels
    // the columns before k, so one division by d(k) gives the component. This is why k must run
    // downwards.
    const double t = (x(k) + lrow_dot(f, f.lr(k), k, x)) / f.d(k);
    y(k) = t;
    isaipy_(-t, a, la, f.lc(k) - n, x, n, f.lr, f.li);
  }
  // The components wait in y because the later column subtractions still change x at these
  // positions. At positions up to m2 the remainder in x is already the solution.
  for (int k = m2 + 1; k <= n; ++k) x(k) = y(k);
  return 0;
}

int aqsol_(int n, RV a, LaV la, int q, RV x, RV w, RV z, bool scol_out, FactorArrays& f) {
  const int mc = refactorc.mc, mx = refactorc.mxmc;
  int qc = 0;
  if (q >= 1) {
    if (in_b0(n, q, f)) {
      for (int k = 1; k <= mc && qc == 0; ++k)
        if (f.le(k) == q) qc = k;
      if (qc == 0) {
        malfunction("malfunction: q not in E");
        return 12;
      }
    }
    // Left alone when q = 0, so the extra solve in updatese_ keeps the qc of the exchange.
    pqc.qc = qc;
    place_column(n, a, la, q, x, f);
  }
  if (mc > 0) {
    schur_rhs(n, q, qc, x, w, f);
    // The negated w is the column that S gains if q enters, and it is saved for updateqr_. The
    // extra solve in updatese_ passes false so as not to overwrite it.
    if (scol_out && qc == 0)
      for (int i = 1; i <= mc; ++i) f.scol(i) = -w(i);
    qtprod_(mc, mx, f.Q, w, z);
    rsol_(mc, last_diag(mc), mx, f.R, z);
    for (int i = 1; i <= mc; ++i) {
      const int c = f.lv(i);
      if (c > n) {
        isaipy_(z(i), a, la, c - n, x, n, f.lr, f.li);
      } else {
        x(f.li(c)) += z(i);
      }
    }
  }
  // From here w is only scratch for the back substitution, so z and scol must be finished before.
  static_cast<void>(aqsol0_(n, a, la, 0, x, w, f));
  // z was chosen to make the components of the removed columns vanish, so -z(i) is what remains:
  // the component of lv(i), which occupies the position of le(i).
  for (int i = 1; i <= mc; ++i) x(f.li(f.le(i))) -= z(i);
  factorc.lastq = q;
  return 0;
}

int eptsol0_(int n, RV a, LaV la, int p, RV b, RV x, FactorArrays& f) {
  const int m2 = factorc.m2;
  for (int k = 1; k <= n; ++k) x(k) = 0.0;
  int k0 = 0;   // position of the unit right-hand side, 0 for a given b
  if (p == 0) {
    for (int k = 1; k <= m2; ++k) x(k) = b(f.lr(k));
  } else {
    k0 = f.li(p);
    const bool ok = p > n ? k0 > m2 : (k0 >= 1 && k0 <= m2);
    if (!ok) {
      if (iprintc.iprint > 0) fline(zanio::kStderr, "malfunction detected in eptsol0: p =" + fint(p));
      return 12;
    }
    if (p <= n) x(k0) = 1.0;
  }
  for (int k = m2 + 1; k <= n; ++k) {
    const int c = f.lc(k);
    double rhs = 0.0;
    if (p == 0) {
      rhs = b(c);
    } else if (p > n && k == k0) {
      rhs = 1.0;
    }
    const double t = aiscpri_(n, a, la, c - n, x, 0.0, f.lr, f.li) - rhs;
    x(k) = -t / f.d(k);
    const int r = f.lr(k);
    const int len = f.plen(r);
    // Spreading x(k) over the earlier positions leaves the equations already solved for columns
    // before k intact, so one upward pass is enough.
    for (int s = 1; s <= len; ++s) x(k - len + s - 1) += x(k) * f.prof(f.pstart(r) + s);
  }
  return 0;
}

int eptsol_(int n, RV a, LaV la, int p, RV b, FactorArrays& f, double& enorm) {
  const int mc = refactorc.mc, mx = refactorc.mxmc, m1 = factorc.m1, m2 = factorc.m2;
  RV x = f.vrow, y = f.vwk, w = f.vse;
  if (p == 0) {
    for (int i = 1; i <= mc; ++i) {
      y(i) = b(f.le(i));
      // Removed columns impose no equation on the current basis, so their right-hand sides are
      // zero during the solve with B0 and are restored afterwards.
      b(f.le(i)) = 0.0;
    }
    static_cast<void>(eptsol0_(n, a, la, 0, b, x, f));
    for (int i = 1; i <= mc; ++i) b(f.le(i)) = y(i);
    for (int i = 1; i <= mc; ++i) y(i) = lv_dot(n, a, la, i, x, f) - b(f.lv(i));
  } else if (in_b0(n, p, f)) {
    pqc.pc = 0;
    pqc.ploc = f.li(p);
    if (eptsol0_(n, a, la, p, b, x, f) != 0) return 12;
    // Stored as spare row mc + 1 of the block; grow and replace_row take it over as the row of p
    // if p leaves.
    for (int j = 1; j <= m1; ++j) f.eb(mc * m1 + j) = x(m2 + j);
    for (int i = 1; i <= mc; ++i) {
      y(i) = lv_dot(n, a, la, i, x, f);
      f.srow(i) = -y(i);
    }
  } else {
    pqc.pc = 0;
    for (int k = 1; k <= mc && pqc.pc == 0; ++k)
      if (f.lv(k) == p) pqc.pc = k;
    if (pqc.pc == 0) {
      report_p_not_in_v(p, f);
      return 12;
    }
    pqc.ploc = f.li(f.le(pqc.pc));
    for (int k = 1; k <= n; ++k) x(k) = 0.0;
    // No solve with B0 is needed for an index that entered through S: x starts at zero and the
    // correction below supplies the whole row.
    for (int i = 1; i <= mc; ++i) y(i) = i == pqc.pc ? -1.0 : 0.0;
  }
  if (mc > 0) {
    int nn = 0;
    rtsol_(mc, nn, mx, f.R, y);
    qprod_(mc, mx, f.Q, y, w);
    for (int i = 1; i <= mc; ++i) {
      mysaxpy_(w(i), f.eb.sub((i - 1) * m1 + 1), x.sub(m2 + 1), m1);
      if (f.le(i) <= n) x(f.li(f.le(i))) = w(i);
    }
  }
  factorc.lastp = p;
  // The caller must keep this length in e(p), where updatese_ reads it while lastp is still p. For
  // p = 0 enorm is not written.
  if (p >= 1) enorm = xlen_(0.0, x, n);
  return 0;
}

int fbsub_(int n, int /*j1*/, int /*nn*/, RV a, LaV la, int q, RV b, RV x, IV /*ilist*/, RV ws,
           IV lws, int /*flag*/) {
  FactorArrays f(ws, lws);
  if (q == 0)
    for (int i = 1; i <= n; ++i) f.vcol(f.li(i)) = b(i);
  const int rc = aqsol_(n, a, la, q, f.vcol, f.vse, f.vwk, true, f);
  if (rc != 0) return rc;
  // lbas names the index now at each position, exchanges included; entries of x for indices
  // outside the basis are not touched.
  for (int k = 1; k <= n; ++k) x(f.lbas(k)) = f.vcol(k);
  return 0;
}

int tfbsub_(int n, RV a, LaV la, int p, RV b, RV tb, RV ws, IV lws, double& enorm, int /*flag*/) {
  FactorArrays f(ws, lws);
  const int rc = eptsol_(n, a, la, p, b, f, enorm);
  if (rc != 0) return rc;
  for (int k = 1; k <= n; ++k) tb(f.lr(k)) = f.vrow(k);
  return 0;
}

// No index equals -1, so the next updatese_ has to solve for its q again.
void newg_() { factorc.lastq = -1; }

void ztg_(int k, RV zg, IV ilist, RV ws, IV lws) {
  FactorArrays f(ws, lws);
  // vse is also scratch for fbsub_ and tfbsub_, so a call to either beforehand can change what is
  // read here.
  for (int j = 1; j <= k; ++j) zg(j) = f.vse(f.li(ilist(j)));
}

void trim__(int nr, int& len, int& qr, IV pstart, RV prof) {
  const int k = qr;
  // The first entry is dropped untested. With qr = 10 and len = 4, a negligible entry 12 and a
  // larger 13 give qr = 12 and len = 2. If nothing exceeds tol, len becomes 0 and pstart(nr) stays
  // as it was.
  for (int t = k + 2; t <= k + len; ++t) {
    if (std::fabs(prof(t)) > epsc.tol) {
      qr = t - 1;
      len = k + len - t + 1;
      pstart(nr) = qr;
      return;
    }
  }
  qr = k + len;
  len = 0;
}

void checkperms_(int n, IV lr, IV lc, IV li, int& ifail) {
  ifail = 0;
  for (int i = 1; i <= n; ++i) {
    if (lr(li(i)) != i) {
      fline(zanio::kScreen, "wrong perm 1");
      ifail = 1;
      return;
    }
    if (li(lr(i)) != i) {
      fline(zanio::kScreen, "wrong perm 2");
      ifail = 2;
      return;
    }
  }
  // Positions up to m2 hold unit columns, identified through lr, so lc is checked only above m2.
  for (int k = factorc.m2 + 1; k <= n; ++k) {
    if (li(lc(k)) != k) {
      fline(zanio::kScreen, "wrong perm 3");
      ifail = 3;
      return;
    }
  }
}

}  // namespace filtersd
