// Exchange of one basis column for another: steepest-edge update, update of the Schur
// complement's factors Q*R, and refactorisation when S is full and would grow.
#include <cmath>

#include "filtersd/kernels.h"
#include "filtersd/schurQR_internal.h"
#include "filtersd/sparseA.h"
#include "newsolver/core/zanunits.h"

namespace filtersd {

namespace {

using detail::swap_rows;

// Positions in the packed R and in Q, capacity mxmc.
int rp(int i, int j) {
  const int mx = refactorc.mxmc;
  return (i - 1) * mx - (i - 1) * (i - 2) / 2 + (j - i + 1);
}
int qp(int i, int j) { return (j - 1) * refactorc.mxmc + i; }

// Row k of the E.B^-1 block := row l.
void copy_eb_row(const FactorArrays& f, int k, int l) {
  const int m1 = factorc.m1;
  for (int j = 1; j <= m1; ++j) f.eb((k - 1) * m1 + j) = f.eb((l - 1) * m1 + j);
}

// R(1..t, col) := Q(1..t, 1..t)' * s(1..t).
void set_r_column(int t, int col, RV s, const FactorArrays& f) {
  for (int i = 1; i <= t; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= t; ++k) sum += f.Q(qp(k, i)) * s(k);
    f.R(rp(i, col)) = sum;
  }
}

// Adds row s(1..t) below the first t - 1 rows of R (Q's column t is the unit vector): the
// reflections of (R(i,i), s(i)) clear s(1..t-1); R(t,t) := what is left of s(t).
void append_row(int t, RV s, const FactorArrays& f) {
  for (int i = 1; i < t; ++i) {
    double c = 1.0, sn = 0.0;
    angle_(f.R(rp(i, i)), s(i), c, sn);
    rot_(t - i, f.R.sub(rp(i, i + 1)), s.sub(i + 1), c, sn);
    rot_(t, f.Q.sub(qp(1, i)), f.Q.sub(qp(1, t)), c, sn);
  }
  f.R(rp(t, t)) = s(t);
}

// Moves row qc of S = Q*R (order t, R over ncol columns) to the end and turns Q's last row
// into the unit vector; the spill row y takes R's last row, rows 1..t-1 of R then factor S
// without row qc. y(t) starts from R(t,t) when R has t columns, else from 0.
void drop_row(int t, int qc, int ncol, RV y, const FactorArrays& f) {
  if (qc != t)
    for (int j = 1; j <= t; ++j) rexch_(f.Q(qp(qc, j)), f.Q(qp(t, j)));
  for (int j = 1; j <= t; ++j) y(j) = 0.0;
  if (ncol == t) y(t) = f.R(rp(t, t));
  for (int i = t - 1; i >= 1; --i) {
    y(i) = 0.0;
    double c = 1.0, sn = 0.0;
    angle_(f.Q(qp(t, t)), f.Q(qp(t, i)), c, sn);
    rot_(t - 1, f.Q.sub(qp(1, t)), f.Q.sub(qp(1, i)), c, sn);
    rot_(ncol - i + 1, y.sub(i), f.R.sub(rp(i, i)), c, sn);
  }
}

// S grows by p's row and q's column.
void grow(int p, int q, int n, RV a, LaV la, const FactorArrays& f) {
  int& mc = refactorc.mc;
  const int m1 = factorc.m1, m2 = factorc.m2;
  double g = 0.0;
  if (q > n) {
    const int jp = la(0) + q - n;
    for (int k = la(jp); k < la(jp + 1); ++k) {
      const int r = la(k);
      if (r == p) {
        g += a(k);
      } else if (f.li(r) > m2) {
        g += f.eb(mc * m1 + f.li(r) - m2) * a(k);
      }
    }
  } else {
    g = f.eb(mc * m1 + f.li(q) - m2);
  }
  const double gamma = -g;
  f.srow(mc + 1) = gamma;
  if (mc == 0) {
    f.Q(1) = 1.0;
    f.R(1) = gamma;
  } else {
    for (int i = 1; i <= mc; ++i) {
      f.Q(qp(mc + 1, i)) = 0.0;
      f.Q(qp(i, mc + 1)) = 0.0;
    }
    f.Q(qp(mc + 1, mc + 1)) = 1.0;
    for (int i = 1; i <= mc; ++i) {
      double c = 1.0, sn = 0.0;
      angle_(f.R(rp(i, i)), f.srow(i), c, sn);
      rot_(mc - i, f.R.sub(rp(i, i + 1)), f.srow.sub(i + 1), c, sn);
      rot_(mc + 1, f.Q.sub(qp(1, i)), f.Q.sub(qp(1, mc + 1)), c, sn);
    }
    f.scol(mc + 1) = gamma;
    set_r_column(mc + 1, mc + 1, f.scol, f);
  }
  ++mc;
  f.lv(mc) = q;
  f.le(mc) = p;
  f.lbas(pqc.ploc) = q;
}

// q = le(qc) returns to B0 and p, a column of B0, leaves: S's row qc becomes p's row.
void replace_row(int p, const FactorArrays& f) {
  const int t = refactorc.mc;
  const int qc = pqc.qc;
  if (t == 1) {
    f.Q(1) = 1.0;
    f.R(1) = f.srow(1);
  } else {
    drop_row(t, qc, t, f.scol, f);
    append_row(t, f.srow, f);
  }
  f.le(qc) = f.le(t);
  f.le(t) = p;
  if (qc != t) copy_eb_row(f, qc, t);
  copy_eb_row(f, t, t + 1);
}

// p = lv(pc) leaves: column pc of S is removed; then q enters anew (qc = 0) or returns (qc > 0).
void remove_column(int q, const FactorArrays& f) {
  int& mc = refactorc.mc;
  const int pc = pqc.pc;
  for (int j = pc; j < mc; ++j) f.lv(j) = f.lv(j + 1);
  for (int i = 1; i < pc; ++i) r_shift_(f.R.sub(rp(i, pc)), mc - pc, 1);
  for (int i = pc; i < mc; ++i) {
    double c = 1.0, sn = 0.0;
    angle_(f.R(rp(i, i + 1)), f.R(rp(i + 1, i + 1)), c, sn);
    rot_(mc - i - 1, f.R.sub(rp(i, i + 2)), f.R.sub(rp(i + 1, i + 2)), c, sn);
    r_shift_(f.R.sub(rp(i, i)), mc - i, 1);
    rot_(mc, f.Q.sub(qp(1, i)), f.Q.sub(qp(1, i + 1)), c, sn);
  }
  --mc;
  if (pqc.qc == 0) {
    set_r_column(mc + 1, mc + 1, f.scol, f);
    f.lv(mc + 1) = q;
    ++mc;
    return;
  }
  const int t = mc + 1;
  drop_row(t, pqc.qc, t - 1, f.srow, f);
  f.le(pqc.qc) = f.le(t);
  if (pqc.qc != t) copy_eb_row(f, pqc.qc, t);
}

void rebuild_lbas(int n, const FactorArrays& f) {
  for (int k = 1; k <= factorc.m2; ++k) f.lbas(k) = f.lr(k);
  for (int k = factorc.m2 + 1; k <= n; ++k) f.lbas(k) = f.lc(k);
  for (int k = 1; k <= refactorc.mc; ++k) f.lbas(f.li(f.le(k))) = f.lv(k);
}

// Replays the exchanges held in S, and p for q, on lr, lc, li and m2.
void replay_exchanges(int p, int q, int n, const FactorArrays& f) {
  const int mc = refactorc.mc;
  f.le(mc + 1) = p;
  f.lv(mc + 1) = q;
  int& m2 = factorc.m2;
  for (int k = 1; k <= mc + 1; ++k) {
    const int pl = f.le(k);
    if (pl > n) {
      const int j = f.li(pl);
      ++m2;
      f.lc(j) = f.lc(m2);
      f.li(f.lc(j)) = j;
      f.li(pl) = 0;
    } else {
      swap_rows(f.lr, f.li, f.li(pl), m2);
    }
    const int ql = f.lv(k);
    if (ql > n) {
      f.lc(m2) = ql;
      f.li(ql) = m2;
      --m2;
    } else {
      swap_rows(f.lr, f.li, f.li(ql), m2);
    }
  }
  factorc.m1 = n - m2;
}

// Refactorisation of the current basis with p replaced by q.
void refactorise(int p, int q, int n, int nm, RV a, LaV la, FactorArrays& f, int& ifail) {
  replay_exchanges(p, q, n, f);
  const IV lai(la.data() + 1);
  const IV lap(la.data() + la(0));
  re_order_(n, nm, a, lai, lap, f.lr, f.lc, f.li, f.lbas, f.plen, f.pstart, f.pprev, f.pnext,
            f.cext, f.prof, schurc.pfspace, ifail);
  if (ifail != 0) {
    ifail = 11;
    return;
  }
  re_factor_(n, nm, a, la, f, schurc.pfspace, ifail);
  if (ifail != 0) return;
  detail::finish_factorisation(n, f, ifail);
}

}  // namespace

void updatese_(int p, int q, int n, int nm, RV a, LaV la, RV e, FactorArrays& f, int& ifail) {
  static_cast<void>(nm);
  double ep = 0.0;
  if (p == factorc.lastp) {
    ep = e(p);
  } else if (eptsol_(n, a, la, p, f.vrow, f, ep) != 0) {
    ifail = 12;
    return;
  }
  if (q != factorc.lastq && aqsol_(n, a, la, q, f.vcol, f.vse, f.vwk, true, f) != 0) {
    ifail = 12;
    return;
  }
  const double tp = f.vcol(pqc.ploc);
  for (int k = 1; k <= n; ++k) f.vse(k) = (2.0 / ep) * f.vrow(k);
  static_cast<void>(aqsol_(n, a, la, 0, f.vse, f.vrow, f.vwk, false, f));
  const double eq = ep / tp;
  for (int k = 1; k <= n; ++k) {
    const int i = f.lbas(k);
    if (e(i) == 0.0) {
      if (iprintc.iprint > 0) fline(zanio::kStderr, "malfunction: e(i)=0.D0, i =" + fint(i));
      ifail = 15;
      return;
    }
    e(i) = detail::se_update(e(i), f.vcol(k) * eq, f.vse(k));
  }
  e(p) = 0.0;
  e(q) = std::max(std::fabs(ep / tp), epsc.emin);
}

void updateqr_(int p, int q, int n, RV a, LaV la, FactorArrays& f, int& ifail) {
  if (pqc.pc == 0 && pqc.qc == 0) {
    grow(p, q, n, a, la, f);
  } else {
    if (pqc.pc == 0) {
      replace_row(p, f);
    } else {
      remove_column(q, f);
    }
    rebuild_lbas(n, f);
  }
  ifail = 0;
  const int mc = refactorc.mc;
  if (mc >= 1) {
    const double r = f.R(rp(mc, mc));
    if (r == 0.0 || !std::isfinite(r)) ifail = 1;
  }
}

void pivot_(int p, int q, int n, int nm, RV a, LaV la, RV e, RV ws, IV lws, int& ifail,
            int& npv) {
  ifail = 0;
  FactorArrays f(ws, lws);
  updatese_(p, q, n, nm, a, la, e, f, ifail);
  if (ifail != 0) return;
  if (refactorc.mc == refactorc.mxmc && pqc.pc == 0 && pqc.qc == 0) {
    refactorise(p, q, n, nm, a, la, f, ifail);
  } else {
    updateqr_(p, q, n, a, la, f, ifail);
  }
  if (ifail != 0) return;
  ++npv;
  factorc.lastp = -1;
  factorc.lastq = -1;
}

}  // namespace filtersd
