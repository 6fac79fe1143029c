// Internal pieces of the convexity detector: the problem it is asked about, the copy's build
// and row relaxation, the class questions and tests, and small readers of the copy.
#pragma once

#include "newsolver/convexity/zanconvexity.h"

/// The caller's problem of one request (all arrays the caller's, 1-based).
struct ZanIsConvexInput {
  const Array1<double>& alin;
  const Array1<int>& ialin;
  const Array1<int>& jalin;
  int m;  ///< rows, the objective row last
  const Array1<double>& lr;
  const Array1<double>& ur;
  int n, norig, mmono, mbil, mpow, mlog;
  const Array1<int>& monox;
  const Array1<double>& monop;
  const Array1<int>& monoy;
  const Array1<double>& powp;
  const Array1<int>& powx;
  const Array1<int>& powy;
  const Array1<int>& logx;
  const Array1<int>& logy;
  const Array1<int>& bilx;
  const Array1<int>& bily;
  const Array1<int>& bilw;
  const Array1<int>& nlinvar;
  int H;  ///< rows without the static relaxation rows: model rows + 1
  const Array1<int>& eqtype;
};

/// Builds the copy (rows that can matter for convexity, term tables, kind codes) and sizes
/// its bound and list arrays; ok 1 on success, 0 when an allocation failed.
void zannlpisconvexupdatestr_(const ZanIsConvexInput& in, int& ok);

/// One-sided rows to upper form; with flag 1 also relaxes an equality row to one side where a
/// continuous original variable that occurs nowhere else acts as its slack and its bound in
/// the restoring direction is infinite in the box lc/uc.
void zannlpisconvexeq2ineq_(int flag);

/// True when the box lc/uc keeps every slack of a relaxed equality row unbounded on the side
/// that restores the equality.
[[nodiscard]] bool zannlpisconvexslacksfree_();

/// SOCP class question; negates the copy's lower-bounded nonlinear rows on the way. Reads the
/// box lc/uc for the sign of a cone's axis.
void zannlpisconvexissocp_(int& socp1);

/// Simple NLP class question; fills auxeq and naux.
void zannlpisconvexissimplenlp_(int& simplenlp1);
/// Simple NLP test of the box lc/uc at the node level; result a ConvexVerdict value.
void zannlpisconvexsimplenlp_(int first, int level, int& result);
/// Releases the lists of the simple NLP class.
void zannlpisconvexfreesimplenlp_();

/// The variable of the copy that equals x_a * x_b (the square of x_a when a = b) goes to
/// inddsa(r): an existing product (either factor order) or square term, else a new term and
/// auxiliary (counted in newbil or newsq) put first in its table. With marks 1 the term
/// marks (spl, markmono, markbil) move with the table. ok 1, or 0 when an array could not
/// grow.
void zannlpisconvexbildisagg_(int a, int b, int& newbil, int& newsq, int r, int marks,
                              int& ok);

/// Multiplies out the squares and products of intermediate auxiliaries of original
/// variables in the one-sided rows (a square only where other quadratic terms of the row
/// share its variables) and sorts and merges the rows changed; ok 1, also when nothing was
/// expanded, or 0 when an array could not grow or a sort failed.
void zannlpisconvexquadrf_(int& ok);

/// Sizes the scratch of the reformulation (the |x|^p marks of the monomials); ok 1 on success.
void zannlpisconvexallocatestdnlp1_(int& ok);
/// Rewrites the copy so that more terms fall under the composition rules: a logarithm of a
/// power becomes a linear row, a power with a logarithm as exponent a monomial, chains of
/// monomials one monomial, a monomial of a power a power; ok 0 when an array could not grow.
void zannlpisconvexreformulate_(int& ok);
void zannlpisconvexpowlog_(int& ok);
void zannlpisconvexlogpow_(int& ok);
void zannlpisconvexmonopow_(int& ok);
/// Collapses chains of monomials when on is nonzero.
void zannlpisconvexmonoexpand_(int on);
/// Sizes the arrays of the standard NLP proof; ok 1 on success.
void zannlpisconvexallocatestdnlp2_(int& ok);
/// Standard NLP proof of the box lc/uc; result a ConvexVerdict value.
void zannlpisconvexstdnlp_(int init, int level, int& result);

/// Monotonicity of x^p (kind 1) or p^x (kind 2) over [lo, up]: 1 increasing, -1 decreasing,
/// 0 neither, 2 constant; out unchanged where no rule applies.
void zannlpisconvexmonotonicity_(int kind, double p, double lo, double up, int& out);
/// Curvature code and monotonicity of |x|^p over [lo, up].
void zannlpisconvexnondiff_(double p, double lo, double up, int& code, int& mono);
/// Norm patterns of monomial result d = u^e, u an intermediate auxiliary: ok 1 for
/// (sum a_i x_i^q)^e, a_i >= 0, q > 1, q*e >= 1 (convex); 0 otherwise.
void zannlpisconvexisnorm1_(int d, int& ok, int& mono);
/// ok 2 for (sum a_i x_i^q)^e, a_i >= 0, x_i >= 0, 0 < q < 1, e > 1, q*e <= 1 (concave).
void zannlpisconvexisnorm2_(int d, int& ok);

namespace zanisconvex {

// Curvature of a variable as a function of the original variables over the request's box.
constexpr int kLinCurv = 0, kConvexCurv = 1, kConcaveCurv = 2, kUnknownCurv = -2,
              kIndefinite = -3;

/// Curvature of variable v over the box lc/uc, with the fixings of markvars; memoised in
/// convtype for the request (cstate cleared by the caller).
int curvatureof(int v);
/// Curvature of scale times the sum of the entries [beg, end) of row r.
int sumcurvature(int r, int beg, int end, double scale);
/// Curvature of the bilinear dependent variable of term k (products and perspectives).
int productcurvature(int k);
/// Curvature of the product that bilinear term k stands for raised to the power q, from its
/// univariate factors over the box; kUnknownCurv when the product tests prove nothing.
int powerofproduct(int k, double q);
/// Block of entry e of row r in the quadratic form that the row's products and squares of
/// original variables make: 1 when the connected component of the form's variable graph
/// that holds e is positive semidefinite on the box lc/uc, 2 negative semidefinite, 0
/// neither, not tested or not a term of the form. Computed once per row (rowquad 1), or once
/// per request when a verdict holds only on boxes as small as this one (rowquad 2).
int quadmark(int r, int e);
/// Forgets the verdicts of quadmark that hold only on the box they were found for; called
/// when a request brings a new box.
void quadmarksforbox();
/// True when entry e of the copy is a product or square of original variables, the terms the
/// quadratic-form verdict covers.
bool quadterm(int e);
/// Defining row r of an intermediate auxiliary as v = scale * (sum of its argument entries)
/// + constant; false when the row does not determine v.
bool intermediateform(int r, double& scale, double& constant);
/// The bilinear term whose dependent variable is v, 0 when none.
int bilterm(int v);
/// True when v is an original or fixed variable or an intermediate auxiliary linear in them.
bool linearvar(int v);

constexpr double kFar = 1e20;   // sides and bounds at or beyond this are absent
constexpr double kZero = 1e-8;  // coefficients and margins of the tests

/// Kinds of a variable of the copy by its code.
enum class VarKind { kOriginal, kIntermediate, kLog, kPower, kMonomial, kBilinear, kRemoved };

VarKind kindof(int v);
/// Term or row index named by the code of auxiliary v.
int termof(int v);
/// The argument of the logarithm, power or monomial term that defines v.
int argumentof(int v);
/// Negates row i of the copy: coefficients change sign and the sides swap.
void negaterow(int i);
/// True when row i of the copy holds an auxiliary variable (its last column).
bool holdsaux(int i);
bool lowerside(int i);  ///< row i has a finite lower side
bool upperside(int i);  ///< row i has a finite upper side
/// Curvature of x^p over [xl, xu] as the relaxation's helper gives it, but "neither" for a
/// fractional exponent over an interval that reaches below zero, where the odd-root branch
/// changes the curvature.
int monocurvature(double p, double xl, double xu);
/// A box fixes variable j when its range is at most 1e-8, relative to |uc| from 1 on.
bool fixedin(int j);
/// Parity class of p as zancvxisodd_ gives it: 1 odd, -1 even, 0 not an integer.
int parity(double p);

}  // namespace zanisconvex

namespace zanisconvex {

/// True when variable v is fixed neither for good (mark) nor at this request (markvars).
bool live(int v);
/// The base of v when v is the auxiliary of a square (a monomial of exponent 2 within 1e-8,
/// or a product of a variable with itself), else 0.
int squarebase(int v);
/// True when v is the auxiliary of a product x*y of two distinct variables (x < y) whose
/// result is numbered at least as high as both factors.
bool productof(int v, int& x, int& y);
/// Doubles the capacity of a until it holds need entries, keeping its contents.
bool growint(Array1<int>& a, int need);
bool growreal(Array1<double>& a, int need);
/// Puts row i of the copy in increasing column order and merges entries of one column; when a
/// merge happened, entries that cancelled (below 1e-16) are dropped and later rows move down.
/// False when the scratch arrays cannot be had or the sort fails.
bool tidyrow(int i);

}  // namespace zanisconvex
