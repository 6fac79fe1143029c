// Records of the convex relaxation: the summary record with its counts, flags and timers,
// the convex items, and the lists of the initial outer approximation.
#pragma once

#include <vector>

#include "newsolver/core/zanarray.h"

namespace zancvxstruct {

/// Counts, flags, the cut counter and the CPU-time accumulators (seconds).
struct ZanCvxSummary {
  int ncx = 0;            ///< convex items, records of cx
  int ncuts = 0;          ///< convex rows and cuts generated so far
  int nquad = 0;          ///< quadratic blocks
  int objquad = 0;        ///< 1 when the objective row yields quadratic blocks
  int uniqdone = 0;       ///< state of the univariate-quadratic range rows
  int nobjquad = 0;       ///< quadratic blocks of the objective row (the last ones)
  int objstart = 0;       ///< position of the objective row in the current relaxation minus 1
  int dobtt = 0;          ///< 1 when some item asks for convex bounds tightening
  int nstatq = 0;         ///< quadratic blocks that qualify for static rows
  int nuniquad = 0;       ///< univariate-quadratic records
  int nrows = 0;          ///< linear rows at the problem build, objective row last
  int nsoc = 0;           ///< cone records
  int nmultq = 0;         ///< simultaneous-square records
  int ntrip = 0;          ///< triplets
  int ntripcut = 0;       ///< largest number of triplet cuts per round
  double timetotal = 0;   ///< the convex relaxation as a whole
  double timeassemble = 0;  ///< the assembly
  double timeinit = 0;    ///< the initial outer approximation
  double timecuts = 0;    ///< the cut rounds
  double timebtt = 0;     ///< the convex bounds tightening
};

/// One convex item: its group, cut type and variables with the group's parameters.
struct ZanCvxItem {
  int cuttype = 0;        ///< 0 bound the output from below, 1 from above, 2 both
  int group = 0;          ///< kind of structure, -1 .. 6
  int nvars = 0;          ///< entries of indices
  int nfree = 0;          ///< distinct variables among indices
  int skip = 0;           ///< 1: the cut generator passes over the item
  int loc = 0;            ///< position of a perspective variable among indices
  Array1<int> indices;    ///< variables of the item, as a rule the output last
  Array1<int> functions;  ///< function codes of the univariate parts
  Array1<int> repeats;    ///< 1 for an entry whose variable equals the previous entry's
  Array1<double> powers;  ///< exponents, bases or other parameters
  Array1<double> coefficients;  ///< real constants of the item
};

/// Lists of the initial outer approximation (allocated only when initoa is 1).
struct ZanCvxInitOa {
  int npoints = 4;        ///< points per univariate item
  Array1<int> monolist, powlist, loglist, abslist;  ///< item numbers by kind
  int nmono = 0, npow = 0, nlog = 0, nabs = 0;      ///< lengths of the four lists
  int nuni = 0;           ///< items of groups -1 and 0
  Array1<double> slope;   ///< work vector, npoints entries
};

/// Work vectors reused by every cut and tightening call (lengths set by zancvxsetsize_).
struct ZanCvxWorkVectors {
  Array1<int> ix;                       ///< variables of the item being processed
  Array1<double> x0, ac, grad, f0;      ///< point values, cut coefficients, factor data
  Array1<double> xl, xu;                ///< node bounds of the item's entries
  Array1<int> mark, fixvars, repeats;   ///< removed entries and merge marks
  Array1<double> pwrs, c;               ///< copies of the item's powers and coefficients
  Array1<int> fty;                      ///< copy of the item's function codes
  // Quadratic blocks: the block's form in its eigen-coordinates.
  Array1<double> ly, uy, y0, lambda;    ///< direction bounds, point, eigenvalues (maxn)
  Array1<int> itr;                      ///< variable of each term (maxt)
  Array1<double> atr;                   ///< coefficient of each term (maxt)
  Array2<double> vec;                   ///< eigenvectors, maxn by maxn
  Array1<double> atrip;                 ///< triplet cut: six coefficients and the side (7)
};

/// A quadratic block: a connected part of the quadratic form of one row, decomposed.
struct ZanCvxQuad {
  int nvars = 0;          ///< variables n of the block
  int nterms = 0;         ///< terms T of the block
  int side = 0;           ///< 0 only an upper bound or the objective, 1 only a lower, 2 both
  int nneg = 0;           ///< negative eigenvalues, the first nneg of eigval
  int row = 0;            ///< defining row at the build, the objective row last
  int hasshift = 0;       ///< 1 when eshift and qconst hold the completed square
  int defaux = 0;         ///< 1 when the row defines an auxiliary, its last entry
  int rrtype = 0;         ///< 1 convex, 2 concave definite block, -1 neither, 0 not yet set
  int rrdirty = 0;        ///< 1 when the range rows depend on the node
  double qconst = 0;      ///< sum of eigval(j) * eshift(j)^2
  double zeroneg = 0;     ///< size of the negative eigenvalues stored as 0, summed
  double zeropos = 0;     ///< size of the positive eigenvalues stored as 0, summed
  double box2 = 0;        ///< largest squared length of a point of the build box (1e51: none)
  Array1<int> lin;        ///< position of each term in the linear form (objective: relative)
  Array1<int> vars;       ///< the block's variables, increasing
  Array1<int> linpos;     ///< 0, or E + 1 - k for a term whose auxiliary is vars(k)
  Array1<double> eigval;  ///< eigenvalues, increasing
  Array2<double> eigvec;  ///< column k: unit eigenvector of eigval(k), rows follow vars
  Array1<double> eshift;  ///< shift of the quadric in eigen-coordinates
  Array1<double> coef;    ///< row coefficient of each term
};

/// A second-order cone: a row sum coefs(k) * vars(k)^2 <= 0 with one negative coefficient.
struct ZanCvxSoc {
  int rowstart = 0;       ///< position of the row's first entry in the linear form
  int nterms = 0;         ///< entries of the row, all squares
  int negpos = 0;         ///< position of the negative term in vars
  Array1<int> vars;       ///< base variables, increasing
  Array1<double> coefs;   ///< row coefficients in the order of vars
};

/// A bilinear relation w = xsmall*xlarge whose factors' squares are monomials too.
struct ZanCvxMultq {
  int xsmall = 0, xlarge = 0;
  int auxes[3] = {0, 0, 0};     ///< auxiliaries of xsmall^2, xlarge^2 and of the product
  int auxorder[3] = {0, 0, 0};  ///< positions (1..3) of auxes by increasing variable
};

extern ZanCvxSummary cvx;
extern ZanCvxWorkVectors wk;
/// Items 1..cvx.ncx at cx[k - 1].
extern std::vector<ZanCvxItem> cx;
/// Quadratic blocks 1..cvx.nquad at quad[k - 1].
extern std::vector<ZanCvxQuad> quad;
/// Cones 1..cvx.nsoc at soc[k - 1] (m - 1 records while the assembly searches).
extern std::vector<ZanCvxSoc> soc;
/// Simultaneous-square records 1..cvx.nmultq at multtermq[k - 1].
extern std::vector<ZanCvxMultq> multtermq;
/// The graph whose triangles are the triplets: vertices are the factors of the products of
/// two distinct variables, edges the products. Its size grows with the products, while the
/// triangles of a dense form grow with the cube of its variables, so the triplets are
/// enumerated from it at each cut round (zancvxtriplets.h) instead of being stored.
struct ZanCvxTripGraph {
  std::vector<int> vert;   ///< factor variable of each vertex position, increasing
  std::vector<int> start;  ///< edges of position p: start[p] .. start[p + 1] - 1
  std::vector<int> to;     ///< neighbour position, increasing within a vertex
  std::vector<int> aux;    ///< auxiliary of the product on that edge
};
extern ZanCvxTripGraph tripgraph;
/// 1 when the initial outer approximation is built.
extern int initoa;
/// Flags of the quadratic range rows: 1, 1, 0, 1 at program start and after a reset.
extern int isfirst, done, redo, isfirstcvxqdbttred;

}  // namespace zancvxstruct

/// The lists of the initial outer approximation.
extern zancvxstruct::ZanCvxInitOa zancvxinitoa;
