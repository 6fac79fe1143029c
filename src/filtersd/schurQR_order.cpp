// Orderings of the basis before a factorisation: the start-up's minimum-count ordering of the
// active constraints, and the refactorisation's transversal, block triangular form and
// minimum-count order inside the blocks. Both read only the structure of the columns.
#include <cstdlib>

#include "filtersd/kernels.h"
#include "filtersd/schurQR.h"
#include "newsolver/core/zanunits.h"

namespace filtersd {

namespace {

void message(const std::string& s) {
  if (iprintc.iprint > 0) fline(noutc.nout, s);
}

// Entry range [first, last] of the column of constraint index ic in the index part.
struct Col {
  int first, last;
};
Col col(IV lap, int n, int ic) { return {lap(ic - n + 1), lap(ic - n + 2) - 1}; }

// Exchanges the rows at positions j and k of lr and keeps li in step.
void swap_rows(IV lr, IV li, int j, int k) {
  if (j == k) return;
  iexch_(lr(j), lr(k));
  li(lr(j)) = j;
  li(lr(k)) = k;
}

// ---- start-up ordering -------------------------------------------------------------------

// Row lists of the free rows: the columns with an entry in each, packed in position order.
// plen(r) is the list's first word, pstart(r) its last, pprev(r) its length.
bool build_row_lists(int n, int nu, int nk, IV lai, IV lap, IV lr, IV ilist, IV li, IV plen,
                     IV pstart, IV pprev, RV prof, int space) {
  const int nn = n - nu;
  for (int j = 1; j <= n; ++j) pprev(lr(j)) = 0;
  for (int i = nu + 1; i <= nk; ++i) {
    const int ic = std::abs(ilist(i));
    li(ic) = 0;
    const Col c = col(lap, n, ic);
    for (int k = c.first; k <= c.last; ++k) {
      const int r = lai(k);
      if (li(r) > nn) continue;
      ++li(ic);
      ++pprev(r);
    }
  }
  int total = 0;
  for (int j = 1; j <= nn; ++j) {
    const int r = lr(j);
    plen(r) = total + 1;
    pstart(r) = total;
    total += pprev(r);
  }
  if (total > space) return false;
  for (int i = nu + 1; i <= nk; ++i) {
    const int ic = std::abs(ilist(i));
    const Col c = col(lap, n, ic);
    for (int k = c.first; k <= c.last; ++k) {
      const int r = lai(k);
      if (li(r) > nn) continue;
      prof(++pstart(r)) = static_cast<double>(ic);
    }
  }
  return true;
}

// Tie value: the row counts of the column's rows at positions ifirstr or later.
int tie_value(int n, int ic, int ifirstr, IV lai, IV lap, IV li, IV rowcount) {
  int s = 0;
  const Col c = col(lap, n, ic);
  for (int k = c.first; k <= c.last; ++k)
    if (li(lai(k)) >= ifirstr) s += rowcount(lai(k));
  return s;
}

// Moves the rows of column ic at positions ifirstr..last to the front, in the stored order of
// its entries, lowering the count of every column listed in each moved row. Counts are read and
// written through count(ic).
template <class Count>
void bring_rows_forward(int n, int ic, int& ifirstr, int last, IV lai, IV lap, IV lr, IV li,
                        IV plen, IV pstart, RV prof, Count count) {
  const Col c = col(lap, n, ic);
  for (int k = c.first; k <= c.last; ++k) {
    const int r = lai(k);
    const int pos = li(r);
    if (pos < ifirstr || pos > last) continue;
    swap_rows(lr, li, pos, ifirstr);
    ++ifirstr;
    for (int t = plen(r); t <= pstart(r); ++t) --count(static_cast<int>(prof(t)));
  }
}

}  // namespace

void order_(int n, int nu, int nk, LaV la, IV lr, IV ilist, IV li, IV plen, IV pstart, IV pprev,
            RV prof, int space, int& ifail) {
  ifail = 0;
  if (nu == n) return;
  const int nn = n - nu;
  const IV lai(la.data() + 1);
  const IV lap(la.data() + la(0));
  if (!build_row_lists(n, nu, nk, lai, lap, lr, ilist, li, plen, pstart, pprev, prof, space)) {
    message("not enough space for ws in order:  mxws =" + fint(space));
    ifail = 7;
    return;
  }
  auto count = [&](int ic) -> int& { return li(ic); };
  int ifirstc = nu + 1;
  int ifirstr = 1;
  for (;;) {
    int mcc = n;
    for (int j = ifirstc; j <= nk; ++j) {
      const int ic = std::abs(ilist(j));
      if (li(ic) == 0) {
        iexch_(ilist(j), ilist(ifirstc));
        li(ic) = ifirstr - 1;
        ++ifirstc;
      } else if (li(ic) < mcc) {
        mcc = li(ic);
      }
    }
    if (ifirstc > nk) return;
    int win = 0, best = -1;
    for (int j = ifirstc; j <= nk; ++j) {
      const int ic = std::abs(ilist(j));
      if (li(ic) != mcc) continue;
      const int tv = tie_value(n, ic, ifirstr, lai, lap, li, pprev);
      if (tv > best) {
        best = tv;
        win = ic;
      }
    }
    bring_rows_forward(n, win, ifirstr, nn, lai, lap, lr, li, plen, pstart, prof, count);
  }
}

// ---- refactorisation ordering ---------------------------------------------------------------

namespace {

struct Reorder {
  int n, m2;
  IV lai, lap, lr, lc, li, lbas, plen, pstart, pprev, pnext, cext;
  RV prof;
  int space;

  Col column(int k) const { return col(lap, n, lc(k)); }

  // Cheap search of the column at position j: the next entry, from its resume point towards its
  // first, in a row at position k or later. Returns that position, or 0.
  int cheap(int j, int k) {
    const int ic = lc(j);
    const int first = column(j).first;
    while (li(ic) >= first) {
      const int r = lai(li(ic)--);
      if (li(r) >= k) return li(r);
    }
    return 0;
  }

  // Row of the column at position k by cheap search or, failing that, an augmenting path.
  bool assign(int k) {
    int u = cheap(k, k);
    if (u != 0) {
      swap_rows(lr, li, k, u);
      return true;
    }
    int level = 1;
    lbas(1) = k;
    pnext(1) = column(k).last;
    while (level > 0) {
      const int j = lbas(level);
      const int first = column(j).first;
      bool deeper = false;
      while (pnext(level) >= first) {
        const int jj = li(lai(pnext(level)--));
        if (jj <= m2 || jj >= k || cext(jj) == k) continue;
        cext(jj) = k;
        u = cheap(jj, k);
        if (u != 0) {
          for (int t = 1; t < level; ++t) swap_rows(lr, li, lbas(t), lbas(t + 1));
          swap_rows(lr, li, lbas(level), jj);
          if (u != k) swap_rows(lr, li, jj, u);
          return true;
        }
        lbas(++level) = jj;
        pnext(level) = column(jj).last;
        deeper = true;
        break;
      }
      if (!deeper) --level;
    }
    return false;
  }

  int transversal() {
    for (int k = m2 + 1; k <= n; ++k) {
      li(lc(k)) = column(k).last;   // resume point of the cheap search
      cext(k) = 0;                  // visit stamps
    }
    for (int k = m2 + 1; k <= n; ++k) {
      if (!assign(k)) return 1;
      if (li(lr(k)) > n) {
        message("iq =" + fint(k));
        return 13;
      }
    }
    for (int k = m2 + 1; k <= n; ++k) li(lc(k)) = k;
    return 0;
  }

  // Strong components of the graph on positions (arc j -> li(r) for the free rows r of column
  // lc(j)), numbered in order of completion. pprev: visit number, pnext: low link (both by
  // position), pstart: entry pointer, plen: component stack, cext: search stack; lbas(t) is the
  // position completed t-th and num(position) becomes n + 1 + its component number.
  int components() {
    const int big = n + 1;
    for (int j = m2 + 1; j <= n; ++j) pprev(j) = 0;
    int cnt = 0, sp = 0, done = 0, ncomp = 0;
    for (int s = m2 + 1; s <= n; ++s) {
      if (pprev(s) != 0) continue;
      int cs = 0;
      auto visit = [&](int v) {
        const Col c = column(v);
        if (c.last < c.first) return false;
        pprev(v) = pnext(v) = ++cnt;
        pstart(v) = c.last;
        plen(++sp) = v;
        cext(++cs) = v;
        return true;
      };
      if (!visit(s)) {
        message("malfunction: zero length");
        return 14;
      }
      while (cs > 0) {
        const int v = cext(cs);
        if (pstart(v) >= column(v).first) {
          const int w = li(lai(pstart(v)--));
          if (w <= m2) continue;
          if (pprev(w) == 0) {
            if (!visit(w)) {
              message("malfunction: zero length");
              return 14;
            }
          } else if (pprev(w) < big && pprev(w) < pnext(v)) {
            pnext(v) = pprev(w);
          }
          continue;
        }
        --cs;
        if (cs > 0 && pnext(v) < pnext(cext(cs))) pnext(cext(cs)) = pnext(v);
        if (pnext(v) > pprev(v)) {
          message("malfunction");
          return 15;
        }
        if (pnext(v) != pprev(v)) continue;
        ++ncomp;
        int w = 0;
        do {
          w = plen(sp--);
          lbas(++done) = w;
          pprev(w) = big + ncomp;
        } while (w != v);
      }
    }
    permute_to_blocks(done);
    return 0;
  }

  // New positions m2 + t for the t-th completed position; lbas(k) := block end.
  void permute_to_blocks(int done) {
    for (int t = 1; t <= done; ++t) {
      const int j = lbas(t);
      pstart(m2 + t) = lr(j);
      plen(m2 + t) = lc(j);
      pnext(m2 + t) = pprev(j);
    }
    for (int k = n; k > m2; --k)
      cext(k) = (k == n || pnext(k) != pnext(k + 1)) ? k : cext(k + 1);
    for (int k = m2 + 1; k <= n; ++k) {
      lr(k) = pstart(k);
      lc(k) = plen(k);
      lbas(k) = cext(k);
      li(lr(k)) = k;
      li(lc(k)) = k;
    }
  }

  // Row lists of all free rows, laid out in variable order; entries within each row's block.
  bool row_lists() {
    for (int r = 1; r <= n; ++r) pprev(r) = 0;
    int total = 0;
    for (int k = m2 + 1; k <= n; ++k) {
      const Col c = column(k);
      for (int t = c.first; t <= c.last; ++t) {
        const int pos = li(lai(t));
        if (pos > m2 && lbas(pos) == lbas(k)) {
          ++pprev(lai(t));
          ++total;
        }
      }
    }
    if (total >= space) return false;
    int off = 0;
    for (int r = 1; r <= n; ++r) {
      plen(r) = off + 1;
      pstart(r) = off;
      off += pprev(r);
    }
    return true;
  }

  void swap_cols(int j, int k) {
    if (j == k) return;
    iexch_(lc(j), lc(k));
    iexch_(pnext(j), pnext(k));
    li(lc(j)) = j;
    li(lc(k)) = k;
  }

  void order_block(int i, int iend) {
    if (i == iend) {
      cext(i) = i;
      return;
    }
    int mcc = n;
    for (int k = i; k <= iend; ++k) {
      pnext(k) = 0;
      const Col c = column(k);
      for (int t = c.first; t <= c.last; ++t) {
        const int r = lai(t);
        if (li(r) < i) continue;
        ++pnext(k);
        prof(++pstart(r)) = static_cast<double>(lc(k));
      }
      if (pnext(k) < mcc) mcc = pnext(k);
    }
    if (mcc > iend - i) {
      for (int k = i; k <= iend; ++k) cext(k) = iend;
      return;
    }
    auto count = [&](int ic) -> int& { return pnext(li(ic)); };
    int ifirstc = i, ifirstr = i;
    while (ifirstc < iend) {
      int win = 0, best = -1;
      for (int k = ifirstc; k <= iend; ++k) {
        if (pnext(k) != mcc) continue;
        const int tv = tie_value(n, lc(k), ifirstr, lai, lap, li, pprev);
        if (tv > best) {
          best = tv;
          win = lc(k);
        }
      }
      bring_rows_forward(n, win, ifirstr, iend, lai, lap, lr, li, plen, pstart, prof, count);
      mcc = n;
      for (int k = ifirstc; k <= iend; ++k) {
        if (pnext(k) == 0) {
          swap_cols(k, ifirstc);
          cext(ifirstc) = ifirstr - 1;
          ++ifirstc;
        } else if (pnext(k) < mcc) {
          mcc = pnext(k);
        }
      }
    }
  }
};

}  // namespace

void re_order_(int n, int /*nm*/, RV /*a*/, IV lai, IV lap, IV lr, IV lc, IV li, IV lbas, IV plen,
               IV pstart, IV pprev, IV pnext, IV cext, RV prof, int space, int& ifail) {
  ifail = 0;
  const int m2 = factorc.m2;
  if (m2 == n) return;
  Reorder o{n, m2, lai, lap, lr, lc, li, lbas, plen, pstart, pprev, pnext, cext, prof, space};
  ifail = o.transversal();
  if (ifail != 0) return;
  ifail = o.components();
  if (ifail != 0) return;
  if (!o.row_lists()) {
    fline(zanio::kScreen, "not enough space for ws in re_order");
    ifail = 7;
    return;
  }
  for (int i = m2 + 1; i <= n; i = lbas(i) + 1) o.order_block(i, lbas(i));
}

}  // namespace filtersd
