// The deletion, addition and addition-deletion filters: each reduces the candidate set S to
// an irreducible infeasible set I through feasibility tests of the flags.
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/iis/zaniis.h"
#include "newsolver/iis/zaniiswork.h"

namespace {

bool goesOn(int status) { return status == 1 || status == 3; }

void trace(int level, std::initializer_list<zanio::Item> items) {
  if (zanspace.debug >= level) zanio::writefree(zanspace.dout, items);
}

// One pass of the deletion filter over a list of S: each member whose flag is set is relaxed
// and tested. Infeasible without it: it stays relaxed. Otherwise it is needed and joins I.
// False when a test ended the filter; the member under test then has its flag back, so that
// the flags still describe a set known to be infeasible.
using Pass = ZanIisCall;

bool deleteOver(Pass& p, const Array1<int>& list, int count, Array1<int>& flags,
                Array1<int>& iislist, int& iiscount, const char* what) {
  for (int k = 1; k <= count; ++k) {
    const int i = list(k);
    if (flags(i) == 0) continue;
    flags(i) = 0;
    trace(40, {">>> dropping", what, i});
    int testclass = 3;
    zaniismain_(p.xlo, p.xup, p.n, p.m, p.args, p.status, p.emptyvar, testclass);
    if (!goesOn(p.status)) {
      flags(i) = 1;
      return false;
    }
    if (testclass == 2) {
      trace(40, {">>> dropping permanently", what, i});
      trace(40, {""});
      continue;
    }
    flags(i) = 1;
    iislist(++iiscount) = i;
    trace(40, {">>> adding to iis", what, i});
    trace(40, {""});
  }
  return true;
}

// The test of the current flags, for the growing phases.
int test(Pass& p) {
  int testclass = 3;
  zaniismain_(p.xlo, p.xup, p.n, p.m, p.args, p.status, p.emptyvar, testclass);
  return testclass;
}

}  // namespace

void zaniisdeletionfilter_(Array1<double>& xlo, Array1<double>& xup, int n, int m,
                           zanmainargs& args, int& status, int& emptyvar, int& found) {
  const ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  found = 0;
  trace(40, {">>> entered deletion filter"});
  zaniisprintdebug_(xlo, xup, m, n, s.debug, s.dout);
  trace(40, {">>> printing iterations"});
  Pass p{xlo, xup, n, m, args, status, emptyvar};
  if (w.loop_rows == 1) {
    if (!deleteOver(p, w.iissetloconlist, w.msetlocon, w.locon, w.iisloconlist, w.mlocon,
                    "l.b. constraint") ||
        !deleteOver(p, w.iissetupconlist, w.msetupcon, w.upcon, w.iisupconlist, w.mupcon,
                    "u.b. constraint"))
      return;
  }
  if (!deleteOver(p, w.iissetlolist, w.msetlo, w.lovar, w.iislovarlist, w.mlo, "l.b.") ||
      !deleteOver(p, w.iissetuplist, w.msetup, w.upvar, w.iisupvarlist, w.mup, "u.b."))
    return;
  zaniisupdatemark_(0);
  zaniisupdatestruct_();
  trace(40, {">>> exiting deletion filter"});
  zaniisprintstruct_(s.debug, s.dout);
  zaniisprintdebug_(xlo, xup, m, n, s.debug, s.dout);
  found = 1;
}

void zaniisadditionfilter_(Array1<double>& xlo, Array1<double>& xup, int n, int m,
                           zanmainargs& args, int& status, int& emptyvar, int& found) {
  ZanIisWork& w = zaniiswork;
  trace(40, {">>> entered addition filter"});
  w.mlocon = w.mupcon = 0;
  w.mlo = w.msetlo, w.mup = w.msetup;
  for (int k = 1; k <= w.msetlo; ++k) w.iislovarlist(k) = w.iissetlolist(k);
  for (int k = 1; k <= w.msetup; ++k) w.iisupvarlist(k) = w.iissetuplist(k);
  found = 0;
  for (int k = 1; k <= w.msetlocon; ++k) w.iistestloconlist(k) = 0;
  for (int k = 1; k <= w.msetupcon; ++k) w.iistestupconlist(k) = 0;
  trace(40, {">>> printing iterations"});
  for (int i = 1; i <= w.locon.size(); ++i) w.locon(i) = w.upcon(i) = 0;
  bool firstpass = true;
  Pass p{xlo, xup, n, m, args, status, emptyvar};
  for (;;) {
    if (++w.loops > w.maxloops) return;
    // Grow the test problem, lower sides first, until it is no longer known feasible.
    int trigger = 0;  // position, negative for an upper side
    for (int k = 1; k <= w.msetlocon && trigger == 0; ++k) {
      if (w.iistestloconlist(k) == 1) continue;
      w.locon(w.iissetloconlist(k)) = 1;
      trace(40, {">>> adding l.b. constraint", w.iissetloconlist(k), "to test set"});
      const int c = test(p);
      if (!goesOn(status)) return;
      if (c == 2 || c == 3) trigger = k;
      // The first test problem proven infeasible is a known infeasible set: kept as P.
      if (c == 2 && firstpass && zaniiscopytopreproc_(m) != 0) return;
    }
    for (int k = 1; k <= w.msetupcon && trigger == 0; ++k) {
      if (w.iistestupconlist(k) == 1) continue;
      w.upcon(w.iissetupconlist(k)) = 1;
      trace(40, {">>> addin u.b. constraint", w.iissetupconlist(k), "to test set"});
      const int c = test(p);
      if (!goesOn(status)) return;
      if (c == 2 || c == 3) trigger = -k;
      if (c == 2 && firstpass && zaniiscopytopreproc_(m) != 0) return;
    }
    if (trigger == 0) return;
    if (trigger > 0) {
      w.iisloconlist(++w.mlocon) = w.iissetloconlist(trigger);
      w.iistestloconlist(trigger) = 1;
      trace(40, {">>> adding l.b. con", w.iissetloconlist(trigger), "to iis"});
    } else {
      w.iisupconlist(++w.mupcon) = w.iissetupconlist(-trigger);
      w.iistestupconlist(-trigger) = 1;
      trace(40, {">>> adding u.b. con", w.iissetupconlist(-trigger), "to iis"});
    }
    zaniisintegerflags_();
    zaniisupdatemark_(1);
    firstpass = false;
    trace(40, {">>> Testing iis for feas."});
    const int c = test(p);
    if (c != 2) continue;
    // I's constraint sides are infeasible together with all bounds: filter the bounds.
    for (int k = 1; k <= w.mlocon; ++k) w.iissetloconlist(k) = w.iisloconlist(k);
    for (int k = 1; k <= w.mupcon; ++k) w.iissetupconlist(k) = w.iisupconlist(k);
    w.msetlocon = w.mlocon, w.msetupcon = w.mupcon;
    w.mtestlocon = w.mtestupcon = w.mtestlo = w.mtestup = 0;
    w.mlo = w.mup = 0;
    trace(40, {">>> calling deletion filter"});
    w.loop_rows = 0;
    zaniisdeletionfilter_(xlo, xup, n, m, args, status, emptyvar, found);
    if (!goesOn(status)) w.zanstatusin = status;
    return;
  }
}

void zaniisadddelfilter_(Array1<double>& xlo, Array1<double>& xup, int n, int m,
                         zanmainargs& args, int& status, int& emptyvar, int& found) {
  ZanIisWork& w = zaniiswork;
  found = 0;
  trace(40, {">>> entered addition deletionfilter"});
  trace(40, {">>> printing iterations"});
  for (int i = 1; i <= w.locon.size(); ++i) w.locon(i) = w.upcon(i) = 0;
  Pass p{xlo, xup, n, m, args, status, emptyvar};
  int keeplo = w.msetlocon, keepup = w.msetupcon;
  bool infeasible = false;
  for (int k = 1; k <= w.msetlocon && !infeasible; ++k) {
    w.locon(w.iissetloconlist(k)) = 1;
    const int c = test(p);
    if (!goesOn(status)) return;
    if (c == 2) infeasible = true, keeplo = k, keepup = 0;
  }
  for (int k = 1; k <= w.msetupcon && !infeasible; ++k) {
    w.upcon(w.iissetupconlist(k)) = 1;
    const int c = test(p);
    if (!goesOn(status)) return;
    if (c == 2) infeasible = true, keepup = k;
  }
  w.msetlocon = keeplo, w.msetupcon = keepup;
  for (int i = 1; i <= w.locon.size(); ++i) w.locon(i) = w.upcon(i) = 0;
  for (int k = 1; k <= keeplo; ++k) w.locon(w.iissetloconlist(k)) = 1;
  for (int k = 1; k <= keepup; ++k) w.upcon(w.iissetupconlist(k)) = 1;
  // Only a prefix proven infeasible (or all of S) is a known infeasible set.
  if (zaniiscopytopreproc_(m) != 0) return;
  trace(40, {">>> calling deletion filter"});
  w.loop_rows = 1;
  zaniisdeletionfilter_(xlo, xup, n, m, args, status, emptyvar, found);
}
