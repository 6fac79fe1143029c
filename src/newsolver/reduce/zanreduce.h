// Range reduction: the range-reduction hook and its pass, tightening on linear
// rows and on logarithm, power and monomial terms, marginals-based reduction,
// integer rounding and binary status, domain clamping and extreme-point marks.
// Every routine moves bounds through the shared rule of zanbound.h. Arrays are
// 1-based; success and changed flags are only raised.
#pragma once

#include "newsolver/core/zanarray.h"

// ---- Range-reduction hook and pass
// ------------------------------------------------------------

/// Result r of zanuser1_ and status of zannlpuser1_, ordered by what the reduction found.
namespace zanreducestatus {
inline constexpr int kUnchanged = 0;   ///< no range moved
inline constexpr int kReduced = 1;     ///< ranges were reduced
inline constexpr int kInfeasible = 2;  ///< a row proved the box infeasible
}  // namespace zanreducestatus

/// Range reduction of the box [ylo, yup] (n variables): emptiness test, integer
/// tightening, extreme-point fixing and up to maxredpass passes with the
/// adaptive limit. r: 0 nothing changed, 1 ranges reduced, 2 the box is
/// infeasible; infeasible: the first empty variable or the infeasible column
/// reported by a pass, else 0. bound is the objective row's upper side;
/// userdata and mode are not read. xlo, xup are the problem's bounds.
void zanuser1_(Array1<double>& ylo, Array1<double>& yup, double bound, const double* userdata,
               int n, int& r, int mode, int nodelevel, const Array1<double>& xlo,
               const Array1<double>& xup, int& infeasible);
/// One pass: sets the objective row's sides (-infinity, target when obttdo,
/// else +infinity) and tightens the box against every term and row family.
/// status is raised to 1 on a change and set to 2 when a row proves the box
/// infeasible (infrow + infcol > 0 then).
void zannlpuser1_(Array1<double>& lo, Array1<double>& up, double target, int n, int& status,
                  int mode, int nodelevel, const Array1<double>& xlo, const Array1<double>& xup,
                  int& infrow, int& infcol);
/// The pass body over the shared term tables and row stores (see zannlpuser1_).
void zannlpuser1actual_(Array1<double>& lo, Array1<double>& up, double target, int& status,
                        int& infrow, int& infcol);

// ---- Linear rows
// ------------------------------------------------------------------------------

/// One sweep of activity-based tightening over rows 1..m of (a, ia, ja) with
/// sides lr, ur. success is raised when a bound moved or infeasibility was
/// found; infrow (position of the proving row) and infcol (variable whose
/// bounds crossed, or 0) are set to 0 on entry. rowsonly != 0 runs the
/// infeasibility tests only. n serves only the trace.
void zanlbtt_(Array1<double>& lower, Array1<double>& upper, const Array1<double>& a,
              const Array1<double>& lr, const Array1<double>& ur, int m, int n,
              const Array1<int>& ia, const Array1<int>& ja, int& success, int debug, int dout,
              int& infrow, int& infcol, int rowsonly);
/// zanlbtt_ on row `row` (1..m) of the store alone; infrow is 1 when that row
/// proves infeasibility. A row outside 1..m changes nothing, the outputs
/// included.
void zanlbttone_(Array1<double>& lower, Array1<double>& upper, const Array1<double>& a,
                 const Array1<double>& lr, const Array1<double>& ur, int row, int m, int n,
                 const Array1<int>& ia, const Array1<int>& ja, int& success, int debug, int dout,
                 int& infrow, int& infcol, int rowsonly);

// ---- Logarithm terms
// ------------------------------------------------------------------------

/// y = log(x): x within [exp(ylo), exp(yup)] (|y| <= 20), x >= 0, y within log
/// of x's range.
void zanlogred_(double& xlo, double& xup, double& ylo, double& yup, int& changed);
/// zanlogred_ on log term k unless one of its two boxes is crossed by more than
/// 1e-8.
void zanlogbttone_(Array1<double>& lower, Array1<double>& upper, const Array1<int>& logx,
                   const Array1<int>& logy, int k, int& success, int debug, int dout);
/// zanlogred_ on terms 1..mterms in turn, stopping at the first crossed term.
void zanlogbtt_(Array1<double>& lower, Array1<double>& upper, const Array1<int>& logx,
                const Array1<int>& logy, int mterms, int n, int& success, int debug, int dout);

// ---- Monomial terms
// ---------------------------------------------------------------------------

/// Guarded power x^e (ie the nearest integer of e, eint/eeven flags 0/1, big
/// the huge threshold B, huge the value H): H or 0 beyond +-B, NaN where the
/// real power is undefined.
[[nodiscard]] double zanx2p_(double x, double e, int ie, int eint, int eeven, double big,
                             double huge);
/// A root x of x^p = y: the direct power y^q when it is a number, else a
/// safeguarded secant search in [lo, up]; fail = 1 (and 0 returned) when none
/// is found.
[[nodiscard]] double zanmonoinvert_(double y, double p, int ip, int pint, int peven, double q,
                                    int iq, int qint, int qeven, double lo, double up, double ftol,
                                    double xtol, double big, double huge, int& fail, int debug,
                                    int dout);
/// y = x^p: y from the range of x and x from the range of y by sign and parity
/// case.
void zanmonored_(double& ylo, double& yup, double& xlo, double& xup, double p, int& changed,
                 int debug, int dout, double infinity);
/// zanmonored_ on monomial term k unless one of its boxes is crossed by more
/// than 1e-8.
void zanmonobttone_(Array1<double>& lower, Array1<double>& upper, const Array1<int>& monox,
                    const Array1<double>& monop, const Array1<int>& monoy, int k, int& success,
                    int debug, int dout, double infinity);
/// zanmonored_ on terms 1..mterms in turn, stopping at the first crossed term.
void zanmonobtt_(Array1<double>& lower, Array1<double>& upper, const Array1<int>& monox,
                 const Array1<double>& monop, const Array1<int>& monoy, int mterms, int n,
                 int& success, int debug, int dout, double infinity);

// ---- Power terms
// ------------------------------------------------------------------------------

/// y = b^x for a constant base b other than e: both directions, integer
/// exponents for b < 0.
void zanpowred_(double& ylo, double& yup, double& xlo, double& xup, double b, double inttol,
                int& changed, int debug, int dout);
/// y = e^x: y >= 0, then the logarithm rule with y as the argument.
void zanexpred_(double& ylo, double& yup, double& xlo, double& xup, int& changed);
/// Power term k: base e through the logarithm rule, any other base through
/// zanpowred_.
void zanpowbttone_(Array1<double>& lower, Array1<double>& upper, const Array1<double>& powp,
                   const Array1<int>& powx, const Array1<int>& powy, int k, double inttol,
                   int& success, int debug, int dout);
/// zanpowbttone_'s rule on terms 1..mterms, stopping at the first crossed term.
void zanpowbtt_(Array1<double>& lower, Array1<double>& upper, const Array1<double>& powp,
                const Array1<int>& powx, const Array1<int>& powy, int mterms, int n, double inttol,
                int& success, int debug, int dout);
/// f = cf * b^x and g = df/dx with guards (missing for an undefined derivative,
/// big for huge).
void zanpowfg_(double cf, double b, double x, double& f, double& g, double missing, double big);
/// No operation.
void matherrqq_();

// ---- Integer rounding and binary status
// -----------------------------------------------------

/// Rounds the bounds of variables 1..numint, and of later variables whose
/// typeofvar is positive, inward to integers (zanreduceint_ with tol); success
/// raised on a change.
void zanibtt_(Array1<double>& lower, Array1<double>& upper, double tol, int numint, int& success,
              int debug, int dout, int n);
/// binstat of the binaries among 1..numint from the box: 0 fixed at 0, 1 fixed
/// at 1, 2 free.
void zancitinit_(const Array1<double>& lower, const Array1<double>& upper);
/// Records binaries the box now fixes and applies their implications
/// (zanmipbinaryfix_), sweeping again until a sweep fixes nothing; changed
/// raised when a fixing moved a bound.
void zancitred_(Array1<double>& lower, Array1<double>& upper, int& changed);
/// Implications of fixing binary var at value (0 or 1) applied to the box;
/// result 1 when a bound changed, else 0. Owned by the MIP cut machinery.
void zanmipbinaryfix_(int var, int value, int sw, Array1<double>& lower, Array1<double>& upper,
                      int& result);

// ---- Monomial evaluation, tangent point and exponent ratio
// ---------------------------------

/// f = cf * x^p and g = cf * p * x^(p-1) with guards (missing, signed big).
void zanmonofg_(double x, double p, double& f, double& g, double cf, double missing, double big);
/// Point x0 in [lo, up] whose tangent to x^p passes through the curve at a
/// (side 1) or b (side -1); fail 0 found, 1 failed.
void zanmonotangent_(double lo, double up, double a, double b, double p, int side, double& x0,
                     int& fail);
/// The fractional part of x as numerator / denominator (8 decimal digits,
/// Euclid's reduction).
void zanmoduloratio_(double x, int& numerator, int& denominator);
/// Smallest denominator k with k * frac(x) within tol of an integer.
void zanbrutratio_(double x, int& numerator, int& denominator, double tol, int& fail);
/// x^(p-1) * ((p-1) * x - r) + s.
[[nodiscard]] double zannlpfun_(double x, double p, double ignored, double r, double s);

// ---- Marginals-based reduction
// ----------------------------------------------------------------

/// For i = 1..count at a bound with |marg(i)| > margtol: moves the opposite
/// bound to within (upper - relvalue) / |marg(i)| of that bound. marg holds the
/// reduced costs of a minimisation (positive at a lower bound, negative at an
/// upper bound); a marginal of the other sign moves nothing. status raised to 1
/// on a change.
void zanreduce_(Array1<double>& lo, const Array1<double>& point, Array1<double>& up,
                const Array1<double>& marg, double margtol, double bndtol, double relvalue,
                double upper, int& status, int count);
/// Stores the qualifying root marginals (sign rule of zanreduce_) in rtind,
/// rtmarg, rtbnd, rtupper (numrtmarg entries).
void zansetrtmarg_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& point,
                   const Array1<double>& marg, int count, int& numrtmarg, double margtol,
                   double bndtol);
/// Re-applies the stored root marginals with a new target to the root-level
/// bounds; improved raised on a change. tolerance is not read.
void zanreducert_(double tolerance, double relvalue, double target, int& improved,
                  Array1<double>& xlored, Array1<double>& xupred);
/// Carries the root-level bounds of the stored variables into the box; success
/// 1 on a change.
void zanreducefromrt_(Array1<double>& lo, Array1<double>& up, const Array1<double>& xlored,
                      const Array1<double>& xupred, int& success);
/// y = x^2: y within the square of x's range, then x within +-sqrt of y's
/// range.
void zanreducesquare_(double& xlo, double& xup, double& ylo, double& yup, int& changed);

// ---- Domain clamping and extreme-point marks
// ------------------------------------------------

/// Clamps the box to the domains of the logarithm, power and fractional
/// monomial terms; changed set to 0 on entry, 1 on a move. n serves only the
/// trace.
void zannlpchkdomains_(Array1<double>& lo, Array1<double>& up, int n, int& changed);
/// Marks in xtrm the model variables that may be fixed at an end of their range
/// (a model with only bounds, whose objective holds linear terms, products and
/// squares). q is the objective row, r - 1 the model's rows; the two box
/// arguments are not read.
void zaninitpurify_(const Array1<double>& unusedlo, const Array1<double>& unusedup, int q, int n,
                    int norig, int r);

// ---- Probing
// -----------------------------------------------------------------------------------

/// What probing needs of the node in process. The search loop supplies it: probing passes the
/// node's relaxation data, incumbent bookkeeping and node-store state through it to hooks 1, 2
/// and 5, to the point acceptance and to the fathoming of the node. Boxes and points are
/// 1-based over all n variables.
class ZanProbeNode {
 public:
  virtual ~ZanProbeNode() = default;
  /// Hook 2 on [lo, up] as a probe: kind -1 restricts var to [lo, split], +1 to [split, up],
  /// 2 minimises pobj over the relaxation. x is the start in and the probe point out; marg
  /// receives its reduced costs; value is the relaxation value, -infinity when the relaxation
  /// gave no verified finite one; status 0 solved, 1 infeasible, others failed.
  virtual void relax(Array1<double>& lo, Array1<double>& up, Array1<double>& x,
                     Array1<double>& marg, int kind, int var, double split,
                     const Array1<double>& pobj, double& value, int& status) = 0;
  /// Hook 1 on the box: 0 nothing changed, 1 a bound moved, 2 the box is infeasible.
  virtual int tighten(Array1<double>& lo, Array1<double>& up) = 0;
  /// Hook 5 at x with the branching options: fills zanspace.violas.
  virtual void measure(const Array1<double>& lo, const Array1<double>& up,
                       const Array1<double>& x) = 0;
  /// Offers x to the point acceptance; x itself is left as it is.
  virtual void accept(const Array1<double>& x) = 0;
  /// Offers the search loop's stored point to the point acceptance.
  virtual void acceptstored() = 0;
  /// Fathoms the node in process.
  virtual void fathom() = 0;
  /// Ends the search as unbounded.
  virtual void unbounded() = 0;
  /// The node is still open.
  [[nodiscard]] virtual bool alive() const = 0;
  /// The fathoming target of the node (minimisation form, without objadd).
  [[nodiscard]] virtual double target() const = 0;
  /// The incumbent stamp that the unboundedness test reads (nodeopt; -3 before any point).
  [[nodiscard]] virtual int unboundedflag() const = 0;
};

/// Probing on the node box [lo, up] (changed in place) at the node's relaxation point ylevel
/// (clipped into the box where a probe starts): up to pdo variables of largest violation get
/// fixing or objective probes; after every change hook 1 runs again. work is a point of n
/// entries. changed is set to 1 when the box changed or the node ended, won to 1 when an
/// adaptive-mode probe paid off. margtol and bndtol are the marginals-reduction tolerances.
void zanprobe_(ZanProbeNode& node, Array1<double>& lo, Array1<double>& up,
               Array1<double>& ylevel, Array1<double>& work, int n, double margtol,
               double bndtol, int& changed, int& won);
/// Fixing probes of variable j on its left and right end parts; changed is set to 1 when the
/// box moved or the node ended.
void zanprobefix_(ZanProbeNode& node, int j, int left, int right, Array1<double>& lo,
                  Array1<double>& up, Array1<double>& ylevel, Array1<double>& work, int n,
                  double margtol, double bndtol, int& changed);
/// Objective probes of variable j (minimise, then maximise it); same contract.
void zanprobexobj_(ZanProbeNode& node, int j, int left, int right, Array1<double>& lo,
                   Array1<double>& up, Array1<double>& ylevel, Array1<double>& work, int n,
                   double margtol, double bndtol, int& changed);
/// One probe relaxation (kind -1, +1 or 2) from work clipped into the box, with its point
/// acceptance; returns true when it ended the search as unbounded.
bool zanprobesolveupdate_(ZanProbeNode& node, int kind, int j, double split,
                          Array1<double>& lo, Array1<double>& up, Array1<double>& work, int n,
                          double& value, int& status);
/// Clears the call count and the win and fail runs that probing keeps from call to call.
void zanproberesetruns_();
