// Schur-complement QR factors of the basis of the LCP/QP solver.
//
// Indices 1..n are the variables (unit columns e_i), n + j is general constraint j (vector j of
// the sparse layout). A basis has n columns at positions 1..n. At a factorisation the basis B0
// holds its unit columns at positions 1..m2 (rows lr(1..m2)) and its constraint columns at
// m2+1..n; over the rows lr(m2+1..n) they form A2 with L*A2 = U (L unit lower triangular, rows
// kept in a profile file; only the diagonal d of U is stored). Later exchanges keep B0 and hold
// the Schur complement S = -E'*B0^-1*V of the removed (le) and added (lv) columns as S = Q*R.
//
// The package allocates nothing: ws and lws are the caller's workspaces (views whose element 1
// is the package's first word) and e holds the steepest-edge coefficients: for a basic index the
// Euclidean length of its row of B^-1, 0 for a nonbasic one.
#pragma once

#include "filtersd/shared.h"

namespace filtersd {

struct Factorc {
  int m1 = 0;        ///< constraint columns of B0, the order of A2
  int m2 = 0;        ///< unit columns of B0
  int lastp = 0;     ///< index whose row of B^-1 vrow holds; -1 none, 0 a right-hand-side solve
  int lastq = 0;     ///< index whose column B^-1*a_q vcol holds; -1 none, 0 a right-hand side
  int lastrow = 0;   ///< row of the profile file placed most recently; 0 when empty
  int irow = 0;      ///< first row of the profile file in storage order; 0 when empty
};
struct Pqc {
  int pc = 0;     ///< place of a leaving p in lv, 0 when p is a column of B0
  int qc = 0;     ///< place of an entering q in le, 0 when q is not a removed column of B0
  int ploc = 0;   ///< basis position of p
};
/// Locations of the package's arrays: *base is the word before the array, *first its first.
struct Schurc {
  int vrowbase = 0, vrowfirst = 0, vcolbase = 0, vcolfirst = 0;
  int vsebase = 0, vsefirst = 0, vwkbase = 0, vwkfirst = 0;
  int pfbase = 0, pffirst = 0, ebbase = 0, ebfirst = 0;
  int pfspace = 0;
  int lcbase = 0, lcfirst = 0, libase = 0, lifirst = 0, lbasbase = 0, lbasfirst = 0;
  int plenbase = 0, plenfirst = 0, pstartbase = 0, pstartfirst = 0;
  int pprevbase = 0, pprevfirst = 0, pnextbase = 0, pnextfirst = 0, cextbase = 0, cextfirst = 0;
  int qsbase = 0, qsfirst = 0, rsbase = 0, rsfirst = 0;
  int srowbase = 0, srowfirst = 0, scolbase = 0, scolfirst = 0;
  int lvbase = 0, lvfirst = 0, lebase = 0, lefirst = 0;
};

extern Factorc factorc;
extern Pqc pqc;
extern Schurc schurc;

/// The package's arrays inside ws and lws, located through schurc.
struct FactorArrays {
  FactorArrays(RV ws, IV lws);
  RV d, vrow, vcol, vse, vwk, Q, R, srow, scol;
  RV prof;   ///< profile area: prof(k) is offset k
  RV eb;     ///< E.B^-1 block: row k is eb((k-1)*m1 + 1 .. k*m1)
  IV lr, lc, li, lbas, plen, pstart, pprev, pnext, cext, lv, le;
};

// ---- Entries of the LCP/QP solver ------------------------------------------------------------

/// Lays out the workspaces, builds the basis from ilist and factorises it.
/// mode 0: identity basis; 1, 2: identity with the active indices ilist(1..nk) made basic;
/// 3: restart from the current basis (rebuilt from e when nk < n; falls back to 2 when its
/// ordering fails other than for room). On return (fresh start) ilist(1..m1) are the accepted
/// constraints with their signs, ilist(m1+1..n) the basic variables, ilist(n+1..) the nonbasic
/// indices in increasing order, and e the steepest-edge coefficients.
/// ifail 0, 7 (workspace or profile room), 12 (mode-3 list disagrees with e).
void start_up_(int n, int nm, int nmi, RV a, LaV la, int& nk, RV e, IV ilist, RV ws, IV lws,
               int& mode, int& ifail);
/// Exchanges the basic index p for the nonbasic index q, updates e and, when the Schur
/// complement is full and would grow, refactorises. npv grows by one on success.
/// ifail 0, 1 (S singular), 7 (room), 11 (refactorisation ordering failed), 12, 15 (malfunction).
void pivot_(int p, int q, int n, int nm, RV a, LaV la, RV e, RV ws, IV lws, int& ifail, int& npv);
/// q = 0: x := B^-1*b with b(1..n) by variable; q >= 1: x := B^-1*a_q (the unit vector for a
/// variable). x is written for the basic indices only: x(i) is the coefficient of basic index i.
/// j1, nn, ilist and flag are not read. Returns 0, or 12 when q is not a legal column.
[[nodiscard]] int fbsub_(int n, int j1, int nn, RV a, LaV la, int q, RV b, RV x, IV ilist, RV ws,
                         IV lws, int flag);
/// p = 0: tb := pi with B'*pi = b, b given by index (b(i) for each basic index i; b is restored
/// on return); p >= 1: tb := the row of B^-1 for basic index p and enorm := its length.
/// tb is by variable. flag is not read. Returns 0, or 12 when p is not basic.
[[nodiscard]] int tfbsub_(int n, RV a, LaV la, int p, RV b, RV tb, RV ws, IV lws, double& enorm,
                          int flag);
/// Marks the cached column solve stale (lastq := -1).
void newg_();

// ---- Profile file ---------------------------------------------------------------------------

/// Gives row nr a slot of nreq words (first fit with a 10-word gap, then without, then after
/// compaction); sets pstart(nr), returns the former pstart(nr) in oldstart. ifail 0 or 7.
void newslot_(int nr, int nreq, int& lastrow, int& irow, IV plen, IV pstart, IV pprev, IV pnext,
              RV prof, int space, int& oldstart, int& ifail);
/// Unlinks row i from the profile file's list.
void erase_(int i, int& lastrow, int& irow, IV pprev, IV pnext);
/// Measures the file over lr(m2+1..n), compacts it when needed and returns in len the end of
/// the used file, behind which the E.B^-1 block goes. ifail 0 or 7.
void ebspace_(int n, IV plen, IV pstart, IV pnext, IV lr, RV prof, int& len, int space,
              int& ifail);

// ---- Orderings ------------------------------------------------------------------------------

/// Start-up ordering of the active constraints ilist(nu+1..nk) and the free rows lr(1..n-nu)
/// by the minimum-count rule; li(ic) returns each column's reach. ifail 0 or 7.
void order_(int n, int nu, int nk, LaV la, IV lr, IV ilist, IV li, IV plen, IV pstart, IV pprev,
            RV prof, int space, int& ifail);
/// Refactorisation ordering of positions m2+1..n: transversal, block upper triangular form,
/// minimum-count order inside the blocks; lbas(k) the block end, cext(k) the reach.
/// lai is the index part of la (lai(k) = la(k)), lap its pointer part (lap(1) = la(la(0))).
/// ifail 0, 1 (structurally singular), 7 (room), 13, 14, 15 (malfunction).
void re_order_(int n, int nm, RV a, IV lai, IV lap, IV lr, IV lc, IV li, IV lbas, IV plen,
               IV pstart, IV pprev, IV pnext, IV cext, RV prof, int space, int& ifail);

// ---- Factorisations -------------------------------------------------------------------------

/// Incremental factorisation of the fresh start from the identity. ifail 0 or 7.
void factor_(int n, int nm, int nu, int nk, RV a, LaV la, RV e, IV ilist, FactorArrays& f,
             int space, int& ifail);
/// Block factorisation of a basis ordered by re_order_. ifail 0 or 7.
void re_factor_(int n, int nm, RV a, LaV la, FactorArrays& f, int space, int& ifail);
/// Writes the smallest |d(k)| (iprint > 0); ifail 0.
void check_l_(int n, RV d, int& ifail);
/// Placeholder without a caller: ifail := 1.
void refactor_(int& ifail);

// ---- Solves (results by basis position) -------------------------------------------------------

/// x := B0^-1*x (q = 0, x by row position) or B0^-1*a_q; y is work. Returns 0.
[[nodiscard]] int aqsol0_(int n, RV a, LaV la, int q, RV x, RV y, FactorArrays& f);
/// Column solve with the current basis in x (holding the right-hand side by row position when
/// q = 0); w and z are work of order mc (w also serves the B0 solve); the new column of S goes
/// to scol unless scol_out is false. Sets qc and lastq. Returns 0 or 12.
[[nodiscard]] int aqsol_(int n, RV a, LaV la, int q, RV x, RV w, RV z, bool scol_out,
                         FactorArrays& f);
/// x := B0^-T*b (p = 0, b by index) or the row of B0^-1 at the position of the B0 column p.
/// Returns 0 or 12.
[[nodiscard]] int eptsol0_(int n, RV a, LaV la, int p, RV b, RV x, FactorArrays& f);
/// Row solve with the current basis into vrow; sets pc, ploc, srow, row mc+1 of eb, lastp and,
/// for p >= 1, enorm. Returns 0 or 12.
[[nodiscard]] int eptsol_(int n, RV a, LaV la, int p, RV b, FactorArrays& f, double& enorm);
/// zg(j) := vse(li(ilist(j))), j = 1..k. No caller.
void ztg_(int k, RV zg, IV ilist, RV ws, IV lws);
/// Drops the leading entries of row nr of L up to the first above tol. No caller.
void trim__(int nr, int& len, int& qr, IV pstart, RV prof);
/// Permutation check of lr, lc, li: ifail 0, or 1..3 for the first check that fails (its text
/// is written on the screen).
void checkperms_(int n, IV lr, IV lc, IV li, int& ifail);

// ---- Updates --------------------------------------------------------------------------------

/// The two solves of an exchange and the update of e. ifail unchanged, or 12 or 15.
void updatese_(int p, int q, int n, int nm, RV a, LaV la, RV e, FactorArrays& f, int& ifail);
/// Update of S = Q*R and of the lists for the exchange. ifail 0 or 1 (S singular).
void updateqr_(int p, int q, int n, RV a, LaV la, FactorArrays& f, int& ifail);

}  // namespace filtersd
