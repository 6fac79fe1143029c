// The driver of the infeasibility analysis: collects the candidate constraint sides and
// variable bounds, orders them, runs the preprocessing filters and one filter, reports the set
// found and puts the run's state back as it was before the analysis.
#include <algorithm>
#include <climits>

#include "newsolver/iis/zaniisfrontend.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/iis/zaniis.h"
#include "newsolver/iis/zaniiswork.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

void trace(int level, const char* text) {
  if (zanspace.debug > level) zanio::writefree(zanspace.dout, {text});
}

// What the tests overwrite and the analysis puts back at its end: the search values and
// options of the run, the problem as the tests rewrite it (sides, linear-form sides, working
// and presolved bounds), and the derived relations the tests switch off.
struct Entry {
  double zubreduce, alowerbound, zub, hizub, zlbest, validlb, validub;
  int firstfeas, numsol, kerberos, obttdo, itera, allowipopt, localipopt, maxiter,
      missingbounds;
  int multnr, nsoc, cvxmultiqcut;
  Array1<double> xlo, xup, xlopres, xuppres, lrlin, urlin, lr, ur;
};

bool keep(Entry& e, const Array1<double>& xlo, const Array1<double>& xup) {
  ZanSpace& s = zanspace;
  e.zubreduce = s.zubreduce, e.alowerbound = s.alowerbound, e.zub = s.zub, e.hizub = s.hizub;
  e.zlbest = s.zlbest, e.validlb = s.validlb, e.validub = s.validub;
  e.firstfeas = s.firstfeas, e.numsol = s.numsol, e.kerberos = s.kerberos, e.obttdo = s.obttdo;
  e.itera = s.itera, e.allowipopt = s.allowipopt, e.localipopt = s.localok[3];
  e.maxiter = s.maxiter, e.missingbounds = s.missingbounds;
  e.multnr = s.multnr, e.nsoc = zancvxstruct::cvx.nsoc, e.cvxmultiqcut = s.cvxmultiqcut;
  e.xlo = xlo, e.xup = xup, e.xlopres = s.xlopres, e.xuppres = s.xuppres;
  e.lrlin = s.lrlin, e.urlin = s.urlin, e.lr = s.lr, e.ur = s.ur;
  // Relations and cone and quadratic-block cuts derived from the rows with their sides
  // built in would keep enforcing a relaxed side: off for the tests.
  s.multnr = 0;
  zancvxstruct::cvx.nsoc = 0;
  s.cvxmultiqcut = 0;
  zaniiskeepstaticsides_();
  return e.lr.size() == s.lr.size() && e.xlo.size() == xlo.size();
}

void restore(const Entry& e, Array1<double>& xlo, Array1<double>& xup) {
  ZanSpace& s = zanspace;
  s.zubreduce = e.zubreduce, s.alowerbound = e.alowerbound, s.zub = e.zub, s.hizub = e.hizub;
  s.zlbest = e.zlbest, s.validlb = e.validlb, s.validub = e.validub;
  s.firstfeas = e.firstfeas, s.numsol = e.numsol, s.kerberos = e.kerberos, s.obttdo = e.obttdo;
  s.itera = e.itera, s.allowipopt = e.allowipopt, s.localok[3] = e.localipopt;
  s.maxiter = e.maxiter, s.missingbounds = e.missingbounds;
  s.multnr = e.multnr, zancvxstruct::cvx.nsoc = e.nsoc, s.cvxmultiqcut = e.cvxmultiqcut;
  xlo = e.xlo, xup = e.xup, s.xlopres = e.xlopres, s.xuppres = e.xuppres;
  s.lrlin = e.lrlin, s.urlin = e.urlin, s.lr = e.lr, s.ur = e.ur;
  if (&zannlpresetsidec_ != nullptr && s.lr.size() >= s.morig && s.morig > 0)
    zannlpresetsidec_(s.lr.data(), s.ur.data());
}

void announce() {
  const ZanSpace& s = zanspace;
  const auto line = [](int unit) {
    zanio::write(unit, "(a)", {""});
    zanio::write(unit, "(t2, a)", {"Calculating an IIS"});
  };
  if (s.prlevel > 0) line(zanio::kScreen);
  if (s.debug > 9) line(s.dout);
  if (s.summary > 0) line(zanio::kSummary);
}

bool sized(Array1<int>& a, int n) { return zanmem::zanchksizeint(a, std::max(n, 1)) == 0; }

bool allocate(int m) {
  ZanIisWork& w = zaniiswork;
  const int norig = zanspace.norig;
  for (Array1<int>* a : {&w.iisloconlist, &w.iisupconlist, &w.iissetloconlist,
                         &w.iissetupconlist, &w.iistestloconlist, &w.iistestupconlist,
                         &w.locon, &w.upcon})
    if (!sized(*a, m)) return false;
  for (Array1<int>* a : {&w.iislovarlist, &w.iisupvarlist, &w.iissetlolist, &w.iissetuplist,
                         &w.iistestlolist, &w.iistestuplist, &w.lovar, &w.upvar})
    if (!sized(*a, norig)) return false;
  return true;
}

void candidates(int m) {
  const ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  w.msetlocon = w.msetupcon = w.msetlo = w.msetup = 0;
  for (int i = 1; i <= m; ++i) {
    w.locon(i) = s.lrorig(i) > w.bminus ? 1 : 0;
    w.upcon(i) = s.urorig(i) < w.bplus ? 1 : 0;
    if (w.locon(i) != 0) w.iissetloconlist(++w.msetlocon) = i;
    if (w.upcon(i) != 0) w.iissetupconlist(++w.msetupcon) = i;
  }
  for (int j = 1; j <= s.norig; ++j) w.lovar(j) = w.upvar(j) = 0;
  const auto add = [&](int j) {
    if (s.xloorig(j) > w.bminus) w.iissetlolist(++w.msetlo) = j, w.lovar(j) = 1;
    if (s.xuporig(j) < w.bplus) w.iissetuplist(++w.msetup) = j, w.upvar(j) = 1;
  };
  if (s.iisint == 1)
    for (int j = 1; j <= s.numint && j <= s.norig; ++j)
      if (s.typeofvar(j) != 1) add(j);
  for (int j = s.numint + 1; j <= s.norig; ++j) add(j);
}

// Orders one row list by the length of each constraint's row in the linear form.
bool byLength(Array1<int>& list, int count, bool increasing) {
  const ZanSpace& s = zanspace;
  if (count <= 1) return true;
  Array1<int> length, perm, copy;
  if (!sized(length, count) || !sized(perm, count) || !sized(copy, count)) return false;
  for (int k = 1; k <= count; ++k) {
    const int r = s.mapmtoalin(list(k));
    length(k) = r >= 1 ? s.ialin(r + 1) - s.ialin(r) : 0;
    perm(k) = k, copy(k) = list(k);
  }
  int fail = 0;
  if (increasing) zansortincint_(length, perm, count, fail);
  else zansortdecint_(length, perm, count, fail);
  if (fail != 0) return false;
  for (int k = 1; k <= count; ++k) list(k) = copy(perm(k));
  return true;
}

bool order(int method) {
  ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  if (s.iisorder == -1) {
    s.iisorder = method <= 2 ? 3 : method <= 4 ? 2 : 1;
  }
  if (s.iisorder == 2 || s.iisorder == 3) {
    const bool inc = s.iisorder == 2;
    return byLength(w.iissetloconlist, w.msetlocon, inc) &&
           byLength(w.iissetupconlist, w.msetupcon, inc);
  }
  if (s.iisorder > 3) {
    zaniisconstantseed_(s.iisorder);
    zaniisrandomizelist_(w.iissetloconlist, w.msetlocon);
    zaniisrandomizelist_(w.iissetupconlist, w.msetupcon);
  }
  return true;
}

bool sortIncreasing(Array1<int>& list, int count) {
  if (count <= 1) return true;
  Array1<int> perm, copy;
  if (!sized(perm, count) || !sized(copy, count)) return false;
  for (int k = 1; k <= count; ++k) perm(k) = k, copy(k) = list(k);
  int fail = 0;
  zansortincint_(copy, perm, count, fail);
  if (fail != 0) return false;
  for (int k = 1; k <= count; ++k) list(k) = copy(perm(k));
  return true;
}

bool sortI() {
  ZanIisWork& w = zaniiswork;
  return sortIncreasing(w.iisloconlist, w.mlocon) && sortIncreasing(w.iisupconlist, w.mupcon) &&
         sortIncreasing(w.iislovarlist, w.mlo) && sortIncreasing(w.iisupvarlist, w.mup);
}

bool reporting() {
  const ZanSpace& s = zanspace;
  return s.summary + s.prlevel + s.results > 0;
}

// The settings of every test search: it stops at its first feasible point.
void testSettings() {
  ZanSpace& s = zanspace;
  s.firstfeas = 1;
  s.numsol = 1;
  s.kerberos = 0;
  s.obttdo = 0;
  const auto& ok = s.localok;
  if ((ok[0] != 0 && s.allowminos == 1) || (ok[1] != 0 && s.allowsnopt == 1) ||
      (ok[2] != 0 && s.allowexternal == 1) || (ok[4] != 0 && s.allowfiltersd == 1)) {
    s.allowipopt = 0;
    s.localok[3] = 0;
  }
}

using Call = ZanIisCall;

// The preprocessing (when on: a row preprocessing whose find goes to the deletion filter, else
// the general one that narrows the candidates) and the filter of the method: 1 keeps the
// candidate set, 2 deletion, 3 addition, 4 addition-deletion, any other the depth-first binary
// search. Returns the found flag; -1 when a list could not be sized.
int filter(Call& c, int& method) {
  const ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  zaniisprintstruct_(s.debug, s.dout);
  if (w.preproc == 1) {
    int found = 0;
    zaniisrowpreproc_(c.xlo, c.xup, c.n, found, c.m);
    if (found == 1) {
      w.loop_rows = 1;
      method = 2;
      if (zaniiscopyset_(2) != 0) return -1;
    } else {
      zaniispreproc_(c.xlo, c.xup, c.n, c.m, c.args, c.status, c.emptyvar, found);
      if (method != 1 && zaniiscopyset_(2) != 0) return -1;
    }
    zaniisprintstruct_(s.debug, s.dout);
  }
  testSettings();
  int found = 0;
  switch (method) {
    case 1:
      return zaniiscopyset_(1) != 0 ? -1 : 1;
    case 2:
      trace(39, ">>> calling deletion filter");
      w.loop_rows = 1;
      zaniisdeletionfilter_(c.xlo, c.xup, c.n, c.m, c.args, c.status, c.emptyvar, found);
      break;
    case 3:
      trace(39, ">>> calling addition filter");
      w.loop_rows = 0;
      zaniisadditionfilter_(c.xlo, c.xup, c.n, c.m, c.args, c.status, c.emptyvar, found);
      break;
    case 4:
      trace(39, ">>> calling add - del filter");
      w.loop_rows = 1;
      zaniisadddelfilter_(c.xlo, c.xup, c.n, c.m, c.args, c.status, c.emptyvar, found);
      break;
    default:
      trace(39, ">>> calling DFBS filter");
      w.loop_rows = 0;
      zaniisdfbsfilter_(c.xlo, c.xup, c.n, c.m, c.args, c.status, c.emptyvar, found);
      break;
  }
  return found;
}

// A run that did not complete its search has not proven the model infeasible: the whole
// candidate set is tested first, and the analysis goes on only when it is infeasible.
bool candidatesInfeasible(Call& c) {
  ZanIisWork& w = zaniiswork;
  // Nor has one whose verdict rests on an LP verdict that nothing verified.
  if (w.zanstatusin == 1 && w.missingboundsin < 1 && zanlpunproven(zanspace) == 0)
    return true;
  testSettings();
  int testclass = 3;
  zaniismain_(c.xlo, c.xup, c.n, c.m, c.args, c.status, c.emptyvar, testclass);
  // The flags of S are untouched by the test; an undecided whole set is no finding.
  w.inconclusive = 0;
  return testclass == 2;
}

// The analysis proper: work lists, candidate sets and their test order, the test of the whole
// candidate set, the filter, and the report of the set found. Returns false on a memory
// failure.
bool analyse(Call& c) {
  const ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  if (!allocate(c.m)) return false;
  w.mlocon = w.mupcon = w.mlo = w.mup = 0;
  int method = std::abs(s.compiis);
  w.preproc = s.compiis >= 1 ? 1 : 0;
  candidates(c.m);
  if (s.compiis != 1 && zaniiscopyset_(2) != 0) return false;
  w.loops = 0;
  w.mtestlocon = w.mtestupcon = w.mtestlo = w.mtestup = 0;
  const long long count = w.msetlocon + w.msetupcon + w.msetlo + w.msetup;
  w.maxloops = static_cast<int>(std::min<long long>(count * (count - 1), INT_MAX));
  if (!order(method)) return false;
  if (!candidatesInfeasible(c)) return true;
  const int found = filter(c, method);
  if (found < 0) return false;
  if (found == 0) {
    if (!reporting()) return true;
    // Only a set known to be infeasible is reported; the flags hold one for the
    // deletion filter, whose member under test was set back.
    if (s.compiis == 2 && zaniiscopytopreproc_(c.m) != 0) return false;
    if (zaniiscopyset_(3) != 0) return false;
  }
  if (!sortI()) return false;
  zaniisprintstruct_(s.debug, s.dout);
  int shown = 1;
  if (reporting()) zaniisprintiis_(shown);
  return true;
}

}  // namespace

void zaniis_(Array1<double>& xlo, Array1<double>& xup, int n, int m, zanmainargs& args,
             int& status, int& emptyvar) {
  ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  trace(9, ">>> entered zaniis");
  announce();
  w = ZanIisWork{};
  w.zanstatusin = status;
  w.maxiterin = s.maxiter;
  w.missingboundsin = s.missingbounds;
  Entry entry;
  const bool kept = keep(entry, xlo, xup);
  s.iiscall = 1;
  w.neginfinity = -s.infinity;
  trace(39, ">>> checking for blatant column infeasibilities");
  Call call{xlo, xup, n, m, args, status, emptyvar};
  bool ok = kept && s.xloorig.size() >= s.norig && s.lrorig.size() >= m;
  if (ok) {
    const int j = zaninf_(s.xloorig, s.xuporig, s.norig);
    emptyvar = j;
    if (j > 0) {
      ok = sized(w.iislovarlist, 1) && sized(w.iisupvarlist, 1);
      if (ok) {
        w.iislovarlist(1) = w.iisupvarlist(1) = j;
        w.mlo = w.mup = 1;
        zaniisprintstruct_(s.debug, s.dout);
        int shown = 1;
        if (reporting()) zaniisprintiis_(shown);
      }
    } else {
      ok = analyse(call);
    }
  }
  if (!ok) {
    zanio::writefree(zanio::kScreen, {"Not enough memory for IIS structures"});
    w.zanstatusin = 7;
    int shown = 1;
    if (reporting()) zaniisprintiis_(shown);
  }
  const int finalstatus = w.zanstatusin;
  zaniisfree_();
  status = finalstatus;
  restore(entry, xlo, xup);
  s.iiscall = 0;
  s.numsolfound = 0;
  s.nodeopt = -3;
  s.gotray = s.gotraybest = s.gotdual = s.gotdualbest = 0;
  trace(9, ">>> exiting zaniis");
}
