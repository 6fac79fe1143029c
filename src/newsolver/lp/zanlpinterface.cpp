// Dispatch layer of the LP layer: every LP and MIP operation goes to the back end chosen by
// lpsol (3 CPLEX, 8 Clp/Cbc) with 0-based indices; other values stop the run.
#include <algorithm>
#include <cfloat>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zancplex.h"
#include "newsolver/lp/zanlplimits.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanosi.h"
#include "newsolver/search/zanpack.h"

// Turns 1-based calls on an LP slot into the differing argument forms of the two back ends. lpsol
// is read afresh by backend() in each operation, and a 0 from it makes the operation end without
// touching a slot. The work arrays of this one shared instance carry what CPLEX wants as lists
// (column indices, bound letters, senses, right-hand sides, ranges), while Clp mostly takes bounds
// and row sides as they are. zanlpinit_ must come first, then zanlpinitlp_ for a slot, then
// loading, changes and solves. Callers grow the work arrays through the two size checks before
// filling them, and a failed growth raises the stop sentinel.
ZanLpInterfaceStruct zanlpinterfacestruct;

namespace {

constexpr int kCplex = 3;
constexpr int kClp = 8;

// One error line of the layer on standard output, with its leading blank.
void say(std::string_view text) { zanio::write(zanio::kScreen, "(1x, a)", {text}); }

// lpsol of the moment: 3 or 8, or 0 after reporting the unusable selection.
int backend() {
  const int lpsol = zanspace.lpsol;
  if (lpsol == kCplex || lpsol == kClp) return lpsol;
  say("this LP solver selection is not available");
  say("change lpsol option and resubmit");
  zannotimeleft_();
  return 0;
}

// Common failure path of the two size checks; the return value 1 that goes with it is left to
// them.
void nomemory() {
  say("Not enough memory to allocate LP interface structures");
  zannotimeleft_();
}

// Sense, rhs and range of rows 1..m into the row work arrays (CPLEX form).
void senses(int m, const Array1<double>& lo, const Array1<double>& up) {
  // The three arrays must already hold m entries, so zanlpcheckrowsize_(m) has to come before
  // this. Their former contents are overwritten, which means a sense form lasts only until the
  // next load or addition.
  ZanLpInterfaceStruct& w = zanlpinterfacestruct;
  const double h = 0.5 * zanspace.infinity;
  for (int i = 1; i <= m; ++i) zanlpsense_(lo(i), up(i), h, w.sense(i), w.rhs(i), w.rngval(i));
}

// Shifts every entry of v(1..n) by d.
void shift(Array1<int>& v, int n, int d) {
  // Used in pairs, -1 before a back-end call and +1 after it, so that the caller's index array
  // serves both numberings without a copy.
  for (int i = 1; i <= n; ++i) v(i) += d;
}

}  // namespace

// The lower side is tested first, so a row with both sides missing becomes 'L' with the back end's
// own infinity as rhs. For ordinary finite sides, lo = 2 and up = 5 give 'R' with rhs 2 and range
// 3, lo = up = 4 gives 'E' with rhs 4, and a missing lo with up = 7 gives 'L' with rhs 7. In the
// 'L' case the upper side is measured against glo, in the other cases against half of infinity.
void zanlpsense_(double lo, double up, double glo, char& sense, double& rhs, double& range) {
  const double h = 0.5 * zanspace.infinity;
  range = 0;
  if (lo < -glo) {
    sense = 'L';
    rhs = up > glo ? zanlpinterfacestruct.lpinfinity : up;
  } else if (up > h) {
    sense = 'G';
    rhs = lo;
  } else {
    rhs = lo;
    // Sides no more than 1e-8 apart count as one equality at lo, and the tiny difference is
    // dropped because range stays 0.
    sense = up - lo > 1e-8 || lo - up > 1e-8 ? 'R' : 'E';
    if (sense == 'R') range = up - lo;
  }
}

int zanlpcheckcolsize_(int n) {
  ZanLpInterfaceStruct& w = zanlpinterfacestruct;
  // The arrays only grow, and the letters and indices depend on the position alone, so entries
  // filled by an earlier, larger call remain right for a shorter one.
  if (n <= w.maxcolsize) return 0;
  if (zanmem::zanchksizechar1(w.lbnd, n) || zanmem::zanchksizechar1(w.ubnd, n) ||
      zanmem::zanchksizeint(w.ibnd, n) || zanmem::zanchksizechar1(w.coltype, n)) {
    nomemory();
    return 1;
  }
  // Set only after all four arrays have grown: a failed attempt keeps the old length, and the next
  // call tries again instead of relying on arrays that are too short.
  w.maxcolsize = n;
  for (int j = 1; j <= n; ++j) w.lbnd(j) = 'L', w.ubnd(j) = 'U', w.ibnd(j) = j - 1;
  return 0;
}

int zanlpcheckrowsize_(int m) {
  ZanLpInterfaceStruct& w = zanlpinterfacestruct;
  // An LP without rows still gets arrays of length 1.
  const int want = m > 0 ? m : 1;
  if (zanmem::zanchksizechar1(w.sense, want) || zanmem::zanchksizereal(w.rhs, want) ||
      zanmem::zanchksizereal(w.rngval, want) || zanmem::zanchksizeint(w.rngind, want) ||
      zanmem::zanchksizeint(w.delidx, want)) {
    nomemory();
    return 1;
  }
  // Records the latest request, which may be smaller than an earlier one; unlike maxcolsize it is
  // not used to skip the growth calls above.
  w.maxrowsize = m;
  return 0;
}

void zanlpinit_(int slots, int threads) {
  ZanLpInterfaceStruct& w = zanlpinterfacestruct;
  const int b = backend();
  if (b == 0) return;
  w.numlp = slots;
  if (b == kCplex) {
    zancplexinit_(slots, threads);
    // The CPLEX infinity is read once for all slots, and only while time is left, so a stop raised
    // during opening leaves lpinfinity as it was. For Clp it is read per slot in zanlpinitlp_.
    if (zantimeleft_() > 0) zancplexgetinfinity_(w.lpinfinity);
  } else {
    zanosiinit_(slots, threads);
  }
}

void zanlpinitlp_(int k) {
  const int b = backend();
  if (b == 0) return;
  // With two slots, 0 and 1 pass. Before zanlpinit_ has run numlp is 0, so any k is refused.
  if (k < 0 || k >= zanlpinterfacestruct.numlp) {
    say("Invalid lp index in zanlpinitlp.");
    zannotimeleft_();
    return;
  }
  if (b == kCplex) {
    zancplexinitlp_(k);
  } else {
    zanosiinitlp_(k);
    zanosigetinfinity_(k, zanlpinterfacestruct.lpinfinity);
  }
}

void zanlpfree_(int k) {
  const int b = backend();
  if (b == kCplex) zancplexfree_(k);
  if (b == kClp) zanosifree_(k);
}

void zanlpexit_() {
  const int b = backend();
  if (b == kCplex) zancplexexit_();
  if (b == kClp) zanosiexit_();
  // Cleared even when lpsol is unusable and no back end was closed.
  zanspace.lpinit = 0;
}

void zanlpcloneprob_(int k, int j) {
  const int b = backend();
  if (b == kCplex) zancplexcloneprob_(k, j);
  if (b == kClp) zanosicloneprob_(k, j);
}

void zanlprowtocol_(int m, int n, int nnz, const Array1<double>& a, const Array1<int>& ia,
                    const Array1<int>& ja, std::vector<double>& ca, std::vector<int>& cstart,
                    std::vector<int>& ccount, std::vector<int>& crow) {
  // A counting sort in two passes over the entries. Rows {column 1: 5, column 2: 6} and {column 1:
  // 7} give counts 2, 1, starts 0, 2, 3, values 5, 7, 6 and row indices 0, 1, 0. The counts come
  // from ja(1..nnz) and the placement from ia, so ia(m+1) - 1 must equal nnz.
  ca.assign(static_cast<std::size_t>(nnz), 0.0);
  crow.assign(static_cast<std::size_t>(nnz), 0);
  cstart.assign(static_cast<std::size_t>(n) + 1, 0);
  ccount.assign(static_cast<std::size_t>(n), 0);
  for (int p = 1; p <= nnz; ++p) ++ccount[static_cast<std::size_t>(ja(p) - 1)];
  for (int j = 0; j < n; ++j)
    cstart[static_cast<std::size_t>(j) + 1] =
        cstart[static_cast<std::size_t>(j)] + ccount[static_cast<std::size_t>(j)];
  // A moving copy of the starts, one write position per column, so that cstart itself stays intact
  // for the back end. The last start is left out because it only marks the end.
  std::vector<int> next(cstart.begin(), cstart.end() - 1);
  for (int i = 1; i <= m; ++i)
    for (int p = ia(i); p < ia(i + 1); ++p) {
      // Rows are visited in increasing order and each write advances its column's position, which
      // is what puts the row indices of a column in order.
      const auto at = static_cast<std::size_t>(next[static_cast<std::size_t>(ja(p) - 1)]++);
      ca[at] = a(p);
      crow[at] = i - 1;
    }
}

void zanlploadprobrowmajor_(int k, int n, const Array1<double>& cost, const Array1<double>& lb,
                            const Array1<double>& ub, int m, int nnz,
                            const Array1<double>& rowlo, const Array1<double>& rowup,
                            const Array1<double>& a, const Array1<int>& ia,
                            const Array1<int>& ja) {
  const int b = backend();
  if (b == 0) return;
  std::vector<double> ca;
  std::vector<int> cstart, ccount, crow;
  try {
    zanlprowtocol_(m, n, nnz, a, ia, ja, ca, cstart, ccount, crow);
  } catch (const std::bad_alloc&) {
    say("not enough memory for lp problem input");
    return;
  }
  if (zanlpcheckrowsize_(m) != 0) return;
  // Clp takes both row sides directly; the sense form below is needed for CPLEX only.
  if (b == kClp) {
    zanosiloadprob_(k, n, m, cstart.data(), crow.data(), ca.data(), lb.data(), ub.data(),
                    cost.data(), rowlo.data(), rowup.data());
    return;
  }
  senses(m, rowlo, rowup);
  const ZanLpInterfaceStruct& w = zanlpinterfacestruct;
  zancplexloadprob_(k, n, m, 1, cost.data(), w.rhs.data(), w.sense.data(), cstart.data(),
                    ccount.data(), crow.data(), ca.data(), lb.data(), ub.data(),
                    w.rngval.data());
}

void zanlpaddrows_(int k, int m, int nnz, const Array1<double>& rowlo,
                   const Array1<double>& rowup, const Array1<double>& a, Array1<int>& ia,
                   Array1<int>& ja) {
  const int b = backend();
  if (b == 0 || m <= 0) return;
  if (zanlpcheckrowsize_(m) != 0) return;
  ZanLpInterfaceStruct& w = zanlpinterfacestruct;
  // From here to the restoring shifts there must be no early return, or the caller's arrays would
  // stay 0-based. ia has m + 1 entries, the end mark included: 1, 3, 4 becomes 0, 2, 3 and back.
  shift(ia, m + 1, -1);
  shift(ja, nnz, -1);
  if (b == kClp) {
    zanosiaddrows_(k, m, ia.data(), ja.data(), a.data(), rowlo.data(), rowup.data());
  } else {
    // Must be read before the append: the old row count is the 0-based index of the first new row.
    // With 10 rows present, the third added row is 12 - 0-based, the value before + i - 1.
    const int before = zancplexnumrows_(k);
    senses(m, rowlo, rowup);
    zancplexaddrows_(k, m, nnz, w.rhs.data(), w.sense.data(), ia.data(), ja.data(), a.data());
    int nr = 0;
    // The append carries no range values, so ranged rows get theirs in a second call. rhs has been
    // used by then and serves as the packed list of ranges, in step with rngind.
    for (int i = 1; i <= m; ++i)
      if (w.sense(i) == 'R') ++nr, w.rngind(nr) = before + i - 1, w.rhs(nr) = w.rngval(i);
    if (nr > 0) zancplexchgrngval_(k, nr, w.rngind.data(), w.rhs.data());
  }
  shift(ia, m + 1, 1);
  shift(ja, nnz, 1);
}

void zanlpdelrows_(int k, int first, int last) {
  const int b = backend();
  if (b == 0 || last < first) return;
  if (b == kCplex) {
    // CPLEX takes the inclusive 0-based range itself, whereas Clp needs the rows listed one by
    // one.
    zancplexdelrows_(k, first - 1, last - 1);
    return;
  }
  const int n = last - first + 1;
  if (zanlpcheckrowsize_(n) != 0) return;
  // Deleting rows 4 to 6 lists 3, 4, 5.
  for (int i = 1; i <= n; ++i) zanlpinterfacestruct.delidx(i) = first - 2 + i;
  zanosidelrows_(k, n, zanlpinterfacestruct.delidx.data());
}

void zanlpchgobj_(int k, int n, const Array1<double>& cost) {
  const int b = backend();
  if (b == 0 || zanlpcheckcolsize_(n) != 0) return;
  // ibnd supplies the column list 0..n-1. The Clp call gets no count, so n matters there only for
  // the size check.
  if (b == kCplex) zancplexchgobj_(k, n, zanlpinterfacestruct.ibnd.data(), cost.data());
  else zanosichgobj_(k, cost.data());
}

void zanlpchgbds_(int k, int n, const Array1<double>& lo, const Array1<double>& up) {
  const int b = backend();
  if (b == 0 || zanlpcheckcolsize_(n) != 0) return;
  const ZanLpInterfaceStruct& w = zanlpinterfacestruct;
  if (b == kCplex) {
    // One kind of bound per call: the lower ones under the letter 'L', then the upper ones under
    // 'U', both over the same column list.
    zancplextightenbds_(k, n, w.ibnd.data(), w.lbnd.data(), lo.data());
    zancplextightenbds_(k, n, w.ibnd.data(), w.ubnd.data(), up.data());
    return;
  }
  for (int j = 1; j <= n; ++j) zanosichgcolbound_(k, j - 1, lo(j), up(j));
}

void zanlpchgbd_(int k, int j, double lo, double up) {
  const int b = backend();
  if (b == 0) return;
  const int col = j - 1;
  if (b == kClp) {
    zanosichgcolbound_(k, col, lo, up);
    return;
  }
  // Only the first 'L' and the first 'U' are used, so length 1 is enough; the column index comes
  // from col, not from ibnd.
  if (zanlpcheckcolsize_(1) != 0) return;
  const ZanLpInterfaceStruct& w = zanlpinterfacestruct;
  zancplextightenbds_(k, 1, &col, w.lbnd.data(), &lo);
  zancplextightenbds_(k, 1, &col, w.ubnd.data(), &up);
}

void zanlpchgrowbd_(int k, int i, double lo, double up) {
  const int b = backend();
  if (b == 0) return;
  const int row = i - 1;
  if (b == kClp) {
    zanosichgrowbound_(k, row, lo, up);
    return;
  }
  char sense = 'E';
  double rhs = 0, range = 0;
  // The threshold for a missing lower side is smaller here than in senses, so a side of -0.2 *
  // infinity is infinite in this change but finite in a load.
  zanlpsense_(lo, up, zanspace.infinity / 10, sense, rhs, range);
  zancplexchgsense_(k, 1, &row, &sense);
  zancplexchgrhs_(k, 1, &row, &rhs);
  // Comes last because a range value has meaning only on a row whose sense is already 'R'.
  if (sense == 'R') zancplexchgrngval_(k, 1, &row, &range);
}

void zanlpchgcoef_(int k, int i, int j, double v) {
  const int b = backend();
  if (b == kCplex) zancplexchgcoef_(k, i - 1, j - 1, v);
  if (b == kClp) zanosichgcoef_(k, i - 1, j - 1, v);
}

void zanlpcopycoltype_(int k, int n, const Array1<int>& t) {
  const int b = backend();
  if (b == 0 || zanlpcheckcolsize_(n) != 0) return;
  ZanLpInterfaceStruct& w = zanlpinterfacestruct;
  for (int j = 1; j <= n; ++j) {
    // All types are checked before the back end is called, so an unknown one leaves the slot's
    // column types unchanged.
    if (t(j) < 0 || t(j) > 2) {
      say("Unknown column type");
      zannotimeleft_();
      return;
    }
    w.coltype(j) = t(j) == 0 ? 'C' : t(j) == 1 ? 'B' : 'I';
  }
  if (b == kCplex) {
    zancplexcopycoltype_(k, w.coltype.data());
    return;
  }
  for (int j = 1; j <= n; ++j) {
    // Types 1 and 2 take the same call, so this step does not tell Clp that a binary column is
    // limited to 0 and 1.
    if (t(j) != 0) zanosisetint_(k, j - 1);
    else zanosisetcont_(k, j - 1);
  }
}

void zanlpaddmipsol_(int k, int n, const Array1<double>& x, int effort) {
  const int b = backend();
  if (b == 0 || zanlpcheckcolsize_(n) != 0) return;
  // CPLEX gets its start point here, ahead of the solve. Clp receives one through the start
  // argument of zanlpsolvemip_, which the CPLEX branch there does not pass on.
  if (b == kCplex) zancplexaddmipsol_(k, n, x.data(), effort);
}

void zanlpsolvelp_(int k, Array1<double>& x, Array1<double>& dj, double tlim, int& status,
                   double& objective, int& gotprices, Array1<double>& prices, double cutoff) {
  const int b = backend();
  if (b == 0) {
    // Only the status is set; point, prices and objective keep what the caller had in them.
    status = zanlpstatus::kTrouble;
    return;
  }
  const int alg = zanspace.lpalg;
  // An lpalg outside 1..4 falls back to method 2.
  const int method = alg >= 1 && alg <= 4 ? alg : 2;
  const ZanSpace& s = zanspace;
  // No cutoff: twice the back end's infinity, kept finite when that is already the largest
  // double.
  const double inf = zanlpinterfacestruct.lpinfinity;
  // CPLEX gets the caller's cutoff unchanged. For Clp, an lpinfinity of 1e30 gives 2e30, while
  // DBL_MAX is passed as it is, since doubling it would overflow.
  if (b != kCplex && cutoff > 0.5 * s.infinity) cutoff = inf > 0.5 * DBL_MAX ? inf : 2 * inf;
  const auto solve = [&](double feastol) {
    if (b == kCplex)
      zancplexsolvelp_(k, method, x.data(), dj.data(), tlim, status, objective, s.subopttol,
                       feastol, gotprices, prices.data(), cutoff);
    else
      zanosisolvelp_(k, method, x.data(), dj.data(), tlim, status, objective, s.subopttol,
                     feastol, gotprices, prices.data(), cutoff);
  };
  // Each pass is given the full tlim, so a call that needs the second solve can take about twice
  // that long.
  solve(s.subfeastol);
  // An infeasible LP fathoms a node or empties a box. Below the usual tolerance a row that
  // rounding leaves a hair short of a feasible point could decide that, so the verdict must
  // hold at the usual tolerance too; otherwise the looser solve stands, whose bound is valid,
  // only weaker.
  if (status == zanlpstatus::kInfeasible && s.subfeastol < kLpUsualFeasibilityTolerance)
    solve(kLpUsualFeasibilityTolerance);
}

void zanlpsolvemip_(int k, const Array1<double>& start, Array1<double>& x, double tlim,
                    int& status, double& bound, double& objective, double cutoff, int minnodes,
                    int maxnodes, double relgap, double absgap, int emphasis, int& nsol) {
  const ZanSpace& s = zanspace;
  // Preset so that an unusable lpsol still returns defined values for both; nsol is left alone in
  // that case.
  bound = objective = s.infinity;
  const int b = backend();
  if (b == 0) {
    status = zanlpstatus::kTrouble;
    return;
  }
  // A back end writes a value for every column of the MIP, which can hold more columns than
  // the caller's point (the relaxation's own columns after the variables): those land in
  // scratch, and the caller gets its own entries.
  const int ncols = b == kCplex ? zancplexnumcols_(k) : zanosinumcols_(k);
  // The max keeps a negative column count from turning into a huge unsigned size.
  std::vector<double> wide(static_cast<std::size_t>(std::max(ncols, 0)));
  const bool narrow = x.size() < ncols;
  double* out = narrow ? wide.data() : x.data();
  // Has to follow each solve, since out may point to wide. With 12 columns and an x of 10, the
  // first 10 values are copied and the last two dropped. wide starts at zero, so columns the back
  // end leaves unwritten reach x as 0.
  const auto giveback = [&] {
    if (narrow) std::copy(wide.begin(), wide.begin() + x.size(), x.data());
  };
  if (b == kCplex) {
    // CPLEX solves every MIP at its own, looser feasibility tolerance.
    zancplexsolvemip_(k, out, tlim, status, bound, objective, s.epsa, s.epsr, s.subopttol,
                      s.subfeastol, relgap, absgap, minnodes, maxnodes, cutoff, emphasis, nsol);
    giveback();
    return;
  }
  const auto solve = [&](double feastol) {
    zanosisolvemip_(k, start.data(), out, tlim, status, bound, objective, s.epsa, s.epsr,
                    s.subopttol, feastol, relgap, absgap, minnodes, maxnodes, cutoff, emphasis,
                    nsol);
    giveback();
  };
  solve(s.subfeastol);
  // An infeasible MIP fathoms its node: as for the LP, the verdict must hold at the usual
  // tolerance too, or the looser solve stands.
  if (status == zanlpstatus::kInfeasible && s.subfeastol < kLpUsualFeasibilityTolerance) {
    // Puts the presets back so that nothing from the rejected first verdict remains if the second
    // solve writes neither value.
    bound = objective = s.infinity;
    solve(kLpUsualFeasibilityTolerance);
  }
  if (status == zanlpstatus::kTrouble && s.debug > 9)
    zanio::writefree(s.dout, {">>> MIP solve of slot " + std::to_string(k) +
                                  " failed: the node keeps its LP bound"});
}

void zanlpmipsoln_(int k, int i, Array1<double>& x, double& objective) {
  const int b = backend();
  if (b == kCplex) zancplexgetpoolsoln_(k, i - 1, x.data(), objective);
  if (b == kClp) zanosigetpoolsoln_(k, i - 1, x.data(), objective);
}

void zanlpstrongbranch_(int k, int n, int itlim, Array1<int>& cols, Array1<double>& down,
                        Array1<double>& up, const Array1<double>& x) {
  const int b = backend();
  if (b == 0) return;
  // The caller's column list is shifted in place and restored after the call. down and up go by
  // position in that list, not by column number. Only Clp is handed the values x.
  shift(cols, n, -1);
  if (b == kCplex) zancplexstrongbranch_(k, cols.data(), n, itlim, down.data(), up.data());
  else zanosistrongbranch_(k, cols.data(), n, itlim, down.data(), up.data(), x.data());
  shift(cols, n, 1);
}

void zanlpgetbase_(int k, Array1<int>& cstat, Array1<int>& rstat, int& flag) {
  // With an unusable lpsol neither branch runs and flag keeps the caller's value, so it should be
  // 0 on entry.
  const int b = backend();
  if (b == kCplex) zancplexgetbase_(k, cstat.data(), rstat.data(), flag);
  if (b == kClp) zanosigetbase_(k, cstat.data(), rstat.data(), flag);
}

void zanlpcopybase_(int k, const Array1<int>& cstat, const Array1<int>& rstat) {
  const int b = backend();
  if (b == kCplex) zancplexcopybase_(k, cstat.data(), rstat.data());
  if (b == kClp) zanosicopybase_(k, cstat.data(), rstat.data());
}

void zanlpcompressbase_(double* rec, const Array1<int>& cstat, const Array1<int>& rstat,
                        const Array1<int>& cutstat, int ncols, int nroot, int ncuts) {
  // The packing is the same for both back ends; backend() only serves as the check that lpsol is
  // usable.
  if (backend() != 0) zancompressbase_(rec, cstat, rstat, cutstat, ncols, nroot, ncuts);
}

void zanlpuncompressbase_(const double* rec, Array1<int>& cstat, Array1<int>& rstat,
                          Array1<int>& cutstat, int ncols, int nroot, int& ncuts) {
  if (backend() != 0) zanuncompressbase_(rec, cstat, rstat, cutstat, ncols, nroot, ncuts);
}

void zanlpwriteprob_(int k) {
  const int b = backend();
  if (b == kCplex) zancplexwriteprob_(k);
  if (b == kClp) zanosiwriteprob_(k);
}

void zanlpnumnz_(int k, int& count) {
  const int b = backend();
  // count keeps its former value when lpsol is unusable, here and in the three queries that
  // follow.
  if (b != 0) count = b == kCplex ? zancplexnumnz_(k) : zanosinumnz_(k);
}

void zanlpnumrows_(int k, int& count) {
  const int b = backend();
  if (b != 0) count = b == kCplex ? zancplexnumrows_(k) : zanosinumrows_(k);
}

void zanlpnumcols_(int k, int& count) {
  const int b = backend();
  if (b != 0) count = b == kCplex ? zancplexnumcols_(k) : zanosinumcols_(k);
}

void zanlpitcnt_(int k, int& count) {
  const int b = backend();
  if (b != 0) count = b == kCplex ? zancplexitcnt_(k) : zanosiitcnt_(k);
}

void zanlpchgprobtypelp_(int k, int n) {
  const int b = backend();
  // CPLEX switches the problem type as a whole and ignores n, while Clp has its columns made
  // continuous one at a time, so n must cover all integer ones.
  if (b == kCplex) zancplexchgprobtypelp_(k);
  if (b == kClp)
    for (int j = 0; j < n; ++j) zanosisetcont_(k, j);
}

void zanlpnewcols_(int k, int n, const Array1<double>& cost, const Array1<double>& lo,
                   const Array1<double>& up) {
  const int b = backend();
  if (b == kCplex) zancplexnewcols_(k, n, cost.data(), lo.data(), up.data());
  if (b == kClp) say("this function is not implemented for this solver");
}

void zanlpfreemem_() {
  ZanLpInterfaceStruct& w = zanlpinterfacestruct;
  // These two describe the opened back end rather than memory, so they outlive the reset.
  // maxcolsize does go back to 0, which makes the next zanlpcheckcolsize_ allocate and refill the
  // letters and indices.
  const int numlp = w.numlp;
  const double inf = w.lpinfinity;
  w = {};
  w.numlp = numlp;
  w.lpinfinity = inf;
}
