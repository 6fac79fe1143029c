// Quadratic forms, cones, simultaneous squares and triplets of the convex relaxation: their
// recognition at problem build and the cut builders of a round. Other subsystems use
// newsolver/relax/cvx/zancvx.h.
//
// The build's routines take the front end's arrays (element k at p[k - 1], positions, row
// starts and columns from 1).
#pragma once

#include <vector>

#include "newsolver/core/zanarray.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxtriplets.h"

/// Block lists of the quadratic-form detection, one entry per block (block b at [b - 1]), and
/// the concatenated lists of the blocks' variables, term positions and packed places, then
/// the blocks' sorted eigenvalues and eigenvectors. They live during the assembly only.
struct ZanCvxQuadWork {
  std::vector<int> qdnsize, qdtsize, qdct, qdrow, neg;
  std::vector<int> jqd;     ///< variables of each block, increasing
  std::vector<int> iqd;     ///< position of each term in the linear form, increasing per block
  std::vector<int> hqd;     ///< packed place of each term: i + j(j-1)/2, i <= j local indices
  std::vector<double> evls; ///< eigenvalues of each block, increasing
  std::vector<double> evcs; ///< eigenvectors of each block, n columns of n
  std::vector<double> zneg; ///< size of the negative eigenvalues zeroed, per block
  std::vector<double> zpos; ///< size of the positive eigenvalues zeroed, per block
  std::vector<double> box2; ///< largest squared length of a point of each block's box
};
extern ZanCvxQuadWork zancvxquadwork;

/// Work arrays of the range-reduction rows kept between calls: the linear coefficients and
/// then the shift of one block, each block's offset in the linear relaxation, and the marks
/// of the entries of each block's row already accounted for (blocks by row entries).
struct ZanCvxQdWork {
  Array1<double> cntr;
  Array1<int> shiftlocq;
  Array2<int> locq2;
};
extern ZanCvxQdWork zancvxqdwork;
/// Releases the work arrays of the range-reduction rows.
void zancvxqdfree_();

// ---- Quadratic forms (status 1 on success, 0 on a failure) -------------------------------

/// Empties the block lists.
void zancvxquadroughsize_(int mbil, int ncol, int& status);
/// Scans the rows 1..m for quadratic forms and lists their connected blocks of at most 500
/// variables; the objective row's blocks come last (objquad, nobjquad); ntermtot the terms of
/// all blocks. Sets zancvxwork.maxn and maxt.
void zancvxquad_(const double* alin, const int* ialin, const int* jalin, int m,
                 const double* rowlo, const double* rowup, int norig, const int* nlinvar,
                 const int* bilx, const int* bily, const int* bilw, const int* monox,
                 const int* monoy, const double* monop, int& nquad, const double* xlo,
                 const double* xup, double infinity, int& status, int& objquad, int& nobjquad,
                 int& ntermtot, const int* rowkind);
/// Eigenvalues (increasing, |v| <= 1e-10 stored as 0, the negative and the positive ones
/// among them summed in size in zneg and zpos) and unit eigenvectors of every listed block; each block adds 1 to nitems and
/// its variables plus terms to nindex.
void zancvxeig_(const double* alin, int nquad, int& nitems, int& nindex, int& status);
/// Stores the listed blocks in zancvxstruct::quad; ncoinc counts the terms whose auxiliary is
/// one of the block's variables.
void zancvxquadfilldata_(const int* ialin, const int* jalin, const double* alin, int m,
                         int norig, int& ncoinc, int& status);
/// Definite type of block k: 1 convex (no negative eigenvalue, side not 1), 2 concave (all
/// eigenvalues negative, side not 0), 0 neither.
int zancvxdefinite_(int k);

// ---- Cones, simultaneous squares, triplets (item and index totals raised per record) -----

/// Rows 1..m-1 made only of squares, upper side 0, one negative coefficient.
void zancvxsoc_(int n, const double* alin, const int* ialin, const int* jalin, int m,
                const double* urlin, const int* nlinvar, const int* monox, const double* monop,
                const int* eqtype, int& nitems, int& nindex, int& ok);
/// Bilinear relations w = x*y (x != y) whose factors' squares are monomials.
void zancvxsimul_(const int* monox, const int* monoy, const double* monop, int mmono,
                  const int* bilx, const int* bily, const int* bilw, int mbil, int& nitems,
                  int& nindex, int& ok);
/// The product graph of the bilinear relations (zancvxstruct::tripgraph) and the number of
/// its triangles x1*x2, x2*x3, x3*x1 of distinct variables (cvx.ntrip); the graph is
/// released when it has none.
void zancvxtriplets_(int mbil, const int* bilx, const int* bily, const int* bilw);
/// Triplet cuts allowed per round for ntrip triplets.
int zancvxtripcutlimit_(int ntrip);

// ---- Cut stages of a round (after the item loop) -----------------------------------------

/// The quadratic blocks (when cvxmultiqcut is 1), the cones and the simultaneous squares at
/// the round's point; jalin and alin the current linear form.
void zancvxquadstages_(const Array1<int>& jalin, const Array1<double>& alin, ZanCvxRound& rd);
/// The triplet cuts of round `round`: the best ntripcut rows through the cut-item pool.
void zancvxtripletstage_(int round, ZanCvxRound& rd);

/// Violation (in/out) and scale of the side-0 or side-1 cut of the loaded block.
void zancvxquadcutoff_(const Array1<double>& point, int n, int m, int kneg, double& violation,
                       int side, double& scale);
/// Builds and appends the cut of the loaded block k; true when a row was appended.
bool zancvxquadcut_(int k, int n, int m, int kneg, ZanCvxRows& b, double big, int side,
                    double scale);
/// Tangent cut of the cone sum c(i)*x(i)^2 <= 0 (c(r) < 0) at x0; xr the node range of the
/// cone variable vars(r). true when a row was appended.
bool zancvxsoccut_(int n, int r, const Array1<double>& c, const Array1<int>& vars,
                   const Array1<double>& x0, double xrl, double xru, ZanCvxRows& b, double big);
/// Cut from W^2 <= X*Y for simultaneous-square record t.
bool zancvxsiqcut1_(int t, double X0, double W0, double Y0, ZanCvxRows& b, double big);
/// Cut from (W - x*y)^2 <= (X - x^2)*(Y - y^2); direction 0 bounds W from above, 1 below.
bool zancvxsiqcut2_(int t, double x0, double y0, double X0, double W0, double Y0,
                    int direction, ZanCvxRows& b, double big);
/// Best of the four triplet rows at the point, offered to the pool with its violation.
void zancvxtripletcuts_(const ZanCvxTriplet& tr, double l1, double u1, double l2, double u2,
                        double l3, double u3, double p1, double p2, double p3, double W12,
                        double W31, double W23);
/// Every pooled triplet cut into the row buffer.
void zancvxaddtripcuts_(ZanCvxRows& b, double big);
