// The filter-SQP wrapper: set-up of one local solve in the solver's form, the solve with its
// retries on a short workspace or a full filter, the results in the driver's arrays, and the
// debug dumps.
#include "newsolver/local/zanfiltersd.h"

#include <algorithm>

#include "filtersd/filterSD.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zannlpform.h"

// Hands one local nonlinear problem to the filter-SQP solver and copies the answer back.
// zanfiltersd_ packs gradients, linear rows and bounds, runs the solver with its retries, then
// maps point and multipliers to the caller's row numbering. The steps share global state: this
// record holds the packed problem, zannlpsstruct the point, bounds and multipliers, settings the
// parameters, and the solver's own structures the workspace sizes. Calls therefore must not
// overlap, and sizes enlarged by one call remain in force for the next.
ZanFiltersdRecord zanfiltersdstruct;

namespace {

constexpr int kDumpUnit = 90;
// Counts all solver runs of one solve, the first included.
constexpr int kMaxAttempts = 10;

// Settings fixed by the first call of the run, and the sizes of the current call.
struct Settings {
  // Cleared only at the end of a successful setup, so a call that fails to allocate leaves the
  // first-call work to be done again.
  bool first = true;
  int maxit = 1000000;
  double htol = 1e-6, rgtol = 1e-4, fmin = -1e51;
  int iprint = 0, nout = 6;
  double rho = 10.0;
  int nv = 1, kmax = 0, maxg = 7, maxu = 0, maxiu = 0, maxa = 0, maxla = 0;
};
Settings settings;

// Sets the level and filter lists back to 50 entries. Later calls skip it, which is why lengths
// raised by enlargefilter survive from one solve to the next.
void firstcallsettings(int debug) {
  Settings& s = settings;
  const double inf = zanspace.infinity;
  s.maxit = 1000000;
  s.htol = 1e-6;
  s.rgtol = 1e-4;
  s.fmin = -inf;
  // Fixed by the debug level of the first call; a later change of debug does not alter the
  // solver's own printing.
  s.iprint = debug > 90 ? 3 : 0;
  s.nout = 6;
  // The solver shares the infinity of zanspace, so a bound at that value means the same on both
  // sides.
  filtersd::defaultc.infty = inf;
  filtersd::defaultc.ubd = inf;
  filtersd::defaultc.maxlev = 50;
  filtersd::defaultc.maxfil = 50;
  filtersd::ngrc.maxgrad = 1000000;
  filtersd::epsc.tol = 1e-6;
  filtersd::refactorc.mxmc = 25;
}

// Every array of the call made large enough (contents not kept); false on the first failure.
bool allocate(int m, int n, int nb, int nejac) {
  using namespace zanmem;
  // The chain stops at the first failure, leaving the remaining arrays as they were. z.nelin has
  // to be set beforehand, and lws is indexed from 0, unlike the other arrays. Arrays of length nb
  // hold the n variables first and then the m constraints.
  ZanFiltersdRecord& z = zanfiltersdstruct;
  ZanNlpsRecord& r = zannlpsstruct;
  return zanchksizereal(z.ws, filtersd::wsc.mxws) == 0 &&
         zanchksizeint(z.lws, filtersd::wsc.mxlws, 0) == 0 && zanchksizereal(r.bl, nb) == 0 &&
         zanchksizereal(r.bu, nb) == 0 && zanchksizereal(r.rc, nb) == 0 &&
         zanchksizereal(r.xs, nb) == 0 && zanchksizereal(z.v, settings.maxg) == 0 &&
         zanchksizechar1(z.cstype, m) == 0 && zanchksizeint(z.starts, m + 1) == 0 &&
         zanchksizeint(z.rowpos, m) == 0 && zanchksizereal(r.df, n) == 0 &&
         zanchksizereal(r.dg, nejac) == 0 && zanchksizeint(z.dgmap, nejac) == 0 &&
         zanchksizereal(z.alinpart, z.nelin) == 0 && zanchksizeint(z.cols, z.nelin) == 0;
}

template <class T>
void clear(Array1<T>& x) {
  // Starts at the array's own lower index, so that word 0 of lws is cleared as well.
  for (int i = x.lo(); i < x.lo() + x.size(); ++i) x(i) = T{};
}

// Steps of the set-up that pack the problem; false when an allocation fails.
bool setup(int mrows, int m, int n, int ne, const Array1<double>& a, const Array1<int>& ia,
           const Array1<int>& ja, int iobj, int nnobj, int nncon, int nnjac, int nejac,
           int debug) {
  using namespace zanfiltersdsetup;
  ZanFiltersdRecord& z = zanfiltersdstruct;
  ZanNlpsRecord& r = zannlpsstruct;
  Settings& s = settings;
  if (s.first) firstcallsettings(debug);
  s.rho = 10.0;
  // Counted before allocate, which sizes alinpart and cols by it.
  z.nelin = countlinear(n, ia, ja, iobj, nncon, nnjac);
  if (zanmem::zanchksizereal(r.cobj, n) != 0 || zanmem::zanchksizeint(r.xind, n) != 0)
    return false;
  int J = 0;
  z.nelinobj = listlinobj(n, a, ia, ja, iobj, nnobj, J);
  s.maxg = 7;
  s.maxu = s.maxiu = 0;
  // The linear objective entries are taken out of the ne matrix entries and J is put in their
  // place: with ne 20, nelinobj 3 and J 5, maxa is 22.
  s.maxa = J + ne - z.nelinobj;
  // Room for word 0, maxa entries and m + 2 further words, at indices 0 to maxla - 1. With maxa 22
  // and m 4 that is 29.
  s.maxla = s.maxa + m + 3;
  s.kmax = n;
  // Only the first call computes the workspace sizes. Later calls start from the current ones,
  // including any growth during retries.
  if (s.first) {
    zannlpfiltersddim_(mrows, n, ne, nnobj, nnjac, nncon, nejac, s.maxu, s.maxiu, s.maxla,
                       filtersd::wsc.mxws, filtersd::wsc.mxlws);
  }
  if (!allocate(m, n, n + m, nejac)) return false;
  // allocate does not keep or reset contents, so values of an earlier solve could remain. The
  // clearing has to come before the packing steps below, which fill these arrays.
  clear(r.rc);
  clear(r.xs);
  clear(z.ws);
  clear(z.lws);
  s.nv = 1;
  z.v(1) = 1.0;
  packgradients(m, n, a, ia, ja, iobj, nnobj, nncon, nnjac, J, s.maxa);
  packlinear(m, n, a, ia, ja, iobj, nncon, nnjac);
  s.first = false;
  return true;
}

// Larger filter and level lists after code 8, with the workspace words that hold them.
bool enlargefilter() {
  using filtersd::defaultc;
  using filtersd::wsc;
  // Both lists double, by at least one entry. From 50 and 50 they go to 100 and 100, with mxws
  // raised by 50 + 2 * 50 = 150 and mxlws by 50.
  const int addlev = std::max(defaultc.maxlev, 1), addfil = std::max(defaultc.maxfil, 1);
  defaultc.maxlev += addlev;
  defaultc.maxfil += addfil;
  wsc.mxws += addlev + 2 * addfil;
  wsc.mxlws += addlev;
  ZanFiltersdRecord& z = zanfiltersdstruct;
  // Resized rather than reallocated, because setup is not repeated and the next attempt still
  // needs the packed gradients in ws and lws.
  return zanmem::zanresizereal(z.ws, wsc.mxws) == 0 &&
         zanmem::zanresizeint(z.lws, wsc.mxlws, 0) == 0;
}

bool doubleworkspace() {
  using filtersd::wsc;
  // The doubled sizes are stored in the solver's own structure, where the next call's allocate
  // reads them too.
  wsc.mxws *= 2;
  wsc.mxlws *= 2;
  ZanFiltersdRecord& z = zanfiltersdstruct;
  return zanmem::zanresizereal(z.ws, wsc.mxws) == 0 &&
         zanmem::zanresizeint(z.lws, wsc.mxlws, 0) == 0;
}

// The solver with up to ten attempts; false when growing a workspace fails.
bool solve(int m, int n, double& f, int& inform) {
  using namespace filtersd;
  ZanFiltersdRecord& z = zanfiltersdstruct;
  ZanNlpsRecord& r = zannlpsstruct;
  Settings& s = settings;
  // The hooks must be in place before the first attempt, since the solver gets function and
  // gradient values through them.
  sqphooks.functions = functions_;
  sqphooks.gradients = gradients_;
  lcphooks.timeleft = zannlptimeleft_;
  inform = 0;
  for (int attempt = 1;; ++attempt) {
    // The data pointers are taken anew on each pass, since growing the workspace may have moved
    // the arrays. The point in xs is not reset, so a retry starts from what the previous attempt
    // left there.
    filtersd_(n, m, RV(r.xs.data()), RV(r.rc.data()), f, s.fmin, CV(z.cstype.data()),
              RV(r.bl.data()), RV(r.bu.data()), RV(z.ws.data()), IV(z.lws.data()), RV(z.v.data()),
              s.nv, s.maxa, s.maxla, s.maxu, s.maxiu, s.kmax, s.maxg, s.rho, s.htol, s.rgtol,
              s.maxit, s.iprint, s.nout, inform);
    const auto code = static_cast<SqpCode>(inform);
    // Only these two codes lead to a retry. Every other code, success or not, returns true and is
    // left in inform for the caller to judge.
    if (code != SqpCode::kWorkspace && code != SqpCode::kFilterFull) return true;
    // After the tenth attempt the last code stays in inform and the results are still mapped.
    // Growing again would serve no further run.
    if (attempt + 1 > kMaxAttempts) return true;
    const bool grown = code == SqpCode::kWorkspace ? doubleworkspace() : enlargefilter();
    if (!grown) return false;
  }
}

void dumparguments(int mrows, int m, int n, int ne, const Array1<double>& a,
                   const Array1<int>& ia, const Array1<int>& ja, int iobj, int nnobj, int nncon,
                   int nnjac, int nejac, double objadd, const Array1<double>& pi) {
  const ZanFiltersdRecord& z = zanfiltersdstruct;
  const ZanNlpsRecord& r = zannlpsstruct;
  const Settings& s = settings;
  const int u = kDumpUnit;
  zanio::writefree(u, {"filtersd arguments :"});
  zanio::writefree(u, {"m     = ", m});
  zanio::writefree(u, {"n     = ", n});
  zanio::writefree(u, {"nb    = ", n + m});
  zanio::writefree(u, {"nncon = ", nncon});
  zanio::writefree(u, {"nnobj = ", nnobj});
  zanio::writefree(u, {"nnjac = ", nnjac});
  zanio::writefree(u, {"nejac = ", nejac});
  zanio::writefree(u, {"iobj  = ", iobj});
  zanio::writefree(u, {"objadd= ", objadd});
  zanio::writefree(u, {"a, ia : "});
  for (int l = 1; l <= ne; ++l) zanio::writefree(u, {"i, a, ia = ", l, a(l), ia(l)});
  zanio::writefree(u, {"ja :  "});
  for (int j = 1; j <= n + 1; ++j) zanio::writefree(u, {"i, ja = ", j, ja(j)});
  zanio::writefree(u, {"lws, ws :  "});
  zanio::writefree(u, {"i, lws     = ", 0, z.lws(0)});
  for (int k = 1; k <= s.maxa; ++k) zanio::writefree(u, {"i, lws, ws = ", k, z.lws(k), z.ws(k)});
  zanio::writefree(u, {"lws     :  "});
  // The words after maxa have no partner in ws, so they are listed alone.
  for (int k = s.maxa + 1; k <= s.maxla - 1; ++k) zanio::writefree(u, {"i, lws     = ", k, z.lws(k)});
  zanio::writefree(u, {"alinpart , ja :  "});
  for (int k = 1; k <= z.nelin; ++k)
    zanio::writefree(u, {"i, a, ja = ", k, z.alinpart(k), z.cols(k)});
  zanio::writefree(u, {"ia :  "});
  for (int i = 1; i <= m + 1; ++i) zanio::writefree(u, {"i, ia = ", i, z.starts(i)});
  zanio::writefree(u, {"bounds"});
  for (int i = 1; i <= n + m; ++i) zanio::writefree(u, {"i, bl, bu = ", i, r.bl(i), r.bu(i)});
  zanio::writefree(u, {"nwcore = ", 0});
  zanio::writefree(u, {"pi = "});
  for (int i = 1; i <= m && i <= pi.size(); ++i) zanio::writefree(u, {"i, pi = ", i, pi(i)});
  (void)mrows;
}

void dumpresults(int mrows, int n, int inform, double obj, const Array1<double>& marg,
                 const Array1<double>& pi, int dout) {
  const ZanNlpsRecord& r = zannlpsstruct;
  zanio::writefree(dout, {"in zanfiltersd inform = ", inform, " obj = ", obj});
  for (int i = 1; i <= n; ++i) zanio::writefree(dout, {"i, x, marg = ", i, r.xs(i), marg(i)});
  for (int i = 1; i <= mrows; ++i) zanio::writefree(kDumpUnit, {"i, pi = ", i, pi(i)});
}

void mapresults(int mrows, int m, int n, int iobj, double objadd, double f, double& obj,
                Array1<double>& x, Array1<double>& marg, Array1<double>& pi) {
  const ZanNlpsRecord& r = zannlpsstruct;
  // The solver works without the constant objadd, so it is added back here.
  obj = objadd + f;
  for (int j = 1; j <= n; ++j) {
    x(j) = r.xs(j);
    marg(j) = r.rc(j);
  }
  // Without an objective row, constraint i of the solver is row i of the caller, and its
  // multiplier follows the n variable entries in rc.
  if (iobj == 0) {
    for (int i = 1; i <= m; ++i) pi(i) = r.rc(n + i);
    return;
  }
  // The objective row is no constraint for the solver, so it gets 0 and the other rows are
  // renumbered. With mrows 4 and iobj 2, the three multipliers go to rows 1, 3 and 4.
  for (int row = 1; row <= mrows; ++row)
    pi(row) = row == iobj ? 0.0 : r.rc(n + zanfiltersdsetup::constraintof(row, iobj));
}

}  // namespace

void zanfiltersd_(const int& mrows, const int& n, const int& ne, const Array1<double>& xl,
                  const Array1<double>& xu, const Array1<double>& rl, const Array1<double>& ru,
                  const double& objadd, const int&, double&, const int&, const Array1<double>& a,
                  const Array1<int>& ia, const Array1<int>& ja, double& obj, Array1<double>& x,
                  Array1<double>& marg, int& inform, const int&, const int& debug,
                  const int& dout, const int& nnobj, const int& nncon, const int& nnjac,
                  const int& nprob, const int& iobj, const int&, const double&, const double&,
                  Array1<double>& pi, const int& nejac) {
  ZanFiltersdRecord& z = zanfiltersdstruct;
  // An objective row inside the matrix is not counted as a constraint.
  const int m = iobj > 0 ? mrows - 1 : mrows;
  z.thisnprob = nprob;
  z.thisnejac = nejac;
  z.thisnnobj = nnobj;
  if (!setup(mrows, m, n, ne, a, ia, ja, iobj, nnobj, nncon, nnjac, nejac, debug)) return;
  // Must follow setup, which sizes bl and bu and clears xs.
  zanfiltersdsetup::setbounds(mrows, n, xl, xu, rl, ru, iobj, x);
  if (debug > 90)
    dumparguments(mrows, m, n, ne, a, ia, ja, iobj, nnobj, nncon, nnjac, nejac, objadd, pi);
  double f = 0.0;
  // When a workspace cannot grow, mapresults is skipped, so obj, marg and pi keep the values they
  // had.
  if (!solve(m, n, f, inform)) return;
  mapresults(mrows, m, n, iobj, objadd, f, obj, x, marg, pi);
  if (debug > 90) dumpresults(mrows, n, inform, obj, marg, pi, dout);
}

// Resetting settings also sets its first flag again, so the next call restores the default list
// lengths and recomputes the workspace sizes.
void zanfiltersdfree_() {
  zanfiltersdstruct = {};
  settings = {};
}
