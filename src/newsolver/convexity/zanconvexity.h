// Services of the convexity detection that other subsystems call: the detector that proves the
// problem, or a node's box of it, convex, and the KKT gap test of a local solution, which
// certifies a local optimum of a convex problem as global. Arrays are
// 1-based; "problem order" is the shared state's variable and constraint numbering, "NLP
// order" that of the local-NLP form (see newsolver/local/zannlpform.h).
#pragma once

#include "newsolver/core/zanarray.h"

/// Outcome of the KKT gap test, valued as the local solve driver reads its status.
enum class KktStatus : int {
  kPassed = 0,         ///< stationary, and the Lagrangian bound is within the tolerances of f
  kNotStationary = 3,  ///< the multipliers do not make the Lagrangian's gradient vanish, or
                       ///< the objective or the rows could not be evaluated
  kGapFailed = 4,      ///< stationary, but the gap is too large or the point is not feasible
  kNoWorkSpace = 19,   ///< the work arrays could not be sized
};

/// Outcomes of a convexity request, valued as the callers store them.
enum class ConvexVerdict : int {
  kGaveUp = -1,   ///< an allocation failed or the class test gave up for good
  kUnproven = 0,  ///< convexity not proven for this box
  kLinear = 1,    ///< no nonlinear part left: no terms, or every nonlinear variable fixed
  kQcp = 2,       ///< convex quadratically constrained
  kConvex = 3,    ///< convex (second-order cone or sums of univariate terms)
};

/// The problem class whose test the detector runs at every request.
enum class ConvexClass : int { kNone = 0, kSocp = 1, kSimpleNlp = 2, kQcp = 3, kStdNlp = 4 };

/// Scalars of the detector, kept when its arrays are released.
struct ZanIsConvexScalars {
  int isfirst1 = 1;        ///< 1 until a request has built the copy and chosen the class
  int isconvex1 = 0;       ///< stored verdict: once nonzero it answers every later request
  int socp1 = 0, qcp1 = 0, simplenlp1 = 0;  ///< class membership of the copy
  int numconvex = 0;       ///< class-test results of 2 or 3
  double iscvxtime = 0;    ///< detection time budget in seconds, set at the first request
  int n2 = 0;              ///< variables of the copy before a reformulation adds any
  int firstcheckkkt = 1;   ///< 1 until a KKT test has sized its work arrays
  ConvexClass chosen = ConvexClass::kNone;
  int callern = 0;         ///< variables of the caller (entries of mappv)
  // Sizes of the copy.
  int n = 0, norig = 0, mlin = 0;
  int mlog = 0, mpow = 0, mmono = 0, mbil = 0;
  // Simple NLP lists (counts; the lists are arrays below).
  int classified = 0;      ///< 1 once the simple NLP classification ran
  int naux = 0, numeq = 0, nfix = 0, nvl = 0;
  int mlogr = 0, mpowr = 0, mmonor = 0;
  int tconc = 0, tccv = 0;
  int nslack = 0;          ///< equality rows relaxed through a slack variable
  int socpsigned = 0;      ///< 1 when the SOCP verdict rests on the sign of a cone axis in the box
  // Standard NLP proof.
  int nspl = 0;            ///< monomials that stand for |x|^p after the chain collapse
  int typ1 = 0;            ///< 1 when some monomial's curvature or monotonicity rests on bounds;
                           ///< in the QCP test, 1 when a list row is of type 1
  int tfcn = 0, cfcn = 0, nfcn = 0;  ///< judged entries of listed rows: all, proven, not proven
  int stdroot = 0;         ///< 1 once the standard NLP proof holds entry marks for its box
};

/// The detector's private copy of the problem and the lists of its class tests; released as
/// a whole once a final verdict is stored, on a failure and at the end of the run.
struct ZanIsConvexCopy {
  // Rows: compressed, objective row last (row mlin); sides beyond 1e20 count as absent.
  Array1<int> ialin, jalin, eqtype;
  Array1<double> alin, lr, ur;
  // Variables and terms, numbered as the caller numbers them.
  Array1<int> nlinvar, mappv;
  Array1<int> logx, logy, powx, powy, monox, monoy, bilx, bily, bilw;
  Array1<double> powp, monop;
  Array1<double> lc, uc;   ///< the box of the current request
  Array1<int> elsewhere;   ///< per original variable: 1 when it occurs in a row left out
  // Slack relaxations of equality rows: the variable and the side of its bound that must
  // stay infinite (-1 lower, +1 upper) for the relaxed row to be exact.
  Array1<int> slackvar, slackside;
  // Lists of the class tests.
  Array1<int> auxeq, eqlist;
  Array1<int> mark, markvars, conclist, cccvlist, plist, nlist;
  // Standard NLP proof: per monomial the |x|^p mark; per variable the curvature as a function
  // of the original variables (convtype), the monotonicity of its own term in its argument
  // (monotype), its link (xarg: -1 proven as a whole) and the state of its classification at
  // this request; per row the quadratic-form verdict of its products and squares.
  Array1<int> spl, convtype, monotype, xarg, cstate, rowquad;
  // Per row entry: the mark of an entry of a listed row (1 proven, -1 nonconvex until its
  // variables are fixed, -2 rests on the box) and whether the quadratic block holding it is
  // positive (1) or negative (2) semidefinite. The box the marks were found for: a later box
  // inside it keeps them.
  Array1<int> fcnlist, quadmark;
  Array1<double> reflo, refup;
};

/// Work arrays of the KKT gap test, kept between calls (NLP order).
struct ZanIsConvexKkt {
  Array1<double> xs;       ///< real(n): the point
  Array1<double> marg2;    ///< real(n): the variable marginals
  Array1<double> pi2;      ///< real(m): the row multipliers
  Array1<double> gradf;    ///< real(nnobj): gradient of the objective's nonlinear part
  Array1<double> jacob;    ///< real(neb): Jacobian at the point, objective entries with the
                           ///< nonlinear gradient added
  Array1<double> rows;     ///< real(m + 1): row values at the point (evaluation scratch)
};

/// State of the convex QCP test: the list rows with their classification, what must be fixed
/// before a nonconvex row can become convex, and the expansion scratch; released with the copy.
struct ZanIsConvexQcp {
  int nmono0 = 0;        ///< squares of the copy at the first request (before any expansion)
  int mbilr = 0;         ///< bilinear terms neither removed nor fixed for good
  int conv = 0, noncv = 0, tncv = 0, tnbil = 0, typ2 = 0;  ///< typ1 is the scalars' one
  int maxcoeff = 0, maxvar = 0, maxelem = 0;
  double time1 = 0, time2 = 0;  ///< CPU seconds of the expansion and of the eigenvalue phase
  Array1<int> markconveq;  ///< per list row: 0 open, 1 convex, -1 type 1, -2 type 2
  Array1<int> ncvlist;     ///< norig entries per list row: variables to fix first
  Array1<int> tncvlist;    ///< union of the ncvlist rows
  Array1<int> billist;     ///< mbil entries per list row: spoiling products
  Array1<int> tblist;      ///< union of the billist rows
  Array1<int> tmplist, markcons, inddsa;
  Array1<int> markmono, markbil;  ///< per term: expansion marks (the special marks: spl)
  Array1<double> cfdsa;
  Array1<int> conesign;    ///< per list row: 1 when the row is convex as a cone whose axis
                           ///< keeps its sign over the root box
};

/// Quadratic blocks of the rows and their eigenvalue work arrays (see zanisconvexpsd.h).
struct ZanIsConvexBlocks {
  int nquad = 0, ttn = 0, ttg = 0, numgood = 0;
  Array1<int> jqd, iqd, hqd;           ///< stored blocks: variables, row positions, places
  Array1<int> jqdb, iqdb, hqdb;        ///< one row's terms at a node
  Array1<int> graph;                   ///< term t: its variables at 2t-1 and 2t
  Array1<int> compn, compt;            ///< per component: variables and terms
  Array1<int> qdnsize, qdtsize, negqd; ///< per stored block
  Array1<int> goodlist;                ///< norig entries per good fixing set
  Array1<int> stmp, indlq, iwork, isuppz;
  Array1<double> ap, dtri, etri, tau, eval, work;
};

struct ZanNlpIsConvex : ZanIsConvexScalars, ZanIsConvexCopy, ZanIsConvexKkt, ZanIsConvexQcp,
                        ZanIsConvexBlocks {};

/// The detector's state (one per process).
extern ZanNlpIsConvex zannlpisconvexstruct;

/// Convexity of the problem restricted to the box [lower, upper] (n variables, the caller's
/// numbering): the linear form alin/ialin/jalin with m rows (the objective row last) and row
/// sides lr/ur, the term tables, the kind codes nlinvar, the node level (0 at the root), H the
/// row count without the static relaxation rows and the row kinds eqtype. contol is not used.
/// Returns a ConvexVerdict value.
[[nodiscard]] int zannlpisconvex_(
    const Array1<double>& alin, const Array1<int>& ialin, const Array1<int>& jalin, int m,
    const Array1<double>& lr, const Array1<double>& ur, const Array1<double>& lower,
    const Array1<double>& upper, int n, int norig, int mmono, int mbil, int mpow, int mlog,
    const Array1<int>& monox, const Array1<double>& monop, const Array1<int>& monoy,
    const Array1<double>& powp, const Array1<int>& powx, const Array1<int>& powy,
    const Array1<int>& logx, const Array1<int>& logy, const Array1<int>& bilx,
    const Array1<int>& bily, const Array1<int>& bilw, const Array1<int>& nlinvar,
    double contol, int level, int H, const Array1<int>& eqtype);

/// The request of the root preprocessing, the node relaxation and the search reset: the
/// shared problem of zanspace over the box [lower, upper] of its n variables.
[[nodiscard]] int zannlpisconvexbox_(const Array1<double>& lower, const Array1<double>& upper,
                                     int n, int level);

/// A new detection run: the scalars return to their initial state; the copy is kept.
void zaniscvxreset_();

/// Time budget of the detection in seconds for a problem of H rows and n variables.
[[nodiscard]] double zannlpisconvexmaxtime_(double maxtime, int H, int n);

/// Releases everything the detector and the KKT test hold; safe to call twice.
void zannlpisconvexfree_();

/// Releases the copy and the class lists; the scalars and the KKT arrays stay.
void zannlpisconvexdetectionfree_();

/// flag 1 unless the result of a monomial term of the copy is the argument of a logarithm.
void zannlpisconvexisstdnlp_(int& flag);

/// KKT gap test of a local solution x (problem order, n variables) in the box [xlo, xup], with
/// the bound marginals marg and the row multipliers pi (one per original constraint); a
/// positive marginal or multiplier belongs to a lower bound or side. bound is -infinity unless
/// the multipliers are stationary, then the Lagrangian value at x (a lower bound on a convex
/// problem). status is a KktStatus value: 0 only when feasible is nonzero and f(x) - bound is
/// at most max(epsa, 5e-5 max(1, |bound|)) or, with |bound| > 1e-10, at most epsr |bound|.
/// nref, contol, debug and dout are not used.
void zannlpisconvexkkt_(const Array1<double>& xlo, const Array1<double>& xup,
                        const Array1<double>& x, const Array1<double>& marg,
                        const Array1<double>& pi, int n, int nref, double epsa, double epsr,
                        double contol, int debug, int dout, double& bound, double infinity,
                        int feasible, int& status);

/// Stationarity: true when, column by column in NLP order, the objective gradient at x equals
/// the marginal plus the multiplier-weighted row gradients within 2e-4 per term on average.
/// Needs the work arrays sized for n variables and m constraints.
[[nodiscard]] bool zannlpisconvexlag_(const Array1<double>& x, const Array1<double>& marg,
                                      const Array1<double>& pi, int n, int m);

/// Lagrangian bound and gap test: bound = f(x) minus the multiplier-weighted distances of x to
/// the bounds and row sides that the signs select (multipliers below 1e-6 and bounds or sides
/// beyond 1e20 left out). True when feasible is nonzero and the gap is within the tolerances.
[[nodiscard]] bool zannlpisconvexgap_(const Array1<double>& xlo, const Array1<double>& xup,
                                      const Array1<double>& x, const Array1<double>& marg,
                                      const Array1<double>& pi, int n, int m, double epsa,
                                      double epsr, int feasible, double& bound);

/// Sizes the work arrays for n variables, m constraints, nnz Jacobian nonzeros and ngrad
/// objective gradient values; ok 1 on success, 0 when an array could not be grown. spare is
/// not used.
void zannlpisconvexallocatekkt_(int n, int m, int nnz, int ngrad, int spare, int& ok);

/// Releases the KKT work arrays and re-arms their sizing; safe when nothing is allocated.
void zannlpisconvexkktfree_();

/// Complementary slackness of (x, marg, pi) with the box [xlo, xup] and the row sides
/// [lr, ur] of the m original constraints: every marginal of at least 1e-8 in magnitude on a
/// variable of range above 1e-8 has x at the bound its sign selects (within tol max(1, |bound|),
/// or beyond 1e20 for an infinite bound); every multiplier of at least 1e-8 on a row with an
/// infinite side has the row at the side its sign selects. ok 1 when all hold, else 0.
void zannlpisconvexcomp_(const Array1<double>& x, const Array1<double>& xlo,
                         const Array1<double>& xup, int n, const Array1<double>& marg,
                         const Array1<double>& pi, const Array1<double>& lr,
                         const Array1<double>& ur, int m, double tol, int& ok);
