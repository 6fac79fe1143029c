// Reports of the solver core that need the model's names: why a variable or an intermediate
// expression has no bound, the detail of an intermediate expression in the model's own
// variables, and the rows and variables of an infeasible set. They write to the summary unit
// (61) and the results unit (71) between an open and a close call. Columns 1..n are the
// original variables, columns above n the auxiliaries of the rewriting (intermediate
// expressions); term tables and the linear form are 1-based, as in the solver's shared state.
#pragma once

#include "newsolver/core/zanarray.h"

struct zansparse;

/// Opens the summary file (isumfname) for appending. When the solver core's summary unit is
/// connected already, the reports write through that connection and the close leaves it.
void zannlpopensummary_();
/// Closes what the open opened; nothing when the stream is not open.
void zannlpclosesummary_();
/// The same for the results file (iresfname).
void zannlpopenresults_();
void zannlpcloseresults_();

/// One missing-bound line on the summary stream: variable v, through relation kind 0 (none),
/// 1 logarithm, 2 power, 3 monomial or 4 bilinear term t. Nothing when the stream is closed; a
/// kind outside 0..4 ends the line without a newline.
void zannlpprintrelation_(const int& kind, const int& v, const int& t, const int& n,
                          const int& mlog,
                          const Array1<int>& logx,
                          const Array1<int>& logy,
                          const int& mpow,
                          const Array1<int>& powx,
                          const Array1<int>& powy,
                          const Array1<double>& powp,
                          const int& mmono,
                          const Array1<int>& monox,
                          const Array1<int>& monoy,
                          const Array1<double>& monop,
                          const int& mbil,
                          const Array1<int>& bilx,
                          const Array1<int>& bily,
                          const Array1<int>& bilw);

/// The intermediate expression v (v > n) expanded into original variables and constants,
/// after " Detail of the intermediate expression:"; destination 1 the summary stream, 0 the
/// screen. nlinvar(v) = 10*t + kind names v's defining relation (kind 0: row t of the linear
/// form). Nothing for an original variable or a closed summary stream.
void zannlprecprintrelation_(const int& v, const int& n,
                             const Array1<int>& nlinvar,
                             const int& mlog,
                             const Array1<int>& logx,
                             const Array1<int>& logy,
                             const int& mpow,
                             const Array1<int>& powx,
                             const Array1<int>& powy,
                             const Array1<double>& powp,
                             const int& mmono,
                             const Array1<int>& monox,
                             const Array1<int>& monoy,
                             const Array1<double>& monop,
                             const int& mbil,
                             const Array1<int>& bilx,
                             const Array1<int>& bily,
                             const Array1<int>& bilw,
                             const Array1<double>& alin,
                             const Array1<int>& ialin,
                             const Array1<int>& jalin,
                             const Array1<double>& lrlin,
                             const Array1<double>& urlin,
                             const int& destination);

/// The infeasible set: one line "  name   Lower|Upper|Both" per row (original rows, 1-based)
/// and then per column; side kind 0 lower, 1 upper, any other both. Destination 1 the results
/// stream, 0 the screen; nothing when the results stream is closed.
void zannlpreciis_(const Array1<int>& rows,
                   const Array1<int>& rowsides,
                   const Array1<int>& cols,
                   const Array1<int>& colsides,
                   const int& nrows,
                   const int& ncols,
                   const int& destination);

/// For an infeasible intermediate expression its expansion, for an original variable the
/// line naming it, on the screen; the term tables are those of the solver's shared state.
void zannlpreciisvar_(const int& v);
/// The expression detail of v on the screen, from the solver's shared state.
void zannlpprintexpression_(const int& v);
/// Debugging dump of a row-major sparse structure on the screen, rows by their names (the
/// row objrow as "Obj"), entries as "position:Vcolumn (name)".
void zanprintsparsestructnamed(const zansparse& matrix, int objrow);
