// The hand-over of the built problem from the front end to the solver core, the variable
// classification it relies on, and the release of the shared state.
//
// The front end passes its arrays as they are: element k (counted from 1) of an array
// argument is p[k - 1] and becomes element k of the shared array.
#pragma once

#include "newsolver/core/zanarray.h"

/// Stores the problem: dimensions, the options that shape the problem data (read by name from
/// the options file named in zanspace.optionsfile), then allocates and fills every array of
/// the shared state. status is -100 on success and 7 when the set-up failed (everything it
/// allocated is released again, and "not enough memory to allocate problem data structures"
/// is on the screen). rowofcons gives each original constraint its own row of the linear
/// relaxation (0 when it has none); the constraint-to-row map is built from it.
void zannlpstoreprob_(
    const int& mmono,         ///< 1: monomial terms
    const int& mbil,          ///< 2: bilinear terms
    const int& mlin,          ///< 3: rows of the linear relaxation
    const int& nstat,         ///< 4: static rows
    const int& nestat,        ///< 5: nonzeros of the static rows
    const int& mcvxstat,      ///< 6: convex static rows
    const int& mbilstat,      ///< 7: bilinear static rows
    const int& minit,         ///< 8: initial rows of all families
    const int& neinit,        ///< 9: initial nonzeros of all families
    const int& mpow,          ///< 10: power terms
    const int& mlog,          ///< 11: logarithm terms
    const int& mmultcut,      ///< 12: multilinear cut rows
    const int& medgecut,      ///< 13: edge cut rows (0)
    const int& mcvxcut,       ///< 14: convex cut rows
    const int& menvcut,       ///< 15: envelope cut rows
    const int& mrltcut,       ///< 16: RLT cut rows (0)
    const int& mmipcut,       ///< 17: MIP cut rows
    const int& nemipcut,      ///< 18: MIP cut nonzeros
    const int& mmultinit,     ///< 19: multilinear initial rows
    const int& nemultinit,    ///< 20: multilinear initial nonzeros
    const int& medgeinit,     ///< 21: edge initial rows (0)
    const int& needgeinit,    ///< 22: edge initial nonzeros (0)
    const int& mcvxinit,      ///< 23: convex initial rows
    const int& necvxinit,     ///< 24: convex initial nonzeros
    const int& mmipinit,      ///< 25: MIP initial rows
    const int& nemipinit,     ///< 26: MIP initial nonzeros
    const int& mbilinit,      ///< 27: bilinear initial rows
    const int& nebilinit,     ///< 28: bilinear initial nonzeros
    const int& mbilcut,       ///< 29: bilinear cut rows
    const int& mref,          ///< 30: maximum rows of the relaxation LP
    const int& n,             ///< 31: variables
    const int& morig,         ///< 32: original constraints
    const int& norig,         ///< 33: original variables
    const int& mb,            ///< 34: rows of the gradient pattern (morig + 1)
    const int& nb,            ///< 35: columns of the gradient pattern (norig)
    const int& neb,           ///< 36: nonzeros of the gradient pattern
    const int& ne,            ///< 37: nonzeros of the constraint Jacobian pattern
    const int& nelin,         ///< 38: nonzeros of the linear relaxation
    const int& neref,         ///< 39: maximum nonzeros of the relaxation LP
    const int& nerefcuts,     ///< 40: cut nonzeros of one round
    const int& mshape1,       ///< 41: first reserved shape: rows (0)
    const int& nshape1,       ///< 42: first reserved shape: columns (0)
    const int& neshape1,      ///< 43: first reserved shape: nonzeros (0)
    const int& mshape2,       ///< 44: second reserved shape: rows (0)
    const int& nshape2,       ///< 45: second reserved shape: columns (0)
    const int& neshape2,      ///< 46: second reserved shape: nonzeros (0)
    const int* imap,          ///< 47: int(n) identity map of the front end
    const double* b,          ///< 48: real(neb) gradient pattern values
    const int* ib,            ///< 49: int(neb) gradient pattern row indices
    const int* jb,            ///< 50: int(nb+1) gradient pattern column starts
    const int& nnobj,         ///< 51: leading variables nonlinear in the objective
    const int& nnjac,         ///< 52: leading variables nonlinear anywhere
    const int& nnconjac,      ///< 53: leading nonlinear constraints
    const int& nenl,          ///< 54: nonzeros of the nonlinear Jacobian block
    const int& nconveq,       ///< 55: CONVEX_EQ rows
    const int* conveq,        ///< 56: int(nconveq) their constraint numbers
    const int& nconvreq,      ///< 57: relaxation-only CONVEX_EQ rows
    const int* convreq,       ///< 58: int(nconvreq) their constraint numbers
    const int* mapn,          ///< 59: int(norig) variable permutation
    const int* mapnto,        ///< 60: int(norig) its inverse
    const int* mapm,          ///< 61: int(morig) constraint permutation
    const int* mapmto,        ///< 62: int(morig) its inverse
    const double* linc,       ///< 63: real(nb) dense linear objective
    const double* feval,      ///< 64: real(mb) constant term of each row program
    const double* az,         ///< 65: real(ne) Jacobian pattern values
    const int* iaz,           ///< 66: int(ne) Jacobian pattern row indices
    const int* jaz,           ///< 67: int(norig+1) Jacobian pattern column starts
    const double* alin,       ///< 68: real(nelin) linear relaxation values
    const int* jalin,         ///< 69: int(nelin) their columns
    const int* ialin,         ///< 70: int(mlin+1) row starts
    const int* monox,         ///< 71: monomial arguments
    const double* monop,      ///< 72: monomial exponents
    const int* monoy,         ///< 73: monomial results
    const double* powp,       ///< 74: power bases
    const int* powx,          ///< 75: power exponent variables
    const int* powy,          ///< 76: power results
    const int* logx,          ///< 77: logarithm arguments
    const int* logy,          ///< 78: logarithm results
    const int* bilx,          ///< 79: bilinear first factors
    const int* bily,          ///< 80: bilinear second factors
    const int* bilw,          ///< 81: bilinear products
    const double* c,          ///< 82: real(n) objective coefficients of the relaxation
    const double* lrlin,      ///< 83: real(mlin-1) lower sides of the relaxation rows
    const double* urlin,      ///< 84: real(mlin-1) upper sides of the relaxation rows
    const double* lr,         ///< 85: real(morig) lower sides of the constraints
    const double* ur,         ///< 86: real(morig) upper sides of the constraints
    const double* priority,   ///< 87: real(n) branching priorities
    const int* nlinvar,       ///< 88: int(n) kind codes
    const int* typeofvar,     ///< 89: int(n) integrality codes
    const int* auxrow,        ///< 90: int(n) relaxation row defining each auxiliary
    const int& numint,        ///< 91: integer variables
    const double& objadd,     ///< 92: objective constant
    const double& starttime,  ///< 93: CPU reading at program start
    const double* xlo,        ///< 94: real(n) variable lower bounds
    const double* xup,        ///< 95: real(n) variable upper bounds
    const int* eqtype,        ///< 96: int(mlin - nstat) row kinds
    const double& amulttime,  ///< 97: multilinear assembly time
    const double& aedgetime,  ///< 98: edge assembly time
    const double& acvxtime,   ///< 99: convex assembly time
    const double& abiltime,   ///< 100: bilinear assembly time
    const double& arlttime,   ///< 101: RLT assembly time
    const double& aenvtime,   ///< 102: envelope assembly time
    const double& amiptime,   ///< 103: MIP assembly time
    int& status,              ///< 104: -100 on success, 7 when the set-up failed
    const int* rowofcons);    ///< 105: int(morig) relaxation row of each constraint, 0 none

/// Capacities of the LP row buffers (maxrows, maxnes) and the rows of all cut rounds
/// (mcutrounds) from the stored dimensions and the option values of the hand-over.
void zannlpmoredimensions_();

/// Feasibility tolerance of the problem's LPs for the absolute gap tolerance epsa: epsa/1000
/// within [1e-9, 1e-6]. The LP bound falls short of the LP's optimum by about the row prices
/// times the violations the LP solver allows, and the prices of the bilinear rows grow as
/// the reciprocal of the factors' bounds.
[[nodiscard]] double zanlpfeastol_(double epsa);

/// Gives the bounds of the original variables 1..norig at or beyond plus or minus the option
/// `infinity` (read by name) the solver's own infinite value, and the auxiliaries that value
/// as both bounds (skipped when status is 7), then runs
/// the solver entry and returns the CPU time it returns. Arrays hold n elements, indexed from
/// element 0; vardual, rayvertex and raydir norig, rowdual morig.
double zannlp_(double* xlo, double* xup, int& n, int& status, double& lbound, double& ubound,
               double* xbest, double* vardual, double* rowdual, int& rayflag,
               double* rayvertex, double* raydir, double& cpu);

/// The solver entry (same arguments as zannlp_); returns the CPU time of the run.
double zantro_(double* xlo, double* xup, int& n, int& status, double& lbound, double& ubound,
               double* xbest, double* vardual, double* rowdual, int& rayflag,
               double* rayvertex, double* raydir, double& cpu);

/// Registers the best point (elements 1..n) and its objective value (minimisation form,
/// without the objective constant) of the solve in progress; two nulls clear it. zantro_
/// registers its own copies for the length of the solve.
void zanrunningincumbent_(const Array1<double>* xbest, const double* ubound);
/// The best point of the solve in progress, for the interrupt and crash paths: when a
/// feasible point is known, copies its first n entries into x (element k at x[k - 1]), sets
/// z to its objective value in the user's sense (constant added, sign of a maximisation
/// undone) and returns 1. Returns 0 and leaves both unchanged when no solve is running, no
/// feasible point has been found (an incumbent bound from the cutoff or a bounding LP is no
/// point), or the infeasibility analysis is searching a relaxed problem.
[[nodiscard]] int zanincumbent_(double* x, int n, double& z);
/// The value alone, under the same rules: z and 1 when a feasible point is known, else 0.
[[nodiscard]] int zanincumbentvalue_(double& z);

// ---- Variable classification (front-end arrays, element k at p[k - 1]) -------------------

/// Kind code of every variable: -19 argument of a term (or in the defining row of a kind-0
/// auxiliary), -29 other integer, 0 other original, 10k + kind for the auxiliary of term k
/// (1 log, 2 power, 3 monomial, 4 bilinear), 10r for an auxiliary defined by row r.
/// The bounds and the row sides are not read.
void zannlinvar_(int* nlinvar,         ///< out: int(n) kind codes
                 const int& n,         ///< variables
                 const int& norig,     ///< original variables
                 const int& numint,    ///< integer variables 1..numint
                 const int& mrel,      ///< rows of the relaxation
                 const int& mmono,     ///< monomial terms
                 const int& mbil,      ///< bilinear terms
                 const int& mpow,      ///< power terms
                 const int& mlog,      ///< logarithm terms
                 const int* monox,     ///< monomial arguments
                 const double* monop,  ///< monomial exponents
                 const int* monoy,     ///< monomial results
                 const double* powp,   ///< power bases
                 const int* powx,      ///< power exponent variables
                 const int* powy,      ///< power results
                 const int* logx,      ///< logarithm arguments
                 const int* logy,      ///< logarithm results
                 const int* bilx,      ///< bilinear first factors
                 const int* bily,      ///< bilinear second factors
                 const int* bilw,      ///< bilinear products
                 const double* arel,   ///< relaxation values
                 const int* iarel,     ///< relaxation row starts (mrel + 1, from 1)
                 const int* jarel,     ///< relaxation columns
                 const double* xlo,    ///< variable lower bounds
                 const double* xup,    ///< variable upper bounds
                 const int* auxrow,    ///< int(n): relaxation row defining variable j
                 const double* lrrel,  ///< lower sides of the relaxation rows
                 const double* urrel); ///< upper sides of the relaxation rows

/// Integrality code of every variable (0 continuous, 1 binary, 2 general integer), extended
/// from the declared integers 1..numint to variables that two-variable equations and the
/// defining relations of the auxiliaries force to be integral. The term counts are not read
/// (the codes of nlinvar name the terms).
void zannlptypeofvar_(int* typeofvar,       ///< out: int(n) integrality codes
                      const int* nlinvar,   ///< int(n) kind codes
                      const int& n,         ///< variables
                      const int& norig,     ///< original variables
                      const int& numint,    ///< integer variables 1..numint
                      const int& mrel,      ///< rows of the relaxation
                      const int& mmono,     ///< monomial terms (not read)
                      const int& mbil,      ///< bilinear terms (not read)
                      const int& mpow,      ///< power terms (not read)
                      const int& mlog,      ///< logarithm terms (not read)
                      const int* monox,     ///< monomial arguments
                      const double* monop,  ///< monomial exponents
                      const int* monoy,     ///< monomial results
                      const double* powp,   ///< power bases
                      const int* powx,      ///< power exponent variables
                      const int* powy,      ///< power results
                      const int* logx,      ///< logarithm arguments
                      const int* logy,      ///< logarithm results
                      const int* bilx,      ///< bilinear first factors
                      const int* bily,      ///< bilinear second factors
                      const int* bilw,      ///< bilinear products
                      const double* arel,   ///< relaxation values
                      const int* iarel,     ///< relaxation row starts (mrel + 1, from 1)
                      const int* jarel,     ///< relaxation columns
                      const double* xlo,    ///< variable lower bounds
                      const double* xup,    ///< variable upper bounds
                      const double* urrel,  ///< upper sides of the relaxation rows
                      const double* lrrel); ///< lower sides of the relaxation rows

/// Bound rule of an integral variable j: 1 when xlo(j) >= -0.99 and xup(j) <= 1.99, else 2.
int zantype1or2_(int j, const double* xlo, const double* xup);

// ---- Release -----------------------------------------------------------------------------

/// Releases the local-NLP work arrays, the cut-item pool, the node store and every array of
/// zanspace; safe on a half-built state and when run twice. Scalars keep their values.
void zannlpfree_();
/// Releases the whole solver state: zanspace, then the LP layer and every relaxation family.
void zanfreemem_();

// ---- Node-store classes and small services of the set-up ---------------------------------

/// Lists the variables whose bounds are stored per node (storeit) in zanspace.indbin
/// (integers with bounds inside (-0.5, 1.5)), inddisc (other integers) and indcont (the rest),
/// each in increasing order, then limits the counts to the first numstore variables.
/// status becomes 7 when a list cannot be allocated.
void zanclassifyvars_(int& status, const Array1<double>& xlo, const Array1<double>& xup,
                      int n, int numint, int numstore, int& nbin, int& ndisc, int& ncont);

/// Length of a stored basis for the stored problem: the LP layer's length when nlpdolin is
/// 1 or 2, else 0.
void zannlpbasis_(int baskp, int& baslen);

/// Rewrites a compressed-row matrix of m rows, n columns and ne nonzeros (values a, row
/// starts ia, column indices ja; element k at p[k - 1]) in place as compressed columns (values
/// a, column starts ia with n + 1 entries, row indices ja, increasing within each column).
/// Work arrays: w1 ne reals, w2 ne integers, w3 n + 1 integers. Traces go to unit dout.
void zanrowtocol_(double* a, int* ia, int* ja, int m, int n, int ne, int debug, int dout,
                  double* w1, int* w2, int* w3);

// ---- Objective integrality (the root preprocessing's test) --------------------------------

/// 1 when the objective is integral at every point whose integer variables are integral: the
/// compiled objective has no nonlinear part (nnobj 0), the constant objadd is integral and
/// every entry of the objective row mlin of alin passes zannlpobjisintactual_ (an empty row
/// gives 1); else 0.
int zannlpobjisint_();
/// 1 when every entry of row `row` of the compressed-row matrix (a, ia, ja) is on an original
/// variable (at most norig) with nonzero typeofvar and has a coefficient within 1e-8 of an
/// integer; else 0.
int zannlpobjisintactual_(const Array1<double>& a, const Array1<int>& ia,
                          const Array1<int>& ja, int row);

// ---- Checks on the stored problem (not called by the solver itself) -----------------------

/// 1 when every variable i = 1..n with nlinvar(i) < -18 has a range of at most tol.
int zannlpnlfixed_(const Array1<double>& xlo, const Array1<double>& xup, int n, double tol);
/// The same test with the given code array in place of nlinvar.
int zannlpnlfixedactual_(const Array1<double>& xlo, const Array1<double>& xup, int n,
                         double tol, const Array1<int>& codes);
