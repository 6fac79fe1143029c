// Building blocks of the multilinear assembly: the expansion of product auxiliaries into
// their factors, the duplicate tests, the dense-row patterns, the unification of products
// defined twice, and the partitioning of a row's products into groups. Internal to the family
// (and its tests); arrays are 1-based unless a pointer says otherwise.
#pragma once

#include "newsolver/core/zanarray.h"

/// The problem's variables and term tables as the problem build hands them over (element k
/// at p[k - 1]); the monomial, power and logarithm tables only by their arguments.
struct ZanMultTables {
  int n = 0;                       ///< all variables
  int norig = 0;                   ///< original variables; the others are auxiliaries
  const double* xlo = nullptr;     ///< bounds at problem build
  const double* xup = nullptr;
  const int* nlinvar = nullptr;    ///< kind codes: 10*t + kind for the auxiliary of term t
  int mbil = 0;
  const int* bilx = nullptr;       ///< bilinear relation bilw = bilx * bily
  const int* bily = nullptr;
  const int* bilw = nullptr;
  int mmono = 0, mpow = 0, mlog = 0;
  const int* monox = nullptr;      ///< argument of each monomial
  const int* powx = nullptr;       ///< exponent variable of each power
  const int* logx = nullptr;       ///< argument of each logarithm

  bool original(int v) const { return v <= norig; }
  /// Kind of auxiliary v (0 general function, 1 log, 2 power, 3 monomial, 4 bilinear); a code
  /// naming a term outside its table counts as 0.
  int kind(int v) const;
  /// The term of auxiliary v (its code div 10).
  int term(int v) const { return nlinvar[v - 1] / 10; }
  int x(int t) const { return bilx[t - 1]; }
  int y(int t) const { return bily[t - 1]; }
  int w(int t) const { return bilw[t - 1]; }
  /// Auxiliary v is the product variable of its bilinear term (not a ratio's output).
  bool product(int v) const { return !original(v) && kind(v) == 4 && w(term(v)) == v; }
  /// An original variable whose bounds are at most 1e-8 apart.
  bool fixed(int v) const { return original(v) && xup[v - 1] - xlo[v - 1] <= 1e-8; }
  double midpoint(int v) const { return (xlo[v - 1] + xup[v - 1]) * 0.5; }
};

// ---- Expansion, duplicates, dense patterns, unification ------------------------------------

/// Expands the product of bilinear term t into at most `limit` factors in
/// zanmultwork.indlist(1..nf) (the caller copies them and clears them), fixed factors folded
/// into coef. A factor whose own factors are already listed, or which is a square, stays
/// whole, so no factor occurs twice; a square term itself gives one factor (no product).
/// Intermediate product auxiliaries met on the way are appended to zanmultwork.append.
void zanmultexpansion_(int& nf, double& coef, int t, const ZanMultTables& tb, int limit);
/// Intermediate test of auxiliary v: appends to zanmultwork.append the product auxiliary at
/// the end of v's univariate chain when one of its factors is itself a nonlinear auxiliary
/// (for a ratio: the chain ends of its two operands). v is moved along the chain.
void zanmultintermediate_(int& v, const ZanMultTables& tb);

/// Length of a candidate buffer: nvars + 2*nterms + nind + 5.
int zanmultcandidatelength(int nvars, int nterms, int nind);
/// Signature of a candidate buffer (row positions stand for the columns they hold), wrapping.
int zanmultsignature(const Array1<int>& buffer, const Array1<int>& jalinplusagg);
/// Duplicate test of the candidate in buffer against the row elements 1..nelem: unique 1, or
/// 0 with the matching element's sense widened when the candidate needs the other side.
void zanmultisunique_(int nvars, int nterms, int nind, int sense, const Array1<int>& buffer,
                      const Array1<int>& jalinplusagg, const Array1<double>& alinplusagg,
                      int nelem, int& unique, int& signature);
/// found 0 when a single-term row element among 1..nrow has append(i) as its column (its
/// sense becomes 3), else 1.
void zanmultintermediateunique_(int nrow, const Array1<int>& jalinplusagg, int i, int& found);
/// The row of x distinct variables, u products and largest degree D is dense: the products of
/// 2..D distinct variables number at most 1.05 u.
bool zanmultdense_(int x, int u, int D);
/// Groups of the current row (u products in startindices/indices, its x variables in
/// vars(1..x)) after the dense pattern of elements first..last: one group per element, the
/// row's products whose factors all lie on that element's variables. ok 0 when growing the
/// cover arrays fails.
void zanmultdensedecomp_(int n, int x, int u, int first, int last, int& count, int& ok);
/// Identified relations for the products that two different auxiliaries define (their
/// constant factors give the ratio); ok 0 on an allocation failure.
void zanmultunify_(int nelem, int nrow, const Array1<int>& jalinplusagg, int totalterms,
                   int maxvars, int totalfactors, int& ok);

// ---- Cover of a row's products by groups -----------------------------------------------------

/// Room for `need` entries in zanmultwork.multcover (startcover one more), doubling
/// zanmultmetiswork.maxcover; false on an allocation failure.
bool zanmultcoverroom(int need);
/// Files a group of `count` products (terms(1..count), row product numbers) behind ngroups
/// groups and ncover entries; false on an allocation failure.
bool zanmultfilegroup(int& ngroups, int& ncover, const Array1<int>& terms, int count);

/// Biconnected components of the variable graph of nt terms over indices 1..n (term t has
/// the factors termvars(termstart(t)..termstart(t+1)-1)): compsize(c) variables of component
/// c (listed in zanmultdecompwork.bivarlist from bistart(c)), termcomp(t) the component of
/// term t (0 when it lies in none). ok 0 on an allocation failure.
void zanmultdecompose_(int n, int nt, const Array1<int>& termstart, const Array1<int>& termvars,
                       Array1<int>& compsize, Array1<int>& termcomp, int& ncomp, int& ok);
/// Cover of the row's u products (startindices/indices of zanmultwork, nv distinct variables,
/// nind factor occurrences) in multcover/startcover: ngroups groups. dense 1 sizes groups
/// automatically, otherwise msize is the group size. 0, or 1 on an allocation or partitioner
/// failure.
int zanmultpartition_(int n, int nv, int u, int nind, int& ngroups, int dense, int msize);
/// Number of parts and the partition (zanmultmetiswork.markpartsf) of the current component
/// (nv vertices, nt terms, its graph in xadj/adjncy/adjwgt, E pairs of factors); ok 0 when
/// the partitioner fails. The partitioner's k-way method is only asked for 2 or more parts.
void zanmultadaptivepartition_(int nv, int nt, int E, int dense, int msize, int& minpart,
                               int& nparts, int& ok);
