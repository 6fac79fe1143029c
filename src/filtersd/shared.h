// Records of the filter-SQP package that every routine of it can reach, the 1-based views
// through which its routines address the caller's arrays, and its message lines.
#pragma once

#include <string>

namespace filtersd {

/// View of an array whose element 1 is the word `first` points at (1-based, no bounds kept).
/// The package works on stretches of the caller's workspaces; a view never owns memory.
template <class T>
class Ref1 {
 public:
  constexpr Ref1() = default;
  constexpr explicit Ref1(T* first) : p_(first) {}
  T& operator()(int i) const { return p_[i - 1]; }
  /// View whose element 1 is element i of this one (i may be 0 or negative inside the array).
  Ref1 sub(int i) const { return Ref1(p_ + (i - 1)); }
  T* data() const { return p_; }

 private:
  T* p_ = nullptr;
};

/// View of an array indexed from 0 (the integer part `la` of the sparse gradient layout).
template <class T>
class Ref0 {
 public:
  constexpr Ref0() = default;
  constexpr explicit Ref0(T* first) : p_(first) {}
  T& operator()(int i) const { return p_[i]; }
  T* data() const { return p_; }

 private:
  T* p_ = nullptr;
};

using RV = Ref1<double>;   ///< real vector, 1-based
using IV = Ref1<int>;      ///< integer vector, 1-based
using LaV = Ref0<int>;     ///< the integer array `la`, positions 0..maxla-1

// ---- Records of static lifetime (initial values are those of the program image) ----------

struct Defaultc {
  double infty = 1e20;   ///< value treated as infinite
  double ubd = 1e4;      ///< upper bound on the constraint violation h
  int maxlev = 50;       ///< capacity of the degeneracy-level lists
  int maxfil = 50;       ///< capacity of the filter
};
struct Ngrc {
  int maxgrad = 1000000;   ///< gradient-call limit of the LCP and projection subproblems
};
struct Epsc {
  double eps = 1.111e-16;   ///< relative precision; replaces an exactly zero pivot of U
  double tol = 1e-12;       ///< negligible-element threshold of the factors and subproblems
  double emin = 0.0;        ///< floor of the steepest-edge coefficients; 0 until computed
};
struct Refactorc {
  int mc = 0;       ///< basis changes held in the Schur complement since the last factorisation
  int mxmc = 500;   ///< largest such number; lowered to n by a start-up, never raised again
};
struct Repc {
  double gsig = 1e-8;   ///< gradient tolerance factor of a subproblem
  int maxref = 2;       ///< refinement steps of a subproblem
  int minmove = 3;      ///< moves before a solution is refined
  int maxrst = 2;       ///< major restarts of a subproblem
};
struct Functc {
  double ftrial = 0.0;   ///< objective value at the last trial point x + d
  double ytc = 0.0;      ///< y'c(x) before each LCP subproblem
  int m = 0;             ///< number of general constraints
  int iph = 0;           ///< model-function mode: 2 LCP model, 0 linear, -2 projection
  // Workspace map: first positions of gradient stores A and B, then for each of x, y, the
  // product vector, x + d, c(x), c(x + d) the word before its first element and its first
  // position, and last the first position of la in the integer workspace.
  int iga = 0, igb = 0;
  int ix = 0, ix1 = 0, iy = 0, iy1 = 0, iay = 0, iay1 = 0;
  int ixd = 0, ixd1 = 0, ic = 0, ic1 = 0, icd = 0, icd1 = 0;
  int ila = 0;
};
struct Statsc {
  double dnorm = 0.0;    ///< largest absolute component of the last LCP step
  double h = 0.0;        ///< constraint violation of the current point
  double spare1 = 0.0, spare2 = 0.0;
  int neq = 0;           ///< equalities in the subproblem's active set
  int k = 0;             ///< free variables of the subproblem
  int itn = 0;           ///< LCP subproblems solved in the current solve
  int nft = 0;           ///< function calls of all LCP subproblems
  int ngt = 0;           ///< gradient calls of all LCP subproblems
};
struct Infoc {
  double rgnorm = 0.0;   ///< reduced-gradient norm at the last subproblem's solution
  double vsnorm = 0.0;   ///< largest component of its last vertical step
  int nmoves = 0, npivots = 0, nfcalls = 0, ngcalls = 0;
};
struct Iprintc {
  int iprint = 0;   ///< print level of the current solve
};
struct Noutc {
  int nout = 0;     ///< output unit of the factor routines: 0, standard error
};
struct Wsc {
  int wsused = 0;    ///< real words used by the SQP method's map
  int lwsused = 0;   ///< integer words used by that map
  int wssub = 0;     ///< real words the subproblem solver places after wsused
  int lwssub = 0;    ///< integer words likewise
  int mxws = 0;      ///< total length of the real workspace
  int mxlws = 0;     ///< total length of the integer workspace
};

extern Defaultc defaultc;
extern Ngrc ngrc;
extern Epsc epsc;
extern Refactorc refactorc;
extern Repc repc;
extern Functc functc;
extern Statsc statsc;
extern Infoc infoc;
extern Iprintc iprintc;
extern Noutc noutc;
extern Wsc wsc;

/// Puts every record of the package (these and the factor records) back to its initial value.
/// For test fixtures only; the solve path never calls it.
void reset_records_for_tests();

// ---- Message lines: a blank, the text, then the numbers --------------------------------------

/// An integer right-justified in 12 columns.
std::string fint(int v);
/// A real in free format.
std::string freal(double v);
/// Writes " " + body + newline on a numbered unit (0 standard error, 6 the screen).
void fline(int unit, const std::string& body);

}  // namespace filtersd
