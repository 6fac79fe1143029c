// The report of the infeasibility analysis: the counts line on the screen, in the summary and
// in the results file, the listing of the set's constraints and variables in the results
// file, and the two debug dumps of the analysis.
#include "newsolver/iis/zaniisfrontend.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/iis/zaniis.h"
#include "newsolver/iis/zaniiswork.h"

namespace {

// Merges two increasing index lists into distinct indices with side 0 (first list only),
// 1 (second only) or 2 (both).
int merge(const Array1<int>& lo, int mlo, const Array1<int>& up, int mup, Array1<int>& idx,
          Array1<int>& side) {
  int a = 1, b = 1, count = 0;
  while (a <= mlo || b <= mup) {
    const bool takeLo = b > mup || (a <= mlo && lo(a) < up(b));
    const bool both = a <= mlo && b <= mup && lo(a) == up(b);
    ++count;
    if (both) {
      idx(count) = lo(a++), side(count) = 2, ++b;
    } else if (takeLo) {
      idx(count) = lo(a++), side(count) = 0;
    } else {
      idx(count) = up(b++), side(count) = 1;
    }
  }
  return count;
}

// Written after the counts line (after the listing in the results file) when a test could not
// decide: the filters keep a member whose test was inconclusive, so the set is infeasible but
// may hold members it does not need.
constexpr const char* kMayBeReducible =
    " The set may not be irreducible: some feasibility tests were inconclusive.";

void reducibleNote(int unit) {
  if (zaniiswork.inconclusive != 0) zanio::write(unit, "(a)", {kMayBeReducible});
}

void memoryMessage() {
  zanio::writefree(zanio::kScreen, {"Not enough memory for IIS structures"});
}

void list(int unit, const char* what, const char* where, const Array1<int>& a, int count) {
  if (count <= 0) return;
  zanio::writefree(unit, {">>> the", what, where, "are"});
  for (int k = 1; k <= count; ++k) zanio::writefree(unit, {">>>", k, a(k)});
}

void family(int unit, const char* where, const ZanIisFamily& f) {
  zanio::writefree(unit, {">>> mlocon, mupcon, mlo, mup:", f.mlocon, f.mupcon, f.mlo, f.mup});
  list(unit, "lower bounded rows", where, f.locon, f.mlocon);
  list(unit, "upper bounded rows", where, f.upcon, f.mupcon);
  list(unit, "lower bounded variables", where, f.lovar, f.mlo);
  list(unit, "upper bounded variables", where, f.upvar, f.mup);
}

}  // namespace

void zaniiswritecounts_(int unit, int nrows, int ncols) {
  zanio::writeno(unit, "(a)", {" IIS contains "});
  zanwriteint_(unit, nrows);
  zanio::writeno(unit, "(a)", {nrows == 1 ? "row and " : "rows and "});
  zanwriteint_(unit, ncols);
  zanio::writeno(unit, "(a)", {ncols == 1 ? "column " : "columns "});
  zanio::write(unit, "(a)", {unit == zanio::kResults ? "as follows:" : ""});
}

void zaniisprintiis_(int& found) {
  const ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  Array1<int> rows, rowsides, cols, colsides;
  if (zanmem::zanchksizeint(rows, std::max(w.mlocon + w.mupcon, 1)) != 0 ||
      zanmem::zanchksizeint(rowsides, std::max(w.mlocon + w.mupcon, 1)) != 0 ||
      zanmem::zanchksizeint(cols, std::max(w.mlo + w.mup, 1)) != 0 ||
      zanmem::zanchksizeint(colsides, std::max(w.mlo + w.mup, 1)) != 0) {
    memoryMessage();
    found = 0;
    w.zanstatusin = 7;
    return;
  }
  const int ncols = merge(w.iislovarlist, w.mlo, w.iisupvarlist, w.mup, cols, colsides);
  const int nrows = merge(w.iisloconlist, w.mlocon, w.iisupconlist, w.mupcon, rows, rowsides);
  if (s.prlevel > 0) zaniiswritecounts_(zanio::kScreen, nrows, ncols);
  if (s.prlevel > 0) reducibleNote(zanio::kScreen);
  if (s.summary > 0) zaniiswritecounts_(zanio::kSummary, nrows, ncols);
  if (s.summary > 0) reducibleNote(zanio::kSummary);
  if (s.results != 0 && zanio::isopen(zanio::kResults)) {
    zaniiswritecounts_(zanio::kResults, nrows, ncols);
    // The front end holds the names: its results stream writes through the open unit, so
    // the later results output follows the listing.
    if (&zannlpopenresults_ == nullptr || &zannlpreciis_ == nullptr) return;
    zannlpopenresults_();
    zannlpreciis_(rows, rowsides, cols, colsides, nrows, ncols, 1);
    if (&zannlpcloseresults_ != nullptr) zannlpcloseresults_();
    reducibleNote(zanio::kResults);
  }
}

void zaniisprintstruct_(int debug, int dout) {
  if (debug == 0) return;
  zanio::writefree(dout, {">>> printing the iis data structures"});
  family(dout, "in the IIS", zaniisfamilyi());
  family(dout, "in the test set", zaniisfamilys());
  family(dout, "in the feasibility test set", zaniisfamilyt());
}

void zaniisprintdebug_(const Array1<double>& xlo, const Array1<double>& xup, int m, int n,
                       int debug, int dout) {
  if (debug < 40) return;
  const ZanSpace& s = zanspace;
  const ZanIisWork& w = zaniiswork;
  zanio::writefree(dout, {">>> the row bounds are"});
  for (int i = 1; i <= m && i <= s.lr.size(); ++i)
    zanio::writefree(dout, {">>>", i, s.lr(i), s.ur(i)});
  for (int r = 1; r < zannlpcore::s.mlin && r <= s.urlin.size(); ++r)
    zanio::writefree(dout, {">>>", r, s.lrlin(r), s.urlin(r)});
  zanio::writefree(dout, {">>> the original variable bounds are"});
  for (int j = 1; j <= s.norig && j <= s.xloorig.size(); ++j)
    zanio::writefree(dout, {">>>", j, s.xloorig(j), s.xuporig(j)});
  zanio::writefree(dout, {">>> the variable bounds in zanspace are"});
  for (int j = 1; j <= n && j <= xlo.size(); ++j)
    zanio::writefree(dout, {">>>", j, xlo(j), xup(j)});
  zanio::writefree(dout, {">>> the logical arrays values are"});
  for (int i = 1; i <= m && i <= w.locon.size(); ++i)
    zanio::writefree(dout, {">>>", i, w.locon(i), w.upcon(i)});
  for (int j = 1; j <= s.norig && j <= w.lovar.size(); ++j)
    zanio::writefree(dout, {">>>", j, w.lovar(j), w.upvar(j)});
}
