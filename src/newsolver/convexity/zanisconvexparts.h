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

namespace zanisconvex {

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

}  // namespace zanisconvex

namespace zanisconvex {

/// True when auxiliary v is fixed neither for good (mark) nor at this request (markvars).
bool live(int v);
/// The base of v when v is the auxiliary of a square (a monomial of exponent 2 within 1e-8,
/// or a product of a variable with itself), else 0.
int squarebase(int v);
/// True when v is the auxiliary of a product x*y of two distinct variables (x < y) whose
/// result is numbered at least as high as both factors.
bool productof(int v, int& x, int& y);
/// A box fixes variable j when its range is at most 1e-8, relative to |uc| from 1 on.
bool fixedin(int j);
/// Doubles the capacity of a until it holds need entries, keeping its contents.
bool growint(Array1<int>& a, int need);
bool growreal(Array1<double>& a, int need);

}  // namespace zanisconvex
