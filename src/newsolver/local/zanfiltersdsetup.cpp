// Set-up of the filter-SQP wrapper: the linear parts, the gradient layout, the bounds and the
// workspace estimate.
#include <algorithm>
#include <climits>

#include "newsolver/local/zanfiltersd.h"
#include "newsolver/local/zannlpform.h"

namespace zanfiltersdsetup {

namespace {
// Regroups the driver's column-wise matrix by constraint, using the same scheme twice: count the
// entries per row, sum the counts into starts, then fill through a moving cursor. listlinobj has
// to come first, because packgradients reads its list, its count through nelinobj, and J.
// packlinear has to come after packgradients, which uses starts and rowpos as scratch, whereas the
// callbacks later read the starts that packlinear leaves. The bounds and the workspace estimate
// are independent of these steps.
constexpr double kBoundCap = 1e20;

bool islinear(int r, int j, int iobj, int nncon, int nnjac) {
  return r != iobj && (r > nncon || j > nnjac);
}
}  // namespace

int countlinear(int n, const Array1<int>& ia, const Array1<int>& ja, int iobj, int nncon,
                int nnjac) {
  int count = 0;
  for (int j = 1; j <= n; ++j)
    for (int l = ja(j); l < ja(j + 1); ++l)
      if (islinear(ia(l), j, iobj, nncon, nnjac)) ++count;
  return count;
}

int listlinobj(int n, const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja,
               int iobj, int nnobj, int& J) {
  ZanNlpsRecord& r = zannlpsstruct;
  J = nnobj;
  if (iobj <= 0) return 0;
  int count = 0;
  for (int j = 1; j <= n; ++j) {
    // Only the last entry of a column is tested, so an objective entry stored earlier in its
    // column would not be found.
    const int last = ja(j + 1) - 1;
    if (last < ja(j) || ia(last) != iobj) continue;   // an empty column lists nothing
    ++count;
    r.xind(count) = j;
    r.cobj(count) = a(last);
    // J is the length of the objective's gradient vector. With nnobj = 2 and entries in columns 1,
    // 3 and 5, three are listed but J is 4, as column 1 already has a position.
    if (j > nnobj) ++J;
  }
  return count;
}

void packgradients(int m, int n, const Array1<double>& a, const Array1<int>& ia,
                   const Array1<int>& ja, int iobj, int nnobj, int nncon, int nnjac, int J,
                   int maxa) {
  ZanFiltersdRecord& z = zanfiltersdstruct;
  const ZanNlpsRecord& r = zannlpsstruct;
  Array1<double>& ws = z.ws;
  Array1<int>& la = z.lws;   // la(k) is lws position k
  // Each nonlinear objective variable gets a position equal to its own number, which lets
  // gradients_ write g(i) directly; the value stays 0 until then.
  for (int j = 1; j <= nnobj; ++j) {
    la(j) = j;
    ws(j) = 0.0;
  }
  int p = nnobj;
  for (int k = 1; k <= z.nelinobj; ++k) {
    if (r.xind(k) <= nnobj) continue;
    ++p;
    la(p) = r.xind(k);
    ws(p) = r.cobj(k);
  }
  // Entries per constraint, then their starts (1-based within the constraint part).
  for (int i = 1; i <= m + 1; ++i) z.starts(i) = 0;
  // Counts go one place to the right so that the running sum turns them into starts: counts 2, 0,
  // 3 become 1, 3, 3, 6, and an empty constraint has equal neighbours.
  for (int j = 1; j <= n; ++j)
    for (int l = ja(j); l < ja(j + 1); ++l)
      if (ia(l) != iobj) ++z.starts(constraintof(ia(l), iobj) + 1);
  z.starts(1) = 1;
  for (int i = 2; i <= m + 1; ++i) z.starts(i) += z.starts(i - 1);
  for (int i = 1; i <= m; ++i) z.rowpos(i) = z.starts(i);
  int nd = 0;
  for (int j = 1; j <= n; ++j) {
    for (int l = ja(j); l < ja(j + 1); ++l) {
      if (ia(l) == iobj) continue;
      const int i = constraintof(ia(l), iobj);
      const int pos = J + z.rowpos(i)++;
      ws(pos) = a(l);
      la(pos) = j;
      // The k-th block entry met in this column-by-column walk takes the k-th derivative in dg, so
      // the walk must keep the order in which the evaluation fills dg. The size test stops writes
      // past the end of dgmap.
      if (i <= nncon && j <= nnjac && nd < z.dgmap.size()) z.dgmap(++nd) = pos;
    }
  }
  // la(0) points to the table of vector starts behind the maxa indices. With maxa = 9, J = 4 and
  // starts 1, 3, 3, 6, la(0) is 10 and la(10..14) is 1, 5, 7, 7, 10, the last being one past the
  // final entry.
  la(0) = maxa + 1;
  la(maxa + 1) = 1;
  for (int i = 1; i <= m + 1; ++i) la(maxa + 1 + i) = J + z.starts(i);
  for (int k = 1; k <= maxa; ++k) ws(maxa + k) = ws(k);
}

void packlinear(int m, int n, const Array1<double>& a, const Array1<int>& ia,
                const Array1<int>& ja, int iobj, int nncon, int nnjac) {
  ZanFiltersdRecord& z = zanfiltersdstruct;
  for (int i = 1; i <= m + 1; ++i) z.starts(i) = 0;
  for (int j = 1; j <= n; ++j)
    for (int l = ja(j); l < ja(j + 1); ++l)
      if (islinear(ia(l), j, iobj, nncon, nnjac)) ++z.starts(constraintof(ia(l), iobj) + 1);
  z.starts(1) = 1;
  for (int i = 2; i <= m + 1; ++i) z.starts(i) += z.starts(i - 1);
  // The cursor is a separate copy, as starts must stay intact for addlinearparts.
  for (int i = 1; i <= m; ++i) z.rowpos(i) = z.starts(i);
  for (int j = 1; j <= n; ++j) {
    for (int l = ja(j); l < ja(j + 1); ++l) {
      if (!islinear(ia(l), j, iobj, nncon, nnjac)) continue;
      const int k = z.rowpos(constraintof(ia(l), iobj))++;
      z.alinpart(k) = a(l);
      z.cols(k) = j;
    }
  }
}

void setbounds(int mrows, int n, const Array1<double>& xl, const Array1<double>& xu,
               const Array1<double>& rl, const Array1<double>& ru, int iobj,
               const Array1<double>& x) {
  ZanNlpsRecord& r = zannlpsstruct;
  for (int j = 1; j <= n; ++j) {
    r.bl(j) = xl(j);
    r.bu(j) = xu(j);
  }
  // i runs on from the variables and skips the objective row, so a constraint's bounds sit at n
  // plus its solver number.
  int i = n;
  for (int row = 1; row <= mrows; ++row) {
    if (row == iobj) continue;
    ++i;
    r.bl(i) = rl(row);
    r.bu(i) = ru(row);
  }
  // Lower bounds are limited only from below and upper bounds only from above.
  for (int k = 1; k <= i; ++k) {
    r.bl(k) = std::max(r.bl(k), -kBoundCap);
    r.bu(k) = std::min(r.bu(k), kBoundCap);
  }
  for (int j = 1; j <= n; ++j) r.xs(j) = x(j);
  for (int k = n + 1; k <= i; ++k) r.xs(k) = 0.0;
}

}  // namespace zanfiltersdsetup

namespace {

// The estimate's terms; capped selects the cap of 501 on the nonlinear size.
long long workspaceterms(int m, int n, int ne, int nnobj, int nnjac, int nncon, int nejac,
                         bool capped) {
  const long long s = std::max(nncon, nnjac);
  // The quadratic term below grows with T: a size of 100 gives T = 101 and 5151 words, while the
  // cap holds it at 501 and 125751 words.
  const long long T = !capped || s <= 499 ? s + 1 : 501;
  const long long P = std::max({nnjac, nnobj, 1});
  // Integer division gives the whole number of entries per column; the guard covers n = 0, and the
  // estimate uses at least 10.
  const long long ratio = n > 0 ? ne / n : 0;
  long long L = P + T * (T + 1) / 2 + 12 * T + 18LL * m + 4LL * n + 5 * std::max(P, T + m) +
                2LL * nnobj + 5LL * nncon + 2LL * nejac +
                18 * std::min(T + m, static_cast<long long>(n)) * std::max(ratio, 10LL) + 30000;
  if (nncon > 0) L += 3LL * m + 2LL * n;
  return L;
}

// The terms are summed in 64 bits and limited here, so a huge estimate becomes INT_MAX instead of
// wrapping.
int toint(long long v) { return static_cast<int>(std::min(v, static_cast<long long>(INT_MAX))); }

}  // namespace

void zannlpfiltersddim_(const int& m, const int& n, const int& ne, const int& nnobj,
                        const int& nnjac, const int& nncon, const int& nejac, const int& maxu,
                        const int& maxiu, const int& maxla, int& lenws, int& lenlws) {
  const long long L = workspaceterms(m, n, ne, nnobj, nnjac, nncon, nejac, true);
  const long long floor = static_cast<long long>(maxiu) + maxu + 4LL * maxla;
  lenws = lenlws = toint(std::max(L, floor));
}

// Without the cap, a nonlinear size of 1000 gives T = 1001 and 501501 words for the quadratic term
// alone.
void zanficore_(const int& m, const int& n, const int& ne, const int& nnobj, const int& nnjac,
                const int& nncon, const int& nejac, const int&, const int&, const int&,
                int& length) {
  length = toint(workspaceterms(m, n, ne, nnobj, nnjac, nncon, nejac, false));
}
