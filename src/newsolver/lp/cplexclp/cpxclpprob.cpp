// Problems: creation, copies, loading and changing the rows, columns, objective and column
// types, counts, and the LP file.
#include <coin/CoinPackedMatrix.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <type_traits>

#include "newsolver/lp/cplexclp/cpxclp.h"

namespace cpxclp {

namespace {
// Built on first use. CPXcreateprob and CPXcloneprob insert here, CPXfreeprob erases, and
// zancpxclp_release deletes whatever is left. New code that creates or deletes a problem must keep
// the set in step, or release would miss a problem or delete one twice.
std::set<zancpxlp*>& liveproblems() {  ///< problems created and not yet freed
  static std::set<zancpxlp*> s;
  return s;
}

// Output is turned down at three places: the interface's print hint, its message handler and the
// Clp model beneath it. Callers run this on each new solver object, and on a clone only after the
// solver has been assigned.
void silence(OsiClpSolverInterface& si) {
  si.setHintParam(OsiDoReducePrint, true, OsiHintTry);
  si.messageHandler()->setLogLevel(0);
  si.getModelPtr()->setLogLevel(0);
}

// Sets the solver's bounds of row i from its sense form.
void applyrow(zancpxlp& lp, int i) {
  const auto r = static_cast<std::size_t>(i);
  double lo = 0, up = 0;
  // The result is not tested because a sense letter passes validsenses before it is stored. The
  // stored sense, rhs and range are the source and the solver's bounds are derived from them, so a
  // caller stores the new value first and then calls this.
  rowbounds(lp.sense[r], lp.rhs[r], lp.range[r], lo, up);
  lp.si.setRowBounds(i, lo, up);
}

// Tries each letter on rowbounds with dummy numbers, so the accepted letters are exactly those of
// its switch and a new sense needs adding there alone. With n = 0 the array is not read and may be
// null.
bool validsenses(int n, const char* sense) {
  for (int i = 0; i < n; ++i) {
    double lo = 0, up = 0;
    if (!rowbounds(sense[i], 0, 0, lo, up)) return false;
  }
  return true;
}

// An empty list may come with a null pointer; a negative count fails. Duplicates pass, so in the
// change functions, which apply entries in order, the last value given for an index wins.
bool indicesok(int cnt, const int* idx, int limit) {
  if (cnt < 0 || (cnt > 0 && idx == nullptr)) return false;
  for (int k = 0; k < cnt; ++k)
    if (idx[k] < 0 || idx[k] >= limit) return false;
  return true;
}

}  // namespace

// Turns a row's sense form into the two bounds the solver works with. For an unknown letter it
// returns false and leaves lo and up untouched.
bool rowbounds(char sense, double rhs, double range, double& lo, double& up) {
  const double inf = COIN_DBL_MAX;
  // A right-hand side at or beyond kInfBound in magnitude becomes the solver's own infinity, so
  // 'L' with such a positive rhs gives a free row.
  const double r = rhs >= kInfBound ? inf : rhs <= -kInfBound ? -inf : rhs;
  switch (sense) {
    case 'L': lo = -inf, up = r; return true;
    case 'G': lo = r, up = inf; return true;
    case 'E': lo = up = r; return true;
    case 'R':
      // The row reads rhs <= a x <= rhs + range (rhs + range <= a x <= rhs for a negative
      // range).
      if (std::fabs(range) >= kInfBound) {
        // An infinite range opens one side fully. Adding it to r instead would give a large finite
        // number that the solver does not take for infinity.
        lo = range > 0 ? r : -inf;
        up = range > 0 ? inf : r;
      } else {
        // With rhs 10, a range of 4 gives [10, 14] and a range of -4 gives [6, 10]. A range of 0
        // gives [10, 10], so an 'R' row without a range value acts as an equation.
        lo = range >= 0 ? r : r + range;
        up = range >= 0 ? r + range : r;
      }
      return true;
    default: return false;
  }
}

// Column bounds at or beyond kInfBound in magnitude become the solver's infinity; smaller ones
// pass unchanged. Each function here that takes column bounds sends them through this.
double colbound(double v) {
  if (v >= kInfBound) return COIN_DBL_MAX;
  if (v <= -kInfBound) return -COIN_DBL_MAX;
  return v;
}

// Drops the stored result, which no longer describes a problem that has changed. The changing
// functions call it as their last step, so a call refused with an error keeps the earlier result.
// The warm flag is left alone; CPXcopylp resets that itself.
void forget(zancpxlp& lp) {
  lp.res = Result{};
}

}  // namespace cpxclp

using namespace cpxclp;
using zancplex::CEnv;
using zancplex::CLp;

extern "C" {

/// Number of problems created and not yet freed (test control).
int zancpxclp_problems() { return static_cast<int>(liveproblems().size()); }

/// Frees every problem and environment still open, as a failed CPXfreeprob or CPXcloseCPLEX
/// leaves them (test control); returns how many it freed.
int zancpxclp_release() {
  // The count is taken before the set is emptied. Pointers that callers still hold are dangling
  // after this call.
  int n = static_cast<int>(liveproblems().size());
  for (zancpxlp* lp : liveproblems()) delete lp;
  liveproblems().clear();
  return n + releaseenvironments();
}

// The first failing test in the chain sets the code and lp stays null, so a non-null lp goes with
// kOk. A null status is allowed; the caller then learns of a failure from the null return alone.
zancpxlp* CPXcreateprob(const zancpxenv* env, int* status, const char* name) {
  logline(std::string("CPXcreateprob ") + (name != nullptr ? name : ""));
  int rc = kOk;
  zancpxlp* lp = nullptr;
  if (env == nullptr) rc = kErrNoEnvironment;
  else if (scriptedfailure("CPXcreateprob")) rc = kErrScripted;
  else if ((lp = new (std::nothrow) zancpxlp) == nullptr) rc = kErrNoMemory;
  if (lp != nullptr) {
    silence(lp->si);
    liveproblems().insert(lp);
  }
  if (status != nullptr) *status = rc;
  return lp;
}

// On success the caller's pointer is cleared, so a second call with it returns kErrNoProblem.
// After a scripted failure the problem stays allocated, registered and reachable through the
// caller's pointer.
int CPXfreeprob(const zancpxenv* env, zancpxlp** lp) {
  logline("CPXfreeprob");
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr || *lp == nullptr) return kErrNoProblem;
  if (scriptedfailure("CPXfreeprob")) return kErrScripted;
  liveproblems().erase(*lp);
  delete *lp;
  *lp = nullptr;
  return kOk;
}

// The clone is an independent problem that must be freed on its own. The source's stored result is
// not carried over, while its row form, column types and warm flag are.
zancpxlp* CPXcloneprob(const zancpxenv* env, const zancpxlp* lp, int* status) {
  logline("CPXcloneprob");
  int rc = kOk;
  zancpxlp* copy = nullptr;
  if (env == nullptr) rc = kErrNoEnvironment;
  else if (lp == nullptr) rc = kErrNoProblem;
  else if ((copy = new (std::nothrow) zancpxlp) == nullptr) rc = kErrNoMemory;
  if (copy != nullptr) {
    copy->si = lp->si;
    silence(copy->si);
    copy->sense = lp->sense;
    copy->rhs = lp->rhs;
    copy->range = lp->range;
    copy->ctype = lp->ctype;
    copy->mip = lp->mip;
    copy->warm = lp->warm;
    liveproblems().insert(copy);
  }
  if (status != nullptr) *status = rc;
  return copy;
}

/// Replaces the problem: columns in compressed form with explicit counts, rows in sense form.
int CPXcopylp(const zancpxenv* env, zancpxlp* lp, int numcols, int numrows, int objsense,
              const double* obj, const double* rhs, const char* sense, const int* matbeg,
              const int* matcnt, const int* matind, const double* matval, const double* lb,
              const double* ub, const double* rngval) {
  // Every check comes before the first write to lp, so a refused call leaves the old problem
  // whole. Keep new checks above the assignment of the sense vector.
  logline("CPXcopylp " + std::to_string(numcols) + " " + std::to_string(numrows));
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (numcols < 0 || numrows < 0 || (objsense != 1 && objsense != -1)) return kErrBadArgument;
  if (numrows > 0 && (rhs == nullptr || sense == nullptr)) return kErrNullPointer;
  if (numcols > 0 && (matbeg == nullptr || matcnt == nullptr)) return kErrNullPointer;
  if (!validsenses(numrows, sense)) return kErrBadArgument;
  const auto n = static_cast<std::size_t>(numcols), m = static_cast<std::size_t>(numrows);
  std::vector<CoinBigIndex> start(n + 1, 0);
  std::vector<int> length(n, 0);
  CoinBigIndex nnz = 0;
  // Columns may lie in any order with gaps between them, so nnz is the furthest column end and not
  // the sum of the counts: matbeg {0, 5} with matcnt {2, 3} gives 8, though the columns hold 5
  // entries.
  for (std::size_t j = 0; j < n; ++j) {
    if (matbeg[j] < 0 || matcnt[j] < 0) return kErrBadArgument;
    start[j] = matbeg[j];
    length[j] = matcnt[j];
    nnz = std::max<CoinBigIndex>(nnz, matbeg[j] + matcnt[j]);
  }
  // A null matind skips this loop; the test after it refuses the null pointer if there are entries
  // to read.
  for (std::size_t j = 0; j < n && matind != nullptr; ++j)
    for (int p = matbeg[j]; p < matbeg[j] + matcnt[j]; ++p)
      if (matind[p] < 0 || matind[p] >= numrows) return kErrIndexRange;
  start[n] = nnz;
  if (nnz > 0 && (matind == nullptr || matval == nullptr)) return kErrNullPointer;
  // Copies with at least one entry, so that an empty matrix passes no null pointer on.
  const auto count = static_cast<std::size_t>(nnz);
  std::vector<double> values(count + 1, 0.0);
  std::vector<int> index(count + 1, 0);
  if (count > 0) {
    std::copy(matval, matval + count, values.begin());
    std::copy(matind, matind + count, index.begin());
  }
  // The leading true means column order, so the rows are the minor dimension and come first. The
  // explicit lengths keep entries in the gaps between columns out of the matrix.
  const CoinPackedMatrix matrix(true, numrows, numcols, nnz, values.data(), index.data(),
                                start.data(), length.data());
  // These defaults stand where the caller passes no array: cost 0 and bounds [0, infinity].
  std::vector<double> c(n, 0.0), lo(n, 0.0), up(n, COIN_DBL_MAX), rlo(m), rup(m);
  for (std::size_t j = 0; j < n; ++j) {
    if (obj != nullptr) c[j] = obj[j];
    if (lb != nullptr) lo[j] = colbound(lb[j]);
    if (ub != nullptr) up[j] = colbound(ub[j]);
  }
  // The rhs and range are kept as given, not clipped to the solver's infinity; rowbounds does that
  // each time the bounds are derived.
  lp->sense.assign(sense, sense + m);
  lp->rhs.assign(rhs, rhs + m);
  lp->range.assign(m, 0.0);
  if (rngval != nullptr) lp->range.assign(rngval, rngval + m);
  for (std::size_t i = 0; i < m; ++i) rowbounds(lp->sense[i], lp->rhs[i], lp->range[i], rlo[i], rup[i]);
  lp->si.loadProblem(matrix, lo.data(), up.data(), c.data(), rlo.data(), rup.data());
  lp->si.setObjSense(objsense);
  // The types and the warm flag belonged to the replaced columns and rows, so the new problem
  // starts as a continuous LP.
  lp->ctype.clear();
  lp->mip = false;
  lp->warm = false;
  forget(*lp);
  return kOk;
}

/// Appends rows in compressed row form (rmatbeg holds rcnt starts); new columns are not taken.
int CPXaddrows(const zancpxenv* env, zancpxlp* lp, int ccnt, int rcnt, int nzcnt,
               const double* rhs, const char* sense, const int* rmatbeg, const int* rmatind,
               const double* rmatval, char**, char**) {
  logline("CPXaddrows " + std::to_string(rcnt) + " " + std::to_string(nzcnt));
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (ccnt != 0) return kErrNotAvailable;
  if (rcnt < 0 || nzcnt < 0) return kErrBadArgument;
  // Adding no rows succeeds before the pointers are looked at, and keeps the stored result because
  // nothing has changed.
  if (rcnt == 0) return kOk;
  if (rhs == nullptr || sense == nullptr || rmatbeg == nullptr) return kErrNullPointer;
  if (!validsenses(rcnt, sense) || !indicesok(nzcnt, rmatind, lp->si.getNumCols()) ||
      (nzcnt > 0 && rmatval == nullptr))
    return kErrBadArgument;
  // Copies with at least one entry, so that rows without entries pass no null pointer on.
  const auto count = static_cast<std::size_t>(nzcnt);
  std::vector<double> values(count + 1, 0.0);
  std::vector<int> index(count + 1, 0);
  if (count > 0) {
    std::copy(rmatval, rmatval + count, values.begin());
    std::copy(rmatind, rmatind + count, index.begin());
  }
  std::vector<CoinBigIndex> start(static_cast<std::size_t>(rcnt) + 1);
  for (int i = 0; i < rcnt; ++i) start[static_cast<std::size_t>(i)] = rmatbeg[i];
  // The caller gives no end for the last row, so nzcnt closes it: rmatbeg {0, 2} with nzcnt 5
  // becomes {0, 2, 5}, rows of 2 and 3 entries.
  start[static_cast<std::size_t>(rcnt)] = nzcnt;
  // Starts that do not decrease and end at nzcnt all lie within the copied arrays. This must come
  // before the loop below, which already extends lp's row vectors.
  for (std::size_t r = 0; r < static_cast<std::size_t>(rcnt); ++r)
    if (start[r] < 0 || start[r] > start[r + 1]) return kErrBadArgument;
  std::vector<double> lo(static_cast<std::size_t>(rcnt)), up(lo.size());
  for (int i = 0; i < rcnt; ++i) {
    const auto r = static_cast<std::size_t>(i);
    // New rows have range 0, so an 'R' row is held at its rhs until CPXchgrngval gives it a range.
    // The three vectors grow in the order the solver appends the rows, which keeps entry i
    // describing row i.
    rowbounds(sense[i], rhs[i], 0.0, lo[r], up[r]);
    lp->sense.push_back(sense[i]);
    lp->rhs.push_back(rhs[i]);
    lp->range.push_back(0.0);
  }
  lp->si.addRows(rcnt, start.data(), index.data(), values.data(), lo.data(), up.data());
  forget(*lp);
  return kOk;
}

/// Deletes rows begin..end (inclusive).
int CPXdelrows(const zancpxenv* env, zancpxlp* lp, int begin, int end) {
  logline("CPXdelrows " + std::to_string(begin) + " " + std::to_string(end));
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  // An empty span (begin > end) is an error here, not a call that does nothing.
  if (begin < 0 || end >= lp->si.getNumRows() || begin > end) return kErrIndexRange;
  std::vector<int> rows;
  for (int i = begin; i <= end; ++i) rows.push_back(i);
  lp->si.deleteRows(static_cast<int>(rows.size()), rows.data());
  // The inclusive span becomes half-open for erase: rows 2..4 give a = 2 and b = 5, and the former
  // row 5 becomes row 2 in the solver and in all three vectors.
  const auto a = static_cast<std::ptrdiff_t>(begin), b = static_cast<std::ptrdiff_t>(end) + 1;
  lp->sense.erase(lp->sense.begin() + a, lp->sense.begin() + b);
  lp->rhs.erase(lp->rhs.begin() + a, lp->rhs.begin() + b);
  lp->range.erase(lp->range.begin() + a, lp->range.begin() + b);
  forget(*lp);
  return kOk;
}

/// New columns without matrix entries: objective 0, bounds [0, infinity] when not given.
int CPXnewcols(const zancpxenv* env, zancpxlp* lp, int ccnt, const double* obj,
               const double* lb, const double* ub, const char* xctype, char**) {
  logline("CPXnewcols " + std::to_string(ccnt));
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (ccnt < 0 || xctype != nullptr) return kErrBadArgument;
  for (int j = 0; j < ccnt; ++j) {
    const double lo = lb != nullptr ? colbound(lb[j]) : 0.0;
    const double up = ub != nullptr ? colbound(ub[j]) : COIN_DBL_MAX;
    lp->si.addCol(0, nullptr, nullptr, lo, up, obj != nullptr ? obj[j] : 0.0);
    // While the problem is a MIP, ctype holds one letter per column, so new columns join as
    // continuous. In an LP it stays empty.
    if (lp->mip) lp->ctype.push_back('C');
  }
  forget(*lp);
  return kOk;
}

int CPXchgobj(const zancpxenv* env, zancpxlp* lp, int cnt, const int* indices,
              const double* values) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (!indicesok(cnt, indices, lp->si.getNumCols()) || (cnt > 0 && values == nullptr))
    return kErrBadArgument;
  for (int k = 0; k < cnt; ++k) lp->si.setObjCoeff(indices[k], values[k]);
  forget(*lp);
  return kOk;
}

// The new rhs is combined with the row's stored sense and range, so an 'R' row with range 4 moves
// from [10, 14] to [20, 24] when its rhs goes from 10 to 20.
int CPXchgrhs(const zancpxenv* env, zancpxlp* lp, int cnt, const int* indices,
              const double* values) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (!indicesok(cnt, indices, lp->si.getNumRows()) || (cnt > 0 && values == nullptr))
    return kErrBadArgument;
  for (int k = 0; k < cnt; ++k) {
    lp->rhs[static_cast<std::size_t>(indices[k])] = values[k];
    applyrow(*lp, indices[k]);
  }
  forget(*lp);
  return kOk;
}

// A range affects the bounds of 'R' rows alone. On any other row it is stored without effect until
// CPXchgsense turns the row into 'R'.
int CPXchgrngval(const zancpxenv* env, zancpxlp* lp, int cnt, const int* indices,
                 const double* values) {
  logline("CPXchgrngval " + std::to_string(cnt));
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (!indicesok(cnt, indices, lp->si.getNumRows()) || (cnt > 0 && values == nullptr))
    return kErrBadArgument;
  for (int k = 0; k < cnt; ++k) {
    lp->range[static_cast<std::size_t>(indices[k])] = values[k];
    applyrow(*lp, indices[k]);
  }
  forget(*lp);
  return kOk;
}

int CPXchgsense(const zancpxenv* env, zancpxlp* lp, int cnt, const int* indices,
                const char* sense) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  // The null test must stand before validsenses, which reads cnt letters.
  if (!indicesok(cnt, indices, lp->si.getNumRows()) || (cnt > 0 && sense == nullptr) ||
      !validsenses(cnt, sense))
    return kErrBadArgument;
  // The stored rhs is kept: a 'G' row with rhs 10 changed to 'L' goes from [10, infinity] to
  // [-infinity, 10]. A row turned into 'R' takes up its stored range.
  for (int k = 0; k < cnt; ++k) {
    lp->sense[static_cast<std::size_t>(indices[k])] = sense[k];
    applyrow(*lp, indices[k]);
  }
  forget(*lp);
  return kOk;
}

int CPXchgobjsen(const zancpxenv* env, zancpxlp* lp, int maxormin) {
  logline("CPXchgobjsen " + std::to_string(maxormin));
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (maxormin != 1 && maxormin != -1) return kErrBadArgument;
  // 1 minimizes and -1 maximizes; the coefficients keep their signs. Switching to the other sense
  // and back restores the problem but still drops the stored result.
  lp->si.setObjSense(maxormin);
  forget(*lp);
  return kOk;
}

/// One matrix coefficient (a zero removes the entry).
int CPXchgcoef(const zancpxenv* env, zancpxlp* lp, int i, int j, double value) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (i < 0 || i >= lp->si.getNumRows() || j < 0 || j >= lp->si.getNumCols())
    return kErrIndexRange;
  lp->si.modifyCoefficient(i, j, value, false);
  forget(*lp);
  return kOk;
}

/// Bound changes: 'L' lower, 'U' upper, 'B' both.
int CPXtightenbds(const zancpxenv* env, zancpxlp* lp, int cnt, const int* indices,
                  const char* lu, const double* bd) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (!indicesok(cnt, indices, lp->si.getNumCols()) ||
      (cnt > 0 && (lu == nullptr || bd == nullptr)))
    return kErrBadArgument;
  // All letters are checked before the first bound is set, so a bad one leaves every column as it
  // was.
  for (int k = 0; k < cnt; ++k)
    if (lu[k] != 'L' && lu[k] != 'U' && lu[k] != 'B') return kErrBadArgument;
  for (int k = 0; k < cnt; ++k) {
    const double v = colbound(bd[k]);
    // Each test excludes the opposite letter, so 'B' passes both and fixes the column at v. The
    // new bound is not compared with the old one, so it may also widen the column's range.
    if (lu[k] != 'U') lp->si.setColLower(indices[k], v);
    if (lu[k] != 'L') lp->si.setColUpper(indices[k], v);
  }
  forget(*lp);
  return kOk;
}

/// Column types 'C', 'B' or 'I' for every column; the problem becomes a MIP.
int CPXcopyctype(const zancpxenv* env, zancpxlp* lp, const char* xctype) {
  logline("CPXcopyctype");
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  // The number of letters read is the solver's present column count; the caller passes no length,
  // so the array must cover every column.
  const int n = lp->si.getNumCols();
  if (n > 0 && xctype == nullptr) return kErrNullPointer;
  for (int j = 0; j < n; ++j)
    if (xctype[j] != 'C' && xctype[j] != 'B' && xctype[j] != 'I') return kErrBadArgument;
  lp->ctype.assign(xctype, xctype + n);
  // 'B' and 'I' both become a plain integer mark. The bounds are not touched, so a 'B' column's
  // range of 0 to 1 has to be set separately.
  for (int j = 0; j < n; ++j) {
    if (xctype[j] == 'C') lp->si.setContinuous(j);
    else lp->si.setInteger(j);
  }
  lp->mip = true;
  forget(*lp);
  return kOk;
}

/// Problem type 0 (continuous LP) or 1 (MIP; columns without a type are continuous).
int CPXchgprobtype(const zancpxenv* env, zancpxlp* lp, int type) {
  logline("CPXchgprobtype " + std::to_string(type));
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (type != 0 && type != 1) return kErrBadArgument;
  const int n = lp->si.getNumCols();
  // Going to type 0 discards the letters, so a later change to 1 makes every column 'C' again.
  // Asking for type 1 on a problem that is already a MIP keeps its types.
  if (type == 0) {
    for (int j = 0; j < n; ++j) lp->si.setContinuous(j);
    lp->ctype.clear();
  } else if (!lp->mip) {
    lp->ctype.assign(static_cast<std::size_t>(n), 'C');
  }
  lp->mip = type == 1;
  forget(*lp);
  return kOk;
}

int CPXgetnumrows(const zancpxenv* env, const zancpxlp* lp) {
  // A missing environment or problem counts as 0 rows, which a caller cannot tell from an empty
  // problem.
  return env == nullptr || lp == nullptr ? 0 : lp->si.getNumRows();
}

int CPXgetnumcols(const zancpxenv* env, const zancpxlp* lp) {
  return env == nullptr || lp == nullptr ? 0 : lp->si.getNumCols();
}

int CPXgetnumnz(const zancpxenv* env, const zancpxlp* lp) {
  return env == nullptr || lp == nullptr ? 0 : static_cast<int>(lp->si.getNumElements());
}

/// Writes the problem in LP format; only that format is known.
int CPXwriteprob(const zancpxenv* env, const zancpxlp* lp, const char* filename,
                 const char* filetype) {
  logline(std::string("CPXwriteprob ") + (filename != nullptr ? filename : ""));
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (filename == nullptr) return kErrNullPointer;
  const std::string name(filename);
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  // A given filetype takes precedence over the name's extension; the extension decides when
  // filetype is null.
  const std::string type = filetype != nullptr ? std::string(filetype) : ext;
  if (type != "LP" && type != "lp") return kErrNotAvailable;
  // Opening the file first turns an unwritable path into an error code. It also creates the file
  // or empties an existing one, so it must stay after the type check.
  std::FILE* probe = std::fopen(filename, "w");
  if (probe == nullptr) return kErrNoFile;
  std::fclose(probe);
  // The solver's writer adds the extension itself.
  if (ext == "lp") lp->si.writeLp(name.substr(0, dot).c_str(), "lp", 1e-16, 10, 16, 0.0, true);
  else lp->si.writeLp(filename, "", 1e-16, 10, 16, 0.0, true);
  return kOk;
}

}  // extern "C"

namespace {
using namespace zancplex;
// The CPLEX back end looks entry points up by name and casts them to these pointer types, and a C
// symbol carries no parameter types. These checks make a signature that drifts apart fail at build
// time and not at a call.
static_assert(std::is_same_v<decltype(&CPXcreateprob), CreateProbFn>);
static_assert(std::is_same_v<decltype(&CPXfreeprob), FreeProbFn>);
static_assert(std::is_same_v<decltype(&CPXcloneprob), CloneProbFn>);
static_assert(std::is_same_v<decltype(&CPXcopylp), CopyLpFn>);
static_assert(std::is_same_v<decltype(&CPXaddrows), AddRowsFn>);
static_assert(std::is_same_v<decltype(&CPXnewcols), NewColsFn>);
static_assert(std::is_same_v<decltype(&CPXdelrows), DelRowsFn>);
static_assert(std::is_same_v<decltype(&CPXwriteprob), WriteProbFn>);
static_assert(std::is_same_v<decltype(&CPXchgobj), ChgListFn>);
static_assert(std::is_same_v<decltype(&CPXchgrhs), ChgListFn>);
static_assert(std::is_same_v<decltype(&CPXchgrngval), ChgListFn>);
static_assert(std::is_same_v<decltype(&CPXchgobjsen), ChgObjSenFn>);
static_assert(std::is_same_v<decltype(&CPXchgcoef), ChgCoefFn>);
static_assert(std::is_same_v<decltype(&CPXchgsense), ChgSenseFn>);
static_assert(std::is_same_v<decltype(&CPXtightenbds), TightenBdsFn>);
static_assert(std::is_same_v<decltype(&CPXcopyctype), CopyCtypeFn>);
static_assert(std::is_same_v<decltype(&CPXchgprobtype), ChgProbTypeFn>);
static_assert(std::is_same_v<decltype(&CPXgetnumrows), CountFn>);
}  // namespace
