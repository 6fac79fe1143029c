// The depth-first binary search filter: the constraint sides of the infeasible set are found
// by halving the sides under test, each side of the set for a number of tests that grows with
// the logarithm of the candidates; the bounds then go through the deletion filter.
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/iis/zaniis.h"
#include "newsolver/iis/zaniiswork.h"

namespace {

bool goesOn(int status) { return status == 1 || status == 3; }

void trace(std::initializer_list<zanio::Item> items) {
  if (zanspace.debug > 39) zanio::writefree(zanspace.dout, items);
}

void append(Array1<int>& to, int& count, const Array1<int>& from, int first, int last) {
  for (int k = first; k <= last; ++k) to(++count) = from(k);
}

// Drops the first `first - 1` entries of a T list.
void dropFront(Array1<int>& list, int& count, int first) {
  int kept = 0;
  for (int k = first; k <= count; ++k) list(++kept) = list(k);
  count = kept;
}

void copyRows(Array1<int>& tolo, int& mtolo, Array1<int>& toup, int& mtoup,
              const Array1<int>& lo, int mlo, const Array1<int>& up, int mup) {
  mtolo = mtoup = 0;
  append(tolo, mtolo, lo, 1, mlo);
  append(toup, mtoup, up, 1, mup);
}

// All four lists and counts of one family into another.
void copyAll(const ZanIisFamily& to, const ZanIisFamily& from) {
  copyRows(to.locon, to.mlocon, to.upcon, to.mupcon, from.locon, from.mlocon, from.upcon,
           from.mupcon);
  copyRows(to.lovar, to.mlo, to.upvar, to.mup, from.lovar, from.mlo, from.upvar, from.mup);
}

// Test of I + S + T1 and its outcome: not infeasible, T1 joins S and T becomes T2;
// infeasible, T becomes T1.
void halve(Array1<double>& xlo, Array1<double>& xup, int n, int m, zanmainargs& args,
           int& status, int& emptyvar) {
  ZanIisWork& w = zaniiswork;
  const ZanSpace& s = zanspace;
  trace({">>> testing I + S + T1 for feasibility"});
  trace({">>> testlot1, testupt1", w.testlot1, w.testupt1});
  int testclass = 3;
  zaniistestfeas_(xlo, xup, n, m, args, status, emptyvar, 3, testclass);
  if (!goesOn(status)) return;
  if (testclass == 2) {
    w.mtestlocon = w.testlot1 - 1;
    w.mtestupcon = w.testupt1 - 1;
  } else {
    append(w.iissetloconlist, w.msetlocon, w.iistestloconlist, 1, w.testlot1 - 1);
    append(w.iissetupconlist, w.msetupcon, w.iistestupconlist, 1, w.testupt1 - 1);
    dropFront(w.iistestloconlist, w.mtestlocon, w.testlot1);
    dropFront(w.iistestupconlist, w.mtestupcon, w.testupt1);
  }
  zaniisprintstruct_(s.debug, s.dout);
}

}  // namespace

void zaniisdfbsfilter_(Array1<double>& xlo, Array1<double>& xup, int n, int m,
                       zanmainargs& args, int& status, int& emptyvar, int& found) {
  ZanIisWork& w = zaniiswork;
  const ZanSpace& s = zanspace;
  trace({">>> entered DFBS filter"});
  w.mlocon = w.mupcon = 0;
  w.mlo = w.mup = 0;
  append(w.iislovarlist, w.mlo, w.iissetlolist, 1, w.msetlo);
  append(w.iisupvarlist, w.mup, w.iissetuplist, 1, w.msetup);
  found = 0;
  copyAll(zaniisfamilyt(), zaniisfamilys());
  w.msetlocon = w.msetupcon = w.msetlo = w.msetup = 0;
  zaniisprintstruct_(s.debug, s.dout);
  for (;;) {
    if (++w.loops > w.maxloops) return;
    if (w.mtestlocon + w.mtestupcon > 1) {
      w.testlot1 = w.mtestlocon / 2 + 1;
      w.testupt1 = w.mtestupcon / 2 + 1;
      if (w.testlot1 == 1 && w.testupt1 == 1) w.testlot1 = w.mtestlocon + 1;
      halve(xlo, xup, n, m, args, status, emptyvar);
      if (!goesOn(status)) return;
      continue;
    }
    append(w.iisloconlist, w.mlocon, w.iistestloconlist, 1, w.mtestlocon);
    append(w.iisupconlist, w.mupcon, w.iistestupconlist, 1, w.mtestupcon);
    w.mtestlocon = w.mtestupcon = 0;
    trace({">>> testing iis for feasibility"});
    int testclass = 3;
    zaniistestfeas_(xlo, xup, n, m, args, status, emptyvar, 1, testclass);
    if (!goesOn(status)) return;
    if (testclass == 2) {
      trace({">>> finished loops"});
      copyAll(zaniisfamilys(), zaniisfamilyi());
      w.mtestlocon = w.mtestupcon = w.mtestlo = w.mtestup = 0;
      w.mlo = w.mup = 0;
      trace({">>> calling deletion filter"});
      w.loop_rows = 0;
      zaniisdeletionfilter_(xlo, xup, n, m, args, status, emptyvar, found);
      if (!goesOn(status)) w.zanstatusin = status;
      return;
    }
    copyRows(w.iistestloconlist, w.mtestlocon, w.iistestupconlist, w.mtestupcon,
             w.iissetloconlist, w.msetlocon, w.iissetupconlist, w.msetupcon);
    w.msetlocon = w.msetupcon = 0;
    if (w.mtestlocon + w.mtestupcon < 2) {
      w.testlot1 = w.testupt1 = 1;
      halve(xlo, xup, n, m, args, status, emptyvar);
      if (!goesOn(status)) return;
    }
  }
}
