// Evaluation callbacks of the Ipopt wrapper: they evaluate the model through the local-NLP
// forwarding operations, add the linear parts, cache values between the value and derivative
// requests at one point, count evaluation errors and raise the stop flag.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanipopt.h"
#include "newsolver/local/zanlocal.h"

namespace {

// The library's value and derivative requests arrive separately, but each fresh evaluation fetches
// both and keeps them in the shared records. One tag, lastcalled_struct, says which pair is valid,
// so caching the rows drops the objective pair and the reverse. A hit needs that tag and newx
// equal to 0. Failures return ierr 1, while stopipopt only takes effect when the iteration
// callback next reads it.
constexpr int kObjectiveCached = 1;
constexpr int kRowsCached = 2;
constexpr int kEvalWithDerivatives = 2;

ZanIpoptRecord& rec() { return zanipoptstruct; }

bool anyNan(const double* x, int n) {
  for (int i = 0; i < n; ++i)
    if (std::isnan(x[i])) return true;
  return false;
}

// A point with a NaN coordinate fails the evaluation and stops the solve.
bool rejectPoint(const double* x, int n, ZanIpoptInt* ierr) {
  if (!anyNan(x, n)) return false;
  *ierr = 1;
  rec().stopipopt = 1;
  return true;
}

// Too many evaluation errors: fail and stop the solve.
bool overErrorCap(ZanIpoptInt* ierr) {
  // The cap itself is still allowed: with nlperrmax at 5, a count of 5 passes and 6 fails and
  // stops.
  if (zanspace.nlperrcount <= zanspace.nlperrmax) return false;
  *ierr = 1;
  rec().stopipopt = 1;
  return true;
}

// Every callback is a safe point for a pending interrupt, and checks the solve's budget.
void pollBudget() {
  zaninterruptpoll();
  // A remaining time of exactly 0 already raises the flag. The current callback still returns its
  // values normally.
  if (zannlptimeleft_() <= 0) rec().stopipopt = 1;
}

// Objective value and gradient (into zannlpsstruct.df) of the model's nonlinear part.
int evalObjective(int n, const double* x, double& f) {
  ZanNlpsRecord& r = zannlpsstruct;
  // The linear coefficients were added into df after the previous evaluation, so it is cleared to
  // keep them from carrying over into entries the model does not write.
  for (int i = 1; i <= n; ++i) r.df(i) = 0;
  int mode = kEvalWithDerivatives, status = 0;
  zannlpuser6funobj_(mode, status, &n, x, f, r.df.data(), kNlpMissing);
  zanspace.nlperrcount += status;
  // A returned mode of -1 means the evaluation failed; the callers test for it before using any
  // value.
  return mode;
}

// Nonlinear row values (into rows) and block Jacobian (into zannlpsstruct.dg).
int evalRows(int m, const double* x, double* rows) {
  ZanNlpsRecord& r = zannlpsstruct;
  const ZanIpoptRecord& p = rec();
  for (int k = 1; k <= p.nejac_struct; ++k) r.dg(k) = 0;
  for (int i = 0; i < m; ++i) rows[i] = 0;
  int mode = kEvalWithDerivatives, status = 0;
  zannlpuser6funcon_(mode, status, x, rows, r.dg.data(), kNlpMissing);
  zanspace.nlperrcount += status;
  return mode;
}

double linearObjective(const double* x) {
  const ZanNlpsRecord& r = zannlpsstruct;
  double v = 0;
  // xind holds 1-based variable numbers while x is the library's 0-based array, hence the -1.
  for (int k = 1; k <= rec().neobj_struct; ++k) v += r.cobj(k) * x[r.xind(k) - 1];
  return v;
}

// Adds in place, so it must run once per evaluation: a second run would turn a coefficient of 3
// into 6. Cache hits skip it because df already holds the sum.
void addLinearGradient() {
  ZanNlpsRecord& r = zannlpsstruct;
  for (int k = 1; k <= rec().neobj_struct; ++k) r.df(r.xind(k)) += r.cobj(k);
}

// Uses the same column and row limits as buildTriplets. Entries inside take their derivative from
// the model; those outside are constant coefficients.
bool inBlock(int k) {
  const ZanIpoptRecord& p = rec();
  return p.acon_struct(k) <= std::max(p.nnjac_struct, p.nnobj_struct) &&
         p.avar_struct(k) <= p.nncon_struct;
}

}  // namespace

extern "C" {

void zanipoptf_(ZanIpoptInt* n, double* x, ZanIpoptInt* newx, double* f, ZanIpoptInt*,
                double*, ZanIpoptInt* ierr) {
  ZanIpoptRecord& p = rec();
  ZanNlpsRecord& r = zannlpsstruct;
  *ierr = 0;
  if (*newx == 0 && p.lastcalled_struct == kObjectiveCached) {
    *f = p.f_struct;
    pollBudget();
    return;
  }
  // The tag is dropped before anything can fail, so an early return never leaves old values marked
  // as valid for this point.
  p.lastcalled_struct = 0;
  if (rejectPoint(x, *n, ierr)) return;
  *f = 0;
  if (evalObjective(*n, x, *f) == -1 || std::isnan(*f)) {
    if (std::isnan(*f)) *f = 0;
    *ierr = 1;
    return;
  }
  // A NaN in the gradient does not spoil the value, which is still returned. The pair is left
  // uncached, so the gradient request evaluates again.
  bool nangradient = false;
  for (int i = 1; i <= *n; ++i)
    if (std::isnan(r.df(i))) r.df(i) = kNlpMissing, ++zanspace.nlperrcount, nangradient = true;
  if (overErrorCap(ierr)) return;
  *f += linearObjective(x);
  if (!nangradient) {
    addLinearGradient();
    p.lastcalled_struct = kObjectiveCached;
  }
  p.f_struct = *f;
  pollBudget();
}

void zanipoptgradf_(ZanIpoptInt* n, double* x, ZanIpoptInt* newx, double* grad, ZanIpoptInt*,
                    double*, ZanIpoptInt* ierr) {
  ZanIpoptRecord& p = rec();
  ZanNlpsRecord& r = zannlpsstruct;
  *ierr = 0;
  if (!(*newx == 0 && p.lastcalled_struct == kObjectiveCached)) {
    p.lastcalled_struct = 0;
    if (rejectPoint(x, *n, ierr)) return;
    for (int i = 0; i < *n; ++i) grad[i] = 0;
    p.f_struct = 0;
    if (evalObjective(*n, x, p.f_struct) == -1) {
      *ierr = 1;
      return;
    }
    // Here a NaN derivative fails the request at the first one found and counts one error, whereas
    // the value callback counts each NaN entry.
    for (int i = 1; i <= *n; ++i) {
      if (!std::isnan(r.df(i))) continue;
      r.df(i) = kNlpMissing;
      ++zanspace.nlperrcount;
      *ierr = 1;
      return;
    }
    // A NaN objective value does not fail a gradient request. It counts as an error and blocks
    // caching, so a later value request evaluates afresh.
    const bool nanvalue = std::isnan(p.f_struct);
    if (nanvalue) p.f_struct = 0, ++zanspace.nlperrcount;
    if (overErrorCap(ierr)) return;
    addLinearGradient();
    p.f_struct += linearObjective(x);
    if (!nanvalue) p.lastcalled_struct = kObjectiveCached;
  }
  for (int i = 1; i <= *n; ++i) grad[i - 1] = r.df(i);
  pollBudget();
}

void zanipoptg_(ZanIpoptInt* n, double* x, ZanIpoptInt* newx, ZanIpoptInt* m, double* g,
                ZanIpoptInt*, double*, ZanIpoptInt* ierr) {
  ZanIpoptRecord& p = rec();
  const ZanNlpsRecord& r = zannlpsstruct;
  *ierr = 0;
  if (*newx == 0 && p.lastcalled_struct == kRowsCached) {
    for (int i = 1; i <= *m; ++i) g[i - 1] = p.constrain_struct(i);
    pollBudget();
    return;
  }
  p.lastcalled_struct = 0;
  if (rejectPoint(x, *n, ierr)) return;
  if (evalRows(*m, x, g) == -1) {
    *ierr = 1;
    return;
  }
  // A NaN row value fails the point and also asks for the solve to stop, unlike a NaN in the
  // Jacobian, which only prevents caching.
  for (int i = 0; i < *m; ++i) {
    if (!std::isnan(g[i])) continue;
    g[i] = 0;
    ++zanspace.nlperrcount;
    *ierr = 1;
    p.stopipopt = 1;
    return;
  }
  bool cache = true;
  for (int k = 1; k <= p.nejac_struct; ++k)
    if (std::isnan(r.dg(k))) ++zanspace.nlperrcount, cache = false;
  if (overErrorCap(ierr)) return;
  for (int i = p.nncon_struct + 1; i <= *m; ++i) g[i - 1] = 0;
  // next walks dg in the order of the block's nonzeros. With nncon 2, one block column and
  // nonzeros (row 1, column 1), (3, 1), (1, 2), only the first reads dg(1); the other two use
  // their constant coefficient and add to their rows.
  int next = 0;
  for (int k = 1; k <= p.ne_struct; ++k) {
    if (!inBlock(k)) {
      p.jacobian_struct(k) = p.a_struct(k);
      g[p.avar_struct(k) - 1] += p.a_struct(k) * x[p.acon_struct(k) - 1];
    } else {
      ++next;
      if (cache) p.jacobian_struct(k) = r.dg(next);
    }
  }
  if (cache) {
    for (int i = 1; i <= *m; ++i) p.constrain_struct(i) = g[i - 1];
    p.lastcalled_struct = kRowsCached;
  }
  pollBudget();
}

void zanipoptjacg_(ZanIpoptInt* task, ZanIpoptInt* n, double* x, ZanIpoptInt* newx,
                   ZanIpoptInt* m, ZanIpoptInt* nz, ZanIpoptInt* rows, ZanIpoptInt* cols,
                   double* values, ZanIpoptInt*, double*, ZanIpoptInt* ierr) {
  ZanIpoptRecord& p = rec();
  ZanNlpsRecord& r = zannlpsstruct;
  const ZanSpace& s = zanspace;
  *ierr = 0;
  if (*task == 0) {
    // jb(column + 1) is where the next column starts, and the inner loop also steps over empty
    // columns. With jb = 1, 3, 3, 5, nonzero 3 moves from column 1 past the empty column 2 to
    // column 3.
    int column = 1;
    for (int k = 1; k <= *nz; ++k) {
      while (k >= s.jb(column + 1)) ++column;
      // The values are later returned by the same index k from the stored triplets, so both
      // patterns must agree entry by entry.
      rows[k - 1] = s.ib(k);
      cols[k - 1] = column;
    }
    return;
  }
  if (!(*newx == 0 && p.lastcalled_struct == kRowsCached)) {
    p.lastcalled_struct = 0;
    if (rejectPoint(x, *n, ierr)) return;
    // Row values go straight into the cache array, which is why the tag had to be cleared first.
    if (evalRows(*m, x, p.constrain_struct.data()) == -1) {
      *ierr = 1;
      return;
    }
    for (int k = 1; k <= p.nejac_struct; ++k) {
      if (!std::isnan(r.dg(k))) continue;
      r.dg(k) = kNlpMissing;
      ++zanspace.nlperrcount;
      *ierr = 1;
      return;
    }
    // A NaN row value leaves the derivatives usable, so the Jacobian is still returned, but the
    // rows are not completed or marked as cached.
    bool cache = true;
    for (int i = 1; i <= p.nncon_struct; ++i)
      if (std::isnan(p.constrain_struct(i)))
        p.constrain_struct(i) = kNlpMissing, ++zanspace.nlperrcount, cache = false;
    if (overErrorCap(ierr)) return;
    for (int i = p.nncon_struct + 1; i <= *m; ++i) p.constrain_struct(i) = 0;
    int next = 0;
    for (int k = 1; k <= p.ne_struct; ++k) {
      if (!inBlock(k)) {
        p.jacobian_struct(k) = p.a_struct(k);
        if (cache) p.constrain_struct(p.avar_struct(k)) += p.a_struct(k) * x[p.acon_struct(k) - 1];
      } else {
        p.jacobian_struct(k) = r.dg(++next);
      }
    }
    if (cache) p.lastcalled_struct = kRowsCached;
  }
  for (int k = 1; k <= p.ne_struct; ++k) values[k - 1] = p.jacobian_struct(k);
  pollBudget();
}

// The wrapper selects a limited-memory Hessian approximation and declares zero Hessian nonzeros,
// so there is nothing to compute here.
void zanipopthess_(ZanIpoptInt*, ZanIpoptInt*, double*, ZanIpoptInt*, double*, ZanIpoptInt*,
                   double*, ZanIpoptInt*, ZanIpoptInt*, ZanIpoptInt*, ZanIpoptInt*, double*,
                   ZanIpoptInt*, double*, ZanIpoptInt* ierr) {
  *ierr = 1;
}

void zanipoptcb_(ZanIpoptInt*, ZanIpoptInt*, double*, double*, double*, double*, double*,
                 double*, double*, double*, ZanIpoptInt*, ZanIpoptInt*, double*,
                 ZanIpoptInt* istop) {
  ZanIpoptRecord& p = rec();
  if (p.stopipopt == 1) {
    // Clearing the flag makes each raised stop produce one request; without a raised flag, istop
    // is left untouched.
    p.stopipopt = 0;
    *istop = 1;
  }
}

}  // extern "C"
