// Start-up of a basis and its two factorisations: the incremental one of a fresh start from the
// identity (with the steepest-edge coefficients) and the block factorisation of an ordered basis.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "filtersd/kernels.h"
#include "filtersd/schurQR.h"
#include "filtersd/schurQR_internal.h"
#include "filtersd/sparseA.h"

namespace filtersd {

namespace {

using detail::lrow_dot;
using detail::message;
using detail::se_update;

void swap_rows(const FactorArrays& f, int j, int k) { detail::swap_rows(f.lr, f.li, j, k); }

// Back substitution over the m1 pivots of the incremental factorisation: v := B^-1 v for the
// basis [A11 0; A21 I]; wk is work.
void back_sub(int n, int m1, RV a, LaV la, RV v, RV wk, const FactorArrays& f) {
  for (int i = m1; i >= 1; --i) {
    const double t = (v(i) + lrow_dot(f, f.lr(i), i, v)) / f.d(i);
    wk(i) = t;
    isaipy_(-t, a, la, f.lc(i) - n, v, n, f.lr, f.li);
  }
  for (int i = 1; i <= m1; ++i) v(i) = wk(i);
}

// Pivot row of the incremental factorisation; swaps it to position m1 + 1.
void choose_pivot_row(int m1, int iz, int& tl, int tu, double z, const FactorArrays& f) {
  const double zz = std::max(0.1 * z, epsc.tol);
  for (int k = tl; k <= tu; ++k) f.pstart(f.lr(k)) = m1 + 1;
  if (iz < tl) {
    double best = 0.0;
    for (int k = m1 + 1; k <= tu; ++k) {
      const double t = std::fabs(f.vcol(k));
      if (t >= zz && f.pstart(f.lr(k)) == m1 + 1 && t > best) {
        best = t;
        iz = k;
      }
    }
  }
  if (iz > m1 + 1) {
    rexch_(f.vcol(m1 + 1), f.vcol(iz));
    swap_rows(f, m1 + 1, iz);
  }
  tl = tu + 1;
}

// New row of L for the pivot row at position m1 + 1: vrow(1..m1) with l*A11 = -row.
void new_l_row(int n, int m1, RV a, LaV la, const FactorArrays& f) {
  for (int k = 1; k <= n; ++k) f.vrow(k) = 0.0;
  f.vrow(m1 + 1) = 1.0;
  for (int i = 1; i <= m1; ++i) {
    const double t = aiscpri_(n, a, la, f.lc(i) - n, f.vrow, 0.0, f.lr, f.li);
    f.vrow(i) = -t / f.d(i);
    const int r = f.lr(i);
    const int len = f.plen(r);
    for (int s = 1; s <= len; ++s) f.vrow(i - len + s - 1) += f.vrow(i) * f.prof(f.pstart(r) + s);
  }
}

// Steepest-edge coefficients after column ic replaces the unit column of rowp.
void factor_se(int n, int nm, int m1, int rowp, int ic, double tnp, RV a, LaV la, RV e,
               const FactorArrays& f) {
  const double ep = e(rowp);
  e(rowp) = 0.0;
  for (int k = 1; k <= n; ++k) f.vse(k) = (2.0 / ep) * f.vrow(k);
  back_sub(n, m1, a, la, f.vse, f.vwk, f);
  const double eq = ep / tnp;
  for (int i = 1; i <= nm; ++i) {
    if (e(i) <= 0.0) continue;
    const int k = f.li(i);
    e(i) = se_update(e(i), f.vcol(k) * eq, f.vse(k));
  }
  e(ic) = std::max(std::fabs(ep / tnp), epsc.emin);
}

// Stores vrow(j..m1) as the L row of rowp, from the first entry above tol at or after qrp.
bool store_l_row(int m1, int rowp, int qrp, int space, const FactorArrays& f, int& ifail) {
  int j = qrp;
  while (j <= m1 && std::fabs(f.vrow(j)) <= epsc.tol) ++j;
  const int pri = m1 + 1 - j;
  if (pri <= 0) return true;
  int oldstart = 0;
  newslot_(rowp, pri, factorc.lastrow, factorc.irow, f.plen, f.pstart, f.pprev, f.pnext, f.prof,
           space, oldstart, ifail);
  if (ifail != 0) return false;
  f.plen(rowp) = pri;
  for (int t = 0; t < pri; ++t) f.prof(f.pstart(rowp) + 1 + t) = f.vrow(j + t);
  return true;
}

// The list and the positions after the incremental factorisation: accepted constraints, basic
// variables, nonbasic indices; the factorised block moves to the last m1 positions.
void finish_factor(int n, int nm, int m1, RV e, IV ilist, const FactorArrays& f) {
  for (int k = m1 + 1; k <= n; ++k) ilist(k) = f.lr(k);
  int next = n;
  for (int i = 1; i <= nm; ++i)
    if (e(i) == 0.0) ilist(++next) = i;
  const int m2 = n - m1;
  for (int k = m1; k >= 1; --k) {
    f.d(m2 + k) = f.d(k);
    f.lc(m2 + k) = f.lc(k);
    f.lr(m2 + k) = f.lr(k);
  }
  for (int k = 1; k <= m2; ++k) f.lr(k) = ilist(m1 + k);
  for (int k = 1; k <= n; ++k) f.li(f.lr(k)) = k;
  for (int k = m2 + 1; k <= n; ++k) f.li(f.lc(k)) = k;
  factorc.m1 = m1;
  factorc.m2 = m2;
}

// Element of L*A2 in the row at position j and the column scattered by position in x; the rows
// not yet pivoted cover the positions before k.
double lu_element(const FactorArrays& f, int j, int k, RV x) {
  return x(j) + lrow_dot(f, f.lr(j), k, x);
}

// Row rowj := row rowj + mu * pivot row, followed by mu (or only mu appended when |mu| <= tol).
bool eliminate(int rowj, int prow, double mu, int space, const FactorArrays& f, int& ifail) {
  const int prj = f.plen(rowj);
  const int pri = f.plen(prow);
  const bool comb = std::fabs(mu) > epsc.tol;
  if (!comb && prj == 0) return true;
  const int nl = comb ? std::max(pri, prj) + 1 : prj + 1;
  int room = 0;
  if (prj > 0) room = (f.pnext(rowj) != 0 ? f.pstart(f.pnext(rowj)) : space) - f.pstart(rowj);
  RV p = f.prof;
  if (nl <= room && !(comb && pri > prj)) {
    const int s = f.pstart(rowj);
    const int ps = f.pstart(prow);
    if (comb)
      for (int t = 1; t <= pri; ++t) p(s + prj - pri + t) += mu * p(ps + t);
    p(s + nl) = mu;
    f.plen(rowj) = nl;
    return true;
  }
  int old = 0;
  newslot_(rowj, nl, factorc.lastrow, factorc.irow, f.plen, f.pstart, f.pprev, f.pnext, p, space,
           old, ifail);
  if (ifail != 0) return false;
  const int ns = f.pstart(rowj);
  const int ps = f.pstart(prow);
  if (!comb) {
    for (int t = 1; t <= prj; ++t) p(ns + t) = p(old + t);
  } else if (prj < pri) {
    const int dd = pri - prj;
    for (int t = 1; t <= dd; ++t) p(ns + t) = mu * p(ps + t);
    for (int t = 1; t <= prj; ++t) p(ns + dd + t) = p(old + t) + mu * p(ps + dd + t);
  } else {
    const int dd = prj - pri;
    for (int t = 1; t <= dd; ++t) p(ns + t) = p(old + t);
    for (int t = 1; t <= pri; ++t) p(ns + dd + t) = p(old + dd + t) + mu * p(ps + t);
  }
  p(ns + nl) = mu;
  f.plen(rowj) = nl;
  return true;
}

// One node position k of a diagonal block: elements, pivot, elimination below it.
bool factor_node(int n, int k, RV a, LaV la, int space, const FactorArrays& f, int& ifail) {
  const int ic = f.lc(k);
  const int je = f.cext(k);
  iscatter_(a, la, ic - n, f.li, f.vwk, n);
  double z = 0.0;
  for (int j = k; j <= je; ++j) {
    f.d(j) = lu_element(f, j, k, f.vwk);
    z = std::max(z, std::fabs(f.d(j)));
  }
  iunscatter_(a, la, ic - n, f.li, f.vwk, n);
  int jp = 0;
  for (int j = k; j <= je; ++j) {
    const double t = std::fabs(f.d(j));
    if (t < 0.1 * z) continue;
    if (jp == 0 || f.plen(f.lr(j)) < f.plen(f.lr(jp)) ||
        (f.plen(f.lr(j)) == f.plen(f.lr(jp)) && t > std::fabs(f.d(jp))))
      jp = j;
  }
  if (jp > k) {
    rexch_(f.d(k), f.d(jp));
    swap_rows(f, k, jp);
  }
  if (f.d(k) == 0.0) f.d(k) = epsc.eps;
  const int prow = f.lr(k);
  for (int j = k + 1; j <= je; ++j)
    if (!eliminate(f.lr(j), prow, -f.d(j) / f.d(k), space, f, ifail)) return false;
  return true;
}

// Diagonal element of the last position b of a block (no pivoting).
void factor_last(int n, int b, RV a, LaV la, const FactorArrays& f) {
  const int ic = f.lc(b);
  iscatter_(a, la, ic - n, f.li, f.vwk, n);
  f.d(b) = lu_element(f, b, b, f.vwk);
  iunscatter_(a, la, ic - n, f.li, f.vwk, n);
  if (f.d(b) == 0.0) f.d(b) = epsc.eps;
}

// Positions of the package's arrays for order n, inverse-map length nmi and mx = mxmc.
void set_layout(int n, int nmi) {
  const int mx = refactorc.mxmc;
  Schurc& s = schurc;
  s.vrowbase = n;
  s.vcolbase = 2 * n;
  s.vsebase = 3 * n;
  s.vwkbase = 4 * n;
  s.qsbase = 5 * n;
  s.rsbase = 5 * n + mx * mx;
  s.srowbase = s.rsbase + mx * (mx + 1) / 2;
  s.scolbase = s.srowbase + mx + 1;
  s.pfbase = s.scolbase + mx + 1;
  s.pfspace = wsc.mxws - (wsc.wsused + wsc.wssub) - s.pfbase;
  s.lcbase = n;
  s.libase = 2 * n;
  s.lbasbase = 2 * n + nmi;
  s.plenbase = 3 * n + nmi;
  s.pstartbase = 4 * n + nmi;
  s.pprevbase = 5 * n + nmi;
  s.pnextbase = 6 * n + nmi;
  s.cextbase = 7 * n + nmi;
  s.lvbase = 8 * n + nmi;
  s.lebase = 8 * n + nmi + mx + 1;
  s.vrowfirst = s.vrowbase + 1;
  s.vcolfirst = s.vcolbase + 1;
  s.vsefirst = s.vsebase + 1;
  s.vwkfirst = s.vwkbase + 1;
  s.qsfirst = s.qsbase + 1;
  s.rsfirst = s.rsbase + 1;
  s.srowfirst = s.srowbase + 1;
  s.scolfirst = s.scolbase + 1;
  s.pffirst = s.pfbase + 1;
  s.lcfirst = s.lcbase + 1;
  s.lifirst = s.libase + 1;
  s.lbasfirst = s.lbasbase + 1;
  s.plenfirst = s.plenbase + 1;
  s.pstartfirst = s.pstartbase + 1;
  s.pprevfirst = s.pprevbase + 1;
  s.pnextfirst = s.pnextbase + 1;
  s.cextfirst = s.cextbase + 1;
  s.lvfirst = s.lvbase + 1;
  s.lefirst = s.lebase + 1;
}

bool workspace_ok(int n, int nmi) {
  const int mx = refactorc.mxmc;
  if (schurc.pfspace <= 0) {
    message("not enough real workspace in ws");
    message("you give mxws as" + fint(wsc.mxws));
    message("mxws must be much greater than" + fint(wsc.mxws - schurc.pfspace));
    return false;
  }
  const int need = wsc.lwsused + wsc.lwssub + 8 * n + nmi + 2 * mx + 2;
  if (need > wsc.mxlws) {
    message("not enough integer workspace in lws");
    message("you give mxlws as" + fint(wsc.mxlws));
    message("minimum value for mxlws is" + fint(need));
    return false;
  }
  return true;
}

// Mode 3: the basis list from e when nk < n. Returns false on a count other than n.
bool rebuild_from_e(int n, int nmi, int& nk, RV e, IV ilist) {
  for (int j = 1; j <= nk; ++j)
    if (ilist(j) < 0) e(-ilist(j)) = -e(-ilist(j));
  int front = 0, back = nmi + 1;
  for (int i = 1; i <= nmi; ++i) {
    if (e(i) != 0.0) {
      ilist(++front) = e(i) > 0.0 ? i : -i;
      e(i) = std::fabs(e(i));
    } else {
      ilist(--back) = i;
    }
  }
  nk = front;
  if (front == n) return true;
  message("malfunction in reset sequence in start_up");
  return false;
}

// Mode 3 with the basis in ilist(1..n): constraint columns from position n down, unit columns
// from position 1 up.
void place_basis(int n, int nm, IV ilist, const FactorArrays& f) {
  for (int i = n + 1; i <= nm; ++i) f.li(i) = 0;
  int kc = n + 1, kv = 0;
  for (int j = 1; j <= n; ++j) {
    const int i = std::abs(ilist(j));
    if (i > n) {
      --kc;
      f.lc(kc) = i;
      f.li(i) = kc;
    } else {
      ++kv;
      swap_rows(f, kv, f.li(i));
    }
  }
  factorc.m1 = n - kc + 1;
  factorc.m2 = kv;
}

// Restart from the current basis. Returns true when it has settled ifail (0, 7 or 12); false
// when the start-up must go on with a fresh start.
bool restart(int n, int nm, int nmi, RV a, LaV la, int& nk, RV e, IV ilist, FactorArrays& f,
             int& ifail) {
  if (nk < n && !rebuild_from_e(n, nmi, nk, e, ilist)) {
    ifail = 12;
    return true;
  }
  place_basis(n, nm, ilist, f);
  const IV lai(la.data() + 1);
  const IV lap(la.data() + la(0));
  re_order_(n, nm, a, lai, lap, f.lr, f.lc, f.li, f.lbas, f.plen, f.pstart, f.pprev, f.pnext,
            f.cext, f.prof, schurc.pfspace, ifail);
  if (ifail == 7) return true;
  if (ifail != 0) return false;
  re_factor_(n, nm, a, la, f, schurc.pfspace, ifail);
  if (ifail != 0) return true;
  check_l_(n, f.d, ifail);
  detail::finish_factorisation(n, f, ifail);
  return true;
}

void fresh_start(int n, int nm, int nmi, RV a, LaV la, int nk, RV e, IV ilist, int mode,
                 FactorArrays& f, int& ifail) {
  if (epsc.emin == 0.0) {
    double big = 1.0;
    for (int j = 1; j <= nmi - n; ++j) big = std::max(big, ailen_(n, a, la, j));
    epsc.emin = 1.0 / big;
  }
  for (int i = 1; i <= n; ++i) {
    f.lr(i) = i;
    f.li(i) = i;
    e(i) = 1.0;
  }
  for (int i = n + 1; i <= nm; ++i) {
    f.li(i) = 0;
    e(i) = 0.0;
  }
  // Mode 0 starts from the identity whatever the list holds.
  const int nact = mode == 0 ? 0 : nk;
  int nu = 0;
  for (int j = 1; j <= nact; ++j) {
    const int i = std::abs(ilist(j));
    if (i > n) continue;
    iexch_(ilist(j), ilist(nu + 1));
    ++nu;
    swap_rows(f, n - nu + 1, f.li(i));
  }
  ifail = 0;
  if (nu < n) {
    order_(n, nu, nact, la, f.lr, ilist, f.li, f.plen, f.pstart, f.pprev, f.prof, schurc.pfspace,
           ifail);
    if (ifail != 0) return;
  }
  factor_(n, nm, nu, nact, a, la, e, ilist, f, schurc.pfspace, ifail);
  if (ifail != 0) return;
  detail::finish_factorisation(n, f, ifail);
}

}  // namespace

bool detail::finish_factorisation(int n, const FactorArrays& f, int& ifail) {
  int len = 0;
  ebspace_(n, f.plen, f.pstart, f.pnext, f.lr, f.prof, len, schurc.pfspace, ifail);
  if (ifail != 0) return false;
  schurc.ebbase = schurc.pfbase + len;
  schurc.ebfirst = schurc.ebbase + 1;
  refactorc.mc = 0;
  for (int k = 1; k <= factorc.m2; ++k) f.lbas(k) = f.lr(k);
  for (int k = factorc.m2 + 1; k <= n; ++k) f.lbas(k) = f.lc(k);
  return true;
}

void factor_(int n, int nm, int nu, int nk, RV a, LaV la, RV e, IV ilist, FactorArrays& f,
             int space, int& ifail) {
  ifail = 0;
  factorc.lastrow = factorc.irow = 0;
  for (int r = 1; r <= n; ++r) f.plen(r) = 0;
  int m1 = 0, tl = 1;
  for (int ii = nu + 1; ii <= nk; ++ii) {
    const int ic = std::abs(ilist(ii));
    const int tu = f.li(ic);
    for (int k = 1; k <= n; ++k) f.vcol(k) = 0.0;
    iscatter_(a, la, ic - n, f.li, f.vcol, n);
    back_sub(n, m1, a, la, f.vcol, f.vwk, f);
    double z = 0.0;
    int iz = 0;
    linf_(tu - m1, f.vcol.sub(m1 + 1), z, iz);
    if (z <= epsc.tol) {
      f.li(ic) = 0;
      continue;
    }
    choose_pivot_row(m1, iz + m1, tl, tu, z, f);
    const int rowp = f.lr(m1 + 1);
    const int qrp = f.pstart(rowp);
    const double tnp = f.vcol(m1 + 1);
    for (int k = m1 + 2; k <= tu; ++k)
      if (std::fabs(f.vcol(k)) > epsc.tol) f.pstart(f.lr(k)) = std::min(f.pstart(f.lr(k)), qrp);
    new_l_row(n, m1, a, la, f);
    factor_se(n, nm, m1, rowp, ic, tnp, a, la, e, f);
    if (!store_l_row(m1, rowp, qrp, space, f, ifail)) return;
    ++m1;
    f.li(ic) = m1;
    f.d(m1) = tnp;
    ilist(m1) = ilist(ii);
    f.lc(m1) = ic;
  }
  finish_factor(n, nm, m1, e, ilist, f);
}

void re_factor_(int n, int /*nm*/, RV a, LaV la, FactorArrays& f, int space, int& ifail) {
  ifail = 0;
  factorc.lastrow = factorc.irow = 0;
  for (int r = 1; r <= n; ++r) f.plen(r) = 0;
  if (factorc.m1 == 0) return;
  for (int k = 1; k <= n; ++k) f.vwk(k) = 0.0;
  for (int i = factorc.m2 + 1; i <= n; i = f.lbas(i) + 1) {
    const int b = f.lbas(i);
    if (b == i) {
      f.d(i) = aij_(f.lr(i), f.lc(i) - n, a, la);
      if (f.d(i) == 0.0) f.d(i) = epsc.eps;
      continue;
    }
    for (int k = i; k < b; ++k)
      if (!factor_node(n, k, a, la, space, f, ifail)) return;
    factor_last(n, b, a, la, f);
  }
  factorc.lastp = -1;
  factorc.lastq = -1;
}

void check_l_(int n, RV d, int& ifail) {
  ifail = 1;
  double dmin = 1e37;
  for (int k = factorc.m2 + 1; k <= n; ++k) dmin = std::min(dmin, std::fabs(d(k)));
  message("check_L");
  message("dmin =" + freal(dmin));
  ifail = 0;
}

void refactor_(int& ifail) { ifail = 1; }

void start_up_(int n, int nm, int nmi, RV a, LaV la, int& nk, RV e, IV ilist, RV ws, IV lws,
               int& mode, int& ifail) {
  refactorc.mxmc = std::min(refactorc.mxmc, n);
  set_layout(n, nmi);
  if (!workspace_ok(n, nmi)) {
    ifail = 7;
    return;
  }
  factorc.lastp = -1;
  factorc.lastq = -1;
  FactorArrays f(ws, lws);
  if (mode == 3) {
    if (restart(n, nm, nmi, a, la, nk, e, ilist, f, ifail)) return;
    mode = 2;
  }
  fresh_start(n, nm, nmi, a, la, nk, e, ilist, mode, f, ifail);
}

}  // namespace filtersd
