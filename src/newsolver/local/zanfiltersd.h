// The filter-SQP wrapper's module state, its evaluation callbacks and its workspace sizing.
//
// zanfiltersd_ (declared in zannlpform.h) rebuilds the driver's column-wise NLP in the
// solver's form: n variables, m general constraints (the rows other than the objective row
// iobj, in order), gradients in the sparse layout (vector 0 the objective: positions 1..nnobj
// for the nonlinear objective variables, then the linear objective entries of later
// variables; vectors 1..m the constraint rows, entries column by column). The callbacks
// evaluate the nonlinear parts through the local-NLP evaluations and add the linear parts
// kept here.
#pragma once

#include "filtersd/shared.h"
#include "newsolver/core/zanarray.h"

/// Module state of the wrapper, shared with its callbacks; arrays grow and stay for the run.
struct ZanFiltersdRecord {
  int thisnprob = 0;        ///< problem marker of the current solve; evaluations need 1000
  int thisnnobj = 0;        ///< nonlinear objective variables
  int thisnejac = 0;        ///< entries of the nonlinear Jacobian block
  int nelinobj = 0;         ///< linear objective entries (in zannlpsstruct.cobj, xind)
  int nelin = 0;            ///< linear constraint entries
  Array1<double> ws;        ///< the solver's real workspace
  Array1<int> lws;          ///< the solver's integer workspace, positions from 0
  Array1<double> v;         ///< the solver's curvature estimates (maxg)
  Array1<char> cstype;      ///< constraint kinds (m)
  Array1<int> starts;       ///< (m + 1): constraint i's linear entries are starts(i)..starts(i+1)-1
  Array1<int> rowpos;       ///< (m): insertion cursor while filling alinpart
  Array1<double> alinpart;  ///< (nelin): values of the linear constraint entries
  Array1<int> cols;         ///< (nelin): variable of each linear constraint entry
  Array1<int> dgmap;        ///< (nejac): position in the value array of each block entry
};
extern ZanFiltersdRecord zanfiltersdstruct;

/// The local-NLP evaluations behind the callbacks (the objective's nonlinear part with its
/// gradient; the nonlinear rows with their block of the Jacobian). They default to
/// zannlpuser6funobj_ and zannlpuser6funcon_; tests put model functions of their own here.
struct ZanFiltersdModel {
  void (*funobj)(int& mode, int& status, const int* nvar, const double* x, double& f, double* g,
                 const double& cap);
  void (*funcon)(int& mode, int& status, const double* x, double* r, double* jac,
                 const double& cap);
};
extern ZanFiltersdModel zanfiltersdmodel;

/// Value callback of the solver: f and c(1..m) at x(1..n). code 0, or 20 (NaN in x on entry),
/// 21 (failed evaluation), 22 (NaN in x after it), 23 (objective NaN, returned as 0), 24 (error
/// count above its cap), 25 (no local time left).
void functions_(int n, int m, filtersd::RV x, double& f, filtersd::RV c, filtersd::RV ws,
                filtersd::IV lws, int& code);
/// Gradient callback: the derivatives of the last functions_ call into the value array g of
/// the sparse layout. code 0, 26 (error count above its cap) or 27 (no local time left).
void gradients_(int n, int m, filtersd::RV x, filtersd::RV g, filtersd::RV ws, filtersd::IV lws,
                int& code);

/// Workspace length (in words, for both workspaces) of a problem with these counts.
void zannlpfiltersddim_(const int& m, const int& n, const int& ne, const int& nnobj,
                        const int& nnjac, const int& nncon, const int& nejac, const int& maxu,
                        const int& maxiu, const int& maxla, int& lenws, int& lenlws);
/// The same estimate without the cap on the nonlinear size and without the lower bound from
/// maxla. Not used by the solve.
void zanficore_(const int& m, const int& n, const int& ne, const int& nnobj, const int& nnjac,
                const int& nncon, const int& nejac, const int& maxu, const int& maxiu,
                const int& maxla, int& length);

/// Releases the wrapper's arrays and its once-per-run settings (the next call is a first
/// call again); safe when nothing is allocated and when run twice.
void zanfiltersdfree_();

// ---- Steps of the wrapper's set-up (shared by its files) -------------------------------------

namespace zanfiltersdsetup {

/// Number of the solver's constraint for row r (rows other than iobj, in order).
[[nodiscard]] inline int constraintof(int r, int iobj) { return iobj == 0 || r < iobj ? r : r - 1; }

/// Entries with row != iobj and (row > nncon or column > nnjac): the linear constraint entries.
[[nodiscard]] int countlinear(int n, const Array1<int>& ia, const Array1<int>& ja, int iobj,
                              int nncon, int nnjac);
/// Lists the linear objective entries (columns whose last entry lies in row iobj) into
/// zannlpsstruct.xind and cobj, which must hold n entries; J := nnobj + the listed entries of
/// columns beyond nnobj. Returns the number listed (0 when iobj is 0).
[[nodiscard]] int listlinobj(int n, const Array1<double>& a, const Array1<int>& ia,
                             const Array1<int>& ja, int iobj, int nnobj, int& J);
/// Packs the gradient layout into ws (store A, copied to store B) and lws (la from position
/// 0), and the nonlinear block's positions into dgmap. starts and rowpos serve as scratch.
void packgradients(int m, int n, const Array1<double>& a, const Array1<int>& ia,
                   const Array1<int>& ja, int iobj, int nnobj, int nncon, int nnjac, int J,
                   int maxa);
/// The linear constraint entries into starts, rowpos, alinpart and cols.
void packlinear(int m, int n, const Array1<double>& a, const Array1<int>& ia,
                const Array1<int>& ja, int iobj, int nncon, int nnjac);
/// bl, bu of the exchange record: variables, then the rows other than iobj, within +-1e20;
/// xs := x, then zeros.
void setbounds(int mrows, int n, const Array1<double>& xl, const Array1<double>& xu,
               const Array1<double>& rl, const Array1<double>& ru, int iobj,
               const Array1<double>& x);

}  // namespace zanfiltersdsetup
