// The cheap filters that shrink the candidate set before the search-based ones: a check for a
// single row that its variables' bounds alone make infeasible, and a deletion filter whose
// only test is the restart's root range reduction.
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/iis/zaniis.h"
#include "newsolver/iis/zaniiswork.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/search/zansearch.h"

namespace {

constexpr int kMaxPasses = 5;

void trace(int level, std::initializer_list<zanio::Item> items) {
  if (zanspace.debug > level) zanio::writefree(zanspace.dout, items);
}

// The box and row sides of the check: the original bounds of the original variables, free
// auxiliaries, and each constraint's own row with its original sides; every other row of the
// linear form is free. A row found infeasible over this box is infeasible with its variables'
// original bounds alone, whatever the search did to the working bounds.
struct Check {
  Array1<double> lo, up, lr, ur;
};

bool buildCheck(Check& c, int n, int m) {
  const ZanSpace& s = zanspace;
  const int rows = zannlpcore::s.mlin;
  if (zanmem::zanchksizereal(c.lo, n) != 0 || zanmem::zanchksizereal(c.up, n) != 0 ||
      zanmem::zanchksizereal(c.lr, rows) != 0 || zanmem::zanchksizereal(c.ur, rows) != 0)
    return false;
  for (int j = 1; j <= n; ++j) {
    const bool orig = j <= s.norig;
    c.lo(j) = orig ? s.xloorig(j) : -s.infinity;
    c.up(j) = orig ? s.xuporig(j) : s.infinity;
  }
  for (int r = 1; r <= rows; ++r) c.lr(r) = -s.infinity, c.ur(r) = s.infinity;
  for (int i = 1; i <= m; ++i) {
    const int r = s.mapmtoalin(i);
    if (r < 1 || r > rows) continue;
    if (s.lrorig(i) > -1e30) c.lr(r) = zaniisrowside_(i, s.lrorig(i));
    if (s.urorig(i) < 1e30) c.ur(r) = zaniisrowside_(i, s.urorig(i));
  }
  return true;
}

// S becomes the finite sides of constraint i and the finite bounds of row r's original
// variables that can be candidates.
void rowMembers(int i, int r) {
  const ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  for (int k = 1; k <= w.locon.size(); ++k) w.locon(k) = w.upcon(k) = 0;
  for (int j = 1; j <= s.norig; ++j) w.lovar(j) = w.upvar(j) = 0;
  w.msetlocon = w.msetupcon = w.msetlo = w.msetup = 0;
  if (s.lrorig(i) > w.bminus) w.iissetloconlist(++w.msetlocon) = i, w.locon(i) = 1;
  if (s.urorig(i) < w.bplus) w.iissetupconlist(++w.msetupcon) = i, w.upcon(i) = 1;
  for (int e = s.ialin(r); e < s.ialin(r + 1); ++e) {
    const int j = s.jalin(e);
    if (j > s.norig || s.typeofvar(j) == 1 || (s.iisint == 0 && j <= s.numint)) continue;
    if (s.xloorig(j) > w.bminus && w.lovar(j) == 0) w.iissetlolist(++w.msetlo) = j, w.lovar(j) = 1;
    if (s.xuporig(j) < w.bplus && w.upvar(j) == 0) w.iissetuplist(++w.msetup) = j, w.upvar(j) = 1;
  }
}

// One member relaxed: dropped for good when the restart alone still proves the box empty.
// False when the filter must end (restart failure or time-out).
bool tryDrop(Array1<double>& xlo, Array1<double>& xup, int n, int m, int& status, int& flag,
             bool& dropped) {
  const ZanSpace& s = zanspace;
  flag = 0;
  zaniissetprob_(m, n, xlo, xup);
  if (s.debug > 39) zaniisprintdebug_(xlo, xup, m, n, s.debug, s.dout);
  int result = 0, emptyvar = 0;
  // An empty box that rests on an LP verdict nothing verified is no proof: the member stays.
  const int unverified = zanlpunproven(s);
  if (zanreset_(xlo, xup, result, emptyvar) != 0) {
    flag = 1;
    status = 7;
    return false;
  }
  if (result == zanreducestatus::kInfeasible && zanlpunproven(s) == unverified) {
    trace(39, {">>> infeasibility detected"});
    trace(39, {">>> dropping permanently"});
    dropped = true;
  } else {
    trace(39, {">>> restoring"});
    flag = 1;
  }
  if (zantimeleft_() <= 0) {
    zaniiswork.zanstatusin = 4;
    return false;
  }
  return true;
}

bool passOver(Array1<double>& xlo, Array1<double>& xup, int n, int m, int& status,
              const Array1<int>& list, int count, Array1<int>& flags, bool sides, bool& dropped) {
  for (int k = 1; k <= count; ++k) {
    const int i = list(k);
    if (flags(i) == 0) continue;
    if (!tryDrop(xlo, xup, n, m, status, flags(i), dropped)) return false;
    if (sides) zanisalive_(3);
  }
  return true;
}

void counts(const char* title) {
  const ZanIisWork& w = zaniiswork;
  trace(39, {title});
  trace(39, {">>> msetlocon =", w.msetlocon});
  trace(39, {">>> msetupcon =", w.msetupcon});
  trace(39, {">>> msetlo =", w.msetlo});
  trace(39, {">>> msetup =", w.msetup});
}

}  // namespace

void zaniisrowpreproc_(Array1<double>&, Array1<double>&, int n, int& found, int m) {
  const ZanSpace& s = zanspace;
  trace(4, {">>> checking for blatant row infeasibilities"});
  found = 0;
  Check c;
  if (!buildCheck(c, n, m)) return;
  int success = 0, infrow = 0, infcol = 0;
  Array1<double>& a = zanspace.alin;
  zanlbtt_(c.lo, c.up, a, c.lr, c.ur, zannlpcore::s.mlin, n, s.ialin, s.jalin, success,
           s.debug, s.dout, infrow, infcol, 1);
  if (infrow <= 0) return;
  found = 1;
  trace(4, {">>> infrow =", infrow});
  for (int i = 1; i <= m; ++i) {
    if (s.mapmtoalin(i) != infrow) continue;
    trace(4, {">>> con =", i});
    rowMembers(i, infrow);
    if (s.debug > 4) zaniisprintstruct_(s.debug, s.dout);
    return;
  }
}

void zaniispreproc_(Array1<double>& xlo, Array1<double>& xup, int n, int m, zanmainargs&,
                    int& status, int&, int& found) {
  const ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  counts(">>> entered IIS preprocessor with");
  found = 0;
  zannlpresetside_();
  for (int pass = 1; pass <= kMaxPasses; ++pass) {
    bool dropped = false;
    if (!passOver(xlo, xup, n, m, status, w.iissetloconlist, w.msetlocon, w.locon, true, dropped) ||
        !passOver(xlo, xup, n, m, status, w.iissetupconlist, w.msetupcon, w.upcon, true, dropped) ||
        !passOver(xlo, xup, n, m, status, w.iissetlolist, w.msetlo, w.lovar, false, dropped) ||
        !passOver(xlo, xup, n, m, status, w.iissetuplist, w.msetup, w.upvar, false, dropped))
      return;
    trace(39, {">>> loop completed"});
    if (!dropped) break;
  }
  zaniisupdatestruct_();
  found = 1;
  zaniisprintstruct_(s.debug, s.dout);
  if (s.debug >= 40) counts(">>> exiting IIS preprocessor with");
}
