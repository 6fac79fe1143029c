// Records of the factor package, the view of its arrays, and the profile file of L.
#include <algorithm>

#include "filtersd/kernels.h"
#include "filtersd/schurQR.h"

namespace filtersd {

Factorc factorc;
// The solves fill this for the exchange: eptsol_ sets pc and ploc, aqsol_ sets qc for a given q.
// updateqr_ takes both zero as growth of S, pc = 0 alone as a row replacement and pc > 0 as a
// column removal.
Pqc pqc;
Schurc schurc;

// Each view is fixed from the offsets in schurc at construction, so these must be set before; d
// and lr need none.
FactorArrays::FactorArrays(RV ws, IV lws)
    : d(ws),
      vrow(ws.sub(schurc.vrowfirst)),
      vcol(ws.sub(schurc.vcolfirst)),
      vse(ws.sub(schurc.vsefirst)),
      vwk(ws.sub(schurc.vwkfirst)),
      Q(ws.sub(schurc.qsfirst)),
      R(ws.sub(schurc.rsfirst)),
      srow(ws.sub(schurc.srowfirst)),
      scol(ws.sub(schurc.scolfirst)),
      prof(ws.sub(schurc.pffirst)),
      eb(ws.sub(schurc.ebfirst)),
      lr(lws),
      lc(lws.sub(schurc.lcfirst)),
      li(lws.sub(schurc.lifirst)),
      lbas(lws.sub(schurc.lbasfirst)),
      plen(lws.sub(schurc.plenfirst)),
      pstart(lws.sub(schurc.pstartfirst)),
      pprev(lws.sub(schurc.pprevfirst)),
      pnext(lws.sub(schurc.pnextfirst)),
      cext(lws.sub(schurc.cextfirst)),
      lv(lws.sub(schurc.lvfirst)),
      le(lws.sub(schurc.lefirst)) {}

namespace {

void message(const std::string& s) {
  if (iprintc.iprint > 0) fline(noutc.nout, s);
}

// Moves every row down behind its predecessor without gaps; returns the used length.
int compact(int irow, IV plen, IV pstart, IV pnext, RV prof) {
  // The list runs in storage order, so rows only move towards the front. pstart is the offset
  // before a row's first entry: rows of length 3 at 0 and 4 at 10 end at 0 and 3, and 7 is
  // returned.
  int off = 0;
  for (int t = irow; t != 0; t = pnext(t)) {
    if (pstart(t) != off) r_shift_(prof.sub(off + 1), plen(t), pstart(t) - off);
    pstart(t) = off;
    off += plen(t);
  }
  return off;
}

struct Slot {
  int start, pred, succ;
};

// One first-fit pass with growth gap g, visiting the rows from lastrow round once.
bool first_fit(int nreq, int g, int lastrow, int irow, IV plen, IV pstart, IV pnext, int space,
               Slot& s) {
  // The gap g is left between row t and the new slot so that t can grow in place. With nreq = 8
  // and g = 10, a row ending at 20 before one starting at 40 gives a slot at 30, filling 31..38.
  const int len = nreq + g;
  int t = lastrow;
  do {
    const int e = pstart(t) + plen(t);
    const int u = pnext(t);
    if (u != 0) {
      if (pstart(u) >= e + len) {
        s = {e + g, t, u};
        return true;
      }
      t = u;
      continue;
    }
    if (space - e >= len) {
      s = {e + g, t, 0};
      return true;
    }
    // Before the first row there is no predecessor to leave room for, so the slot starts at 0.
    if (pstart(irow) >= len) {
      s = {0, 0, irow};
      return true;
    }
    t = irow;
  } while (t != lastrow);
  return false;
}

int last_row(int irow, IV pnext) {
  int t = irow;
  while (pnext(t) != 0) t = pnext(t);
  return t;
}

}  // namespace

void erase_(int i, int& lastrow, int& irow, IV pprev, IV pnext) {
  const int ip = pprev(i);
  const int in = pnext(i);
  if (ip == 0) {
    irow = in;
    if (in != 0) pprev(in) = 0;
    if (in == 0) lastrow = 0;
  } else {
    pnext(ip) = in;
    if (in != 0) pprev(in) = ip;
  }
  // This follows the update of irow, so when the first row leaves, the search resumes from the new
  // first row.
  if (lastrow == i) lastrow = irow;
}

void newslot_(int nr, int nreq, int& lastrow, int& irow, IV plen, IV pstart, IV pprev, IV pnext,
              RV prof, int space, int& oldstart, int& ifail) {
  ifail = 0;
  if (lastrow == 0) {
    if (nreq > space) {
      message("insufficient space available for profile");
      ifail = 7;
      return;
    }
    irow = lastrow = nr;
    pstart(nr) = 0;
    pprev(nr) = 0;
    pnext(nr) = 0;
    return;
  }
  Slot s{};
  if (!first_fit(nreq, 10, lastrow, irow, plen, pstart, pnext, space, s) &&
      !first_fit(nreq, 0, lastrow, irow, plen, pstart, pnext, space, s)) {
    const int used = compact(irow, plen, pstart, pnext, prof);
    if (used + nreq > space) {
      message("insufficient space available for profile");
      message("mxws,qrow,len_" + fint(space) + fint(used) + fint(nreq));
      ifail = 7;
      return;
    }
    s = {used, last_row(irow, pnext), 0};
  }
  // Read after a possible compaction, which moves the row's existing entries as well; the caller
  // finds them here.
  oldstart = pstart(nr);
  pstart(nr) = s.start;
  const bool linked = plen(nr) > 0;
  // The slot lies directly before or after the row itself, so its list place stands; relinking
  // would make it its own neighbour.
  if (linked && (pprev(nr) == s.pred || pnext(nr) == s.succ || s.pred == nr)) return;
  if (linked) erase_(nr, lastrow, irow, pprev, pnext);
  pprev(nr) = s.pred;
  pnext(nr) = s.succ;
  if (s.pred != 0) {
    pnext(s.pred) = nr;
  } else {
    irow = nr;
  }
  if (s.succ != 0) pprev(s.succ) = nr;
  lastrow = nr;
}

void ebspace_(int n, IV plen, IV pstart, IV pnext, IV lr, RV prof, int& len, int space,
              int& ifail) {
  ifail = 0;
  const int m1 = factorc.m1;
  int total = 0, last = 0;
  for (int k = factorc.m2 + 1; k <= n; ++k) {
    const int r = lr(k);
    if (plen(r) <= 0) continue;
    total += plen(r);
    last = std::max(last, pstart(r) + plen(r));
  }
  // One row of length m1 for each possible exchange, plus the spare row mc + 1 that eptsol_
  // writes. With mxmc = 25 and m1 = 40 this is 1040.
  const int need = (refactorc.mxmc + 1) * m1;
  if (space >= need + last) {
    len = last;
    return;
  }
  if (space >= need + total) {
    len = compact(factorc.irow, plen, pstart, pnext, prof);
    return;
  }
  message("not enough additional space for E.B^{-1} matrix");
  message("space required is at least len+m1*(mxmc+1)");
  message("space left =" + fint(space - total) + "  len,m1 =" + fint(total) + fint(m1));
  len = total;
  ifail = 7;
}

}  // namespace filtersd
