// Front-end reports for the solver core: the summary and results streams, the missing-bound
// line and the infeasible-set listing. The expression detail is in zanfeexpression.cpp.
#include "frontend/zanfereports.h"

#include <fstream>
#include <sstream>
#include <string>

#include "frontend/zanfereportsimpl.h"
#include "frontend/zanjacobian.h"
#include "frontend/zanoptions.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanunits.h"

namespace {

/// One of the two streams: its unit, its file name and who holds the connection.
struct Stream {
  int unit;
  const char* file;
  bool open = false;
  bool ours = false;   ///< this module connected the unit and closes it again
};

Stream g_summary{zanio::kSummary, isumfname};
Stream g_results{zanio::kResults, iresfname};

/// The unit starts a file from its beginning, so the text already there is written again.
bool openforappend(int unit, const char* file) {
  // A non-zero result ends the attempt before the file is read or opened, so the stream stays
  // closed and the reports on it print nothing.
  if (zanio::holdresult(file) != 0) return false;
  std::string existing;
  // The old text must be in memory before the unit is opened, because opening starts the file from
  // its beginning. Binary mode keeps the bytes as they are. If there is no file yet, existing
  // stays empty and the open still goes ahead.
  if (std::ifstream in(file, std::ios::binary); in) {
    std::ostringstream all;
    all << in.rdbuf();
    existing = all.str();
  }
  if (zanio::open(unit, file, zanio::OpenStatus::kUnknown) != 0) return false;
  zanio::writeraw(unit, existing);
  return true;
}

// Opening twice is harmless, as the second call returns at once. A unit that is already connected
// is borrowed (ours stays false); otherwise the file is opened here and closestream must close it.
void openstream(Stream& s) {
  if (s.open) return;
  if (zanio::isopen(s.unit)) {
    s.open = true;
    s.ours = false;
    return;
  }
  // After a failure both flags are false, so the unit queries give -1 and a later open call tries
  // again.
  s.open = openforappend(s.unit, s.file);
  s.ours = s.open;
}

// Only a connection made here is closed. A borrowed one is flushed and left to its holder. Both
// flags are then cleared, so a second close does nothing and the next open decides ownership
// afresh.
void closestream(Stream& s) {
  if (!s.open) return;
  if (s.ours) {
    zanio::close(s.unit);
  } else {
    zanio::flush(s.unit);
  }
  s.open = s.ours = false;
}

const char* sidename(int kind) {
  if (kind == 0) return "Lower";
  if (kind == 1) return "Upper";
  return "Both";
}

// r counts original rows from 1, while mapmorig is indexed from 0 and gives the row's present
// index: r = 1 reads mapmorig[0]. A number outside the map, an unknown row or a row without a name
// gives the empty string, so the result can go straight to %s.
const char* rowname(int r) {
  if (r < 1 || r > static_cast<int>(mapmorig.size())) return "";
  const zanrow* row = get_ind_row(mapmorig[static_cast<std::size_t>(r - 1)]);
  return row != nullptr && row->name != nullptr ? row->name : "";
}

// The caller has already checked t against the table. An argument above n is an auxiliary column,
// so the line speaks of a composition instead of naming it.
void logrelation(int unit, int t, int n, const Array1<int>& logx) {
  if (logx(t) > n) {
    zanio::cprintf(unit, " in log composition\n");
  } else {
    zanio::cprintf(unit, " in relation log(%s)\n", zanfecolumnname(logx(t)));
  }
}

// Here the constant is the base and the variable the exponent: powp(t) = 2 with an original column
// x prints "2^x". Only the size of powx is checked before the call, so powp must be at least as
// long.
void powerrelation(int unit, int t, int n, const Array1<int>& powx, const Array1<double>& powp) {
  if (powx(t) > n) {
    zanio::cprintf(unit, " that appears as an exponent of %lg\n", powp(t));
  } else {
    zanio::cprintf(unit, " in relation %lg^%s\n", powp(t), zanfecolumnname(powx(t)));
  }
}

// The mirror image of powerrelation: the variable is the base and the constant the exponent, so
// monop(t) = 3 with an original column x prints "x^3".
void monomialrelation(int unit, int t, int n, const Array1<int>& monox,
                      const Array1<double>& monop) {
  if (monox(t) > n) {
    zanio::cprintf(unit, " when raised to the power of %lg\n", monop(t));
  } else {
    zanio::cprintf(unit, " in relation %s^%lg\n", zanfecolumnname(monox(t)), monop(t));
  }
}

void bilinearrelation(int unit, int t, int n, const Array1<int>& bilx, const Array1<int>& bily,
                      const Array1<int>& bilw) {
  // The wording depends on which of the three columns are original. With n = 5, factors 2 and 3
  // print as a product of their names. With factors 7 and 3 and result 1, factor 7 has no model
  // name, so the relation is turned round and printed as column 1 divided by column 3.
  const bool xorig = bilx(t) <= n, yorig = bily(t) <= n;
  if (xorig && yorig) {
    zanio::cprintf(unit, " in relation %s*%s\n", zanfecolumnname(bilx(t)),
                   zanfecolumnname(bily(t)));
  } else if (!xorig && !yorig) {
    zanio::cprintf(unit, " in bilinear or rational composition\n");
  } else if (bilw(t) > n) {
    zanio::cprintf(unit, " in bilinear or rational composition\n");
  } else {
    zanio::cprintf(unit, " in relation %s/%s\n", zanfecolumnname(bilw(t)),
                   zanfecolumnname(xorig ? bilx(t) : bily(t)));
  }
}

/// A term number the table holds.
bool within(int t, int count, int size) { return t >= 1 && t <= count && t <= size; }

}  // namespace

const char* zanfecolumnname(int j) {
  const zancolumn* c = get_ind_col(j);
  return c != nullptr && c->name != nullptr ? c->name : "";
}

int zanfesummaryunit() { return g_summary.open ? g_summary.unit : -1; }

int zanferesultsunit() { return g_results.open ? g_results.unit : -1; }

void zannlpopensummary_() { openstream(g_summary); }
void zannlpclosesummary_() { closestream(g_summary); }
void zannlpopenresults_() { openstream(g_results); }
void zannlpcloseresults_() { closestream(g_results); }

void zannlpprintrelation_(const int& kind, const int& v, const int& t, const int& n,
                          const int& mlog, const Array1<int>& logx, const Array1<int>& /*logy*/,
                          const int& mpow, const Array1<int>& powx, const Array1<int>& /*powy*/,
                          const Array1<double>& powp, const int& mmono, const Array1<int>& monox,
                          const Array1<int>& /*monoy*/, const Array1<double>& monop,
                          const int& mbil, const Array1<int>& bilx, const Array1<int>& bily,
                          const Array1<int>& bilw) {
  const int unit = zanfesummaryunit();
  if (unit < 0) return;
  zanio::cprintf(unit, " Missing bound");
  if (v > n) {
    zanio::cprintf(unit, " for intermediate expression %s", zanfecolumnname(v));
  } else {
    zanio::cprintf(unit, " for variable %s", zanfecolumnname(v));
  }
  // A term number beyond its table ends the line as an unknown kind does.
  if (kind == 0) {
    zanio::cprintf(unit, "\n");
  } else if (kind == 1 && within(t, mlog, logx.size())) {
    // The number must fit both the count passed in and the array itself, since the helpers index
    // without a check of their own. They also write the newline that ends the line.
    logrelation(unit, t, n, logx);
  } else if (kind == 2 && within(t, mpow, powx.size())) {
    powerrelation(unit, t, n, powx, powp);
  } else if (kind == 3 && within(t, mmono, monox.size())) {
    monomialrelation(unit, t, n, monox, monop);
  } else if (kind == 4 && within(t, mbil, bilx.size())) {
    bilinearrelation(unit, t, n, bilx, bily, bilw);
  }
}

void zannlpreciis_(const Array1<int>& rows, const Array1<int>& rowsides, const Array1<int>& cols,
                   const Array1<int>& colsides, const int& nrows, const int& ncols,
                   const int& destination) {
  int unit = zanio::kScreen;
  if (destination == 1) {
    unit = zanferesultsunit();
    if (unit < 0) return;
  }
  // The loop stops at the smallest of the count and the two array sizes, so a count larger than
  // the arrays shortens the listing and nothing is read past their ends.
  for (int k = 1; k <= nrows && k <= rows.size() && k <= rowsides.size(); ++k)
    zanio::cprintf(unit, "  %s   %s\n", rowname(rows(k)), sidename(rowsides(k)));
  for (int k = 1; k <= ncols && k <= cols.size() && k <= colsides.size(); ++k)
    zanio::cprintf(unit, "  %s   %s\n", zanfecolumnname(cols(k)), sidename(colsides(k)));
}
