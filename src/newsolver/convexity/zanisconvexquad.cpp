// Quadratic forms of the standard NLP proof: the products and squares of original variables
// in a row, indefinite one by one, make a quadratic form whose semidefiniteness the
// eigenvalues of its symmetric matrix decide. The verdict does not depend on the box (fixing
// variables restricts a semidefinite form to a face where it stays semidefinite), so it is
// computed once per row.
#include <algorithm>
#include <cmath>
#include <vector>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/relax/cvx/zancvxlapack.h"

namespace {

using namespace zanisconvex;

// Forms of more variables than this are left unproven: the test is cubic in their number.
constexpr int kMaxForm = 300;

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

// Eigenvalues of the packed matrix (upper triangle by columns) in (vl, vu]: how many.
bool eigencount(std::vector<double>& ap, int m, double vl, double vu, int& found) {
  // The eigenvalue routine uses the last entry of the off-diagonal as workspace: m entries.
  std::vector<double> diag(m), off(m), tau(std::max(m - 1, 1)), w(m);
  std::vector<double> work(12 * m + 12), z(1);
  std::vector<int> iwork(8 * m + 8), isuppz(2 * m + 2);
  int info = 0;
  dsptrd_("U", &m, ap.data(), diag.data(), off.data(), tau.data(), &info, 1);
  if (info != 0) return false;
  const int il = 0, iu = 0, ldz = 1, lwork = static_cast<int>(work.size()),
            liwork = static_cast<int>(iwork.size());
  const double abstol = kZero;
  dstegr_("N", "V", &m, diag.data(), off.data(), &vl, &vu, &il, &iu, &abstol, &found, w.data(),
          z.data(), &ldz, isuppz.data(), work.data(), &lwork, iwork.data(), &liwork, &info, 1, 1);
  return info == 0;
}

int formverdict(int beg, int end) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  std::vector<int> vars;
  bool product = false;
  for (int e = beg; e < end; ++e) {
    int a = 0, b = 0;
    if (!factors(e, a, b)) continue;
    product = product || a != b;
    vars.push_back(a), vars.push_back(b);
  }
  if (!product) return 3;
  std::sort(vars.begin(), vars.end());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  const int m = static_cast<int>(vars.size());
  if (m > kMaxForm) return -2;
  auto rank = [&](int v) {
    return static_cast<int>(std::lower_bound(vars.begin(), vars.end(), v) - vars.begin()) + 1;
  };
  std::vector<double> ap(static_cast<std::size_t>(m) * (m + 1) / 2, 0.0);
  for (int e = beg; e < end; ++e) {
    int a = 0, b = 0;
    if (!factors(e, a, b)) continue;
    const int i = rank(a), j = rank(b);
    // Terms on the same position add up: x*y and y*x are one entry of the matrix.
    ap[static_cast<std::size_t>(i + j * (j - 1) / 2 - 1)] +=
        i == j ? d.alin(e) : 0.5 * d.alin(e);
  }
  std::vector<double> copy = ap;
  int found = 0;
  if (!eigencount(copy, m, -1e20, -kZero, found)) return -2;
  if (found == 0) return 1;
  if (!eigencount(ap, m, kZero, 1e20, found)) return -2;
  return found == 0 ? 2 : -2;
}

}  // namespace

namespace zanisconvex {

bool quadterm(int e) {
  int a = 0, b = 0;
  return factors(e, a, b);
}

int quadverdict(int r, int beg, int end) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (d.rowquad(r) == 0) d.rowquad(r) = formverdict(beg, end);
  return d.rowquad(r);
}

}  // namespace zanisconvex
