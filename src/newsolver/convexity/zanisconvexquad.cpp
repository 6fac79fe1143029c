// Quadratic blocks of the standard NLP proof: the products and squares of original variables
// in a row, indefinite one by one, make a quadratic form. The form splits into the connected
// components of its variable graph; a component of one or two variables is tested directly,
// a larger one by the smallest eigenvalues of its matrix (the block tests of the QCP class).
// Each entry is marked with the verdict of its component. A verdict that holds whatever the
// box is kept for the run (fixing variables restricts a semidefinite form to a face where it
// stays semidefinite); one that holds only because the box keeps a slightly negative
// eigenvalue from mattering is found again at every request.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/convexity/zanisconvexpsd.h"

namespace {

using namespace zanisconvex;

// Components of more variables than this are left unproven: the test is cubic in their number.
constexpr int kMaxBlock = 300;

// The two original variables of the quadratic term of entry e (the same twice for a square).
bool factors(int e, int& a, int& b) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int v = d.jalin(e);
  if (v <= d.norig) return false;
  if (kindof(v) == VarKind::kMonomial) {
    const int k = termof(v);
    if (std::fabs(d.monop(k) - 2) > kZero || d.monox(k) > d.norig) return false;
    if (d.spl.size() >= k && d.spl(k) == 1) return false;
    a = b = d.monox(k);
    return true;
  }
  const int k = bilterm(v);
  if (k == 0 || d.bilw(k) < d.bilx(k) || d.bilw(k) < d.bily(k)) return false;
  a = std::min(d.bilx(k), d.bily(k)), b = std::max(d.bilx(k), d.bily(k));
  return b <= d.norig;
}

// The row's terms: entry positions in iqd(1..nt), their variables in graph, the distinct
// variables in jqd(1..nv).
bool collect(int beg, int end, int& nv, int& nt, int& nsq) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  nv = nt = nsq = 0;
  std::unordered_map<int, int> seen;
  for (int e = beg; e < end; ++e) {
    int a = 0, b = 0;
    if (!factors(e, a, b)) continue;
    if (!growint(d.iqd, nt + 1) || !growint(d.graph, 2 * (nt + 1))) return false;
    ++nt;
    d.iqd(nt) = e, d.graph(2 * nt - 1) = a, d.graph(2 * nt) = b;
    if (a == b) ++nsq;
    for (const int x : {a, b})
      if (seen.emplace(x, nv + 1).second) {
        if (!growint(d.jqd, nv + 1)) return false;
        d.jqd(++nv) = x;
      }
  }
  return true;
}

// The packed matrix (upper triangle by columns) of a component: m variables at jqd(v+1..),
// terms t+1..t+nt, coefficients times sign; terms on one place add up.
bool pack(int m, int v, int t, int nt, double sign) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  std::vector<int> vars(static_cast<std::size_t>(m));
  for (int k = 1; k <= m; ++k) vars[static_cast<std::size_t>(k - 1)] = d.jqd(v + k);
  std::sort(vars.begin(), vars.end());
  auto rank = [&](int x) {
    return static_cast<int>(std::lower_bound(vars.begin(), vars.end(), x) - vars.begin()) + 1;
  };
  const int len = m * (m + 1) / 2;
  if (!growreal(d.ap, len)) return false;
  for (int k = 1; k <= len; ++k) d.ap(k) = 0;
  for (int k = t + 1; k <= t + nt; ++k) {
    int i = rank(d.graph(2 * k - 1)), j = rank(d.graph(2 * k));
    if (i > j) std::swap(i, j);
    const double a = sign * d.alin(d.iqd(k));
    d.ap(i + j * (j - 1) / 2) += i == j ? a : 0.5 * a;
  }
  return true;
}

// Positive semidefiniteness of sign times the component on the box: 1 yes, 0 no, -1 the
// test failed.
int semidefinite(int m, int v, int t, int nt, double sign, bool& onbox) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (m > kMaxBlock || !pack(m, v, t, nt, sign)) return -1;
  double reach2 = 0;
  for (int k = 1; k <= m; ++k) reach2 += squaredreach(d.jqd(v + k));
  if (m == 1) {
    const double a = d.ap(1);
    return a >= -kZero && !negativeonbox(a, 0.0, reach2, onbox) ? 1 : 0;
  }
  if (m == 2) {
    const double a = d.ap(1), b = d.ap(2), c = d.ap(3);
    if (!(a >= -kZero && c >= -kZero && b * b - kZero <= a * c)) return 0;
    const double norm = std::sqrt(a * a + c * c + 2 * b * b);
    return negativeonbox(leasteigen2(a, b, c), eigennoise(2, norm), reach2, onbox) ? 0 : 1;
  }
  const int neg = zannlpisconvexnegeig_(m, reach2, onbox);
  return neg < 0 ? -1 : (neg == 0 ? 1 : 0);
}

// Marks every term of row r's form with the verdict of its component; true when a verdict
// rests on the box.
bool markrow(int beg, int end) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int nv = 0, nt = 0, nsq = 0;
  if (!collect(beg, end, nv, nt, nsq) || nt == 0) return false;
  int ncomp = 1, maxsize = nv;
  if (nt - nsq > (nv - 2) * (nv - 1) / 2) {
    // Enough products to force one connected component.
    if (!growint(d.compn, 1) || !growint(d.compt, 1)) return false;
    d.compn(1) = nv, d.compt(1) = nt;
  } else {
    if (!growint(d.compn, nt) || !growint(d.compt, nt)) return false;
    zannlpisconvexquaddecomp_(nv, 0, nt, 0, ncomp, maxsize, d.iqd, d.jqd);
    if (ncomp < 1) return false;
  }
  int v = 0, t = 0;
  bool onbox = false;
  for (int c = 1; c <= ncomp; ++c) {
    const int m = d.compn(c), ntc = d.compt(c);
    int mark = 0;
    bool convex = false, concave = false;
    if (semidefinite(m, v, t, ntc, 1.0, convex) == 1) mark = 1, onbox = onbox || convex;
    else if (semidefinite(m, v, t, ntc, -1.0, concave) == 1) mark = 2, onbox = onbox || concave;
    for (int k = t + 1; k <= t + ntc; ++k) d.quadmark(d.iqd(k)) = mark;
    v += m, t += ntc;
  }
  return onbox;
}

}  // namespace

namespace zanisconvex {

bool quadterm(int e) {
  int a = 0, b = 0;
  return factors(e, a, b);
}

int quadmark(int r, int e) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (d.rowquad(r) == 0) {
    d.rowquad(r) = 1;
    for (int k = d.ialin(r); k < d.ialin(r + 1); ++k) d.quadmark(k) = 0;
    if (markrow(d.ialin(r), d.ialin(r + 1))) d.rowquad(r) = 2;
  }
  return d.quadmark(e);
}

void quadmarksforbox() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int r = 1; r <= d.mlin && r <= d.rowquad.size(); ++r)
    if (d.rowquad(r) == 2) d.rowquad(r) = 0;
}

}  // namespace zanisconvex
