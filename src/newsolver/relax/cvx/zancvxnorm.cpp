// Norms: an auxiliary j defined by a row as a sum of like powers a_i*x_i^p plus a constant,
// and each power z = j^F the model uses for which (sum a_i*x_i^p + Q)^F is convex or concave,
// such as z = (x^2 + y^2)^0.5.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxrecog.h"
#include "newsolver/relax/cvx/zancvxwork.h"

namespace {

using namespace zancvxrecog;

struct Term {
  double a;
  int x;
  double p;
};

// Follows a monomial auxiliary down its chain, multiplying the exponents, up to an even power
// whose product would no longer be even (x stays the square then, so that (x^2)^0.5 is not
// read as x).
void resolve(const ZanCvxChainData& d, int& v, double& g) {
  while (definedBy(d, v, kMono)) {
    const int t = termOf(d, v);
    const int y = d.monox[t - 1];
    const double q = d.monop[t - 1];
    if (evenInteger(q) && !evenInteger(q * g) && !definedBy(d, y, kPow)) return;
    g *= q;
    v = y;
  }
}

// Terms on the same variable merged, and vanishing ones removed.
void merge(std::vector<Term>& terms) {
  for (std::size_t i = 0; i < terms.size(); ++i) {
    for (std::size_t j = i + 1; j < terms.size();) {
      if (terms[j].x == terms[i].x) {
        terms[i].a += terms[j].a;
        terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }
  terms.erase(std::remove_if(terms.begin(), terms.end(),
                             [](const Term& t) { return std::fabs(t.a) <= 1e-8; }),
              terms.end());
}

// Whether (a*x^p + Q)^F (one term) or (sum a_i*x_i^p + Q)^F (several) is convex or concave in
// a way the cut type can use.
bool qualifies(const std::vector<Term>& terms, double Q, double p, double F, int ct) {
  const double pF = p * F;
  if (terms.size() == 1) {
    const double dd = (p - 1) * Q * terms[0].a;
    if (p > 0 && p < 1 && ((F > 0 && F < 1) || F < 0)) return false;
    if (F > 1 && p > 1) return false;
    return (dd > 0 && pF >= 0.99999999) || (dd < 0 && ((pF > 0 && pF <= 1.00000001) || pF < 0));
  }
  return (p > 1 && F < 1 && pF >= 0.99999999 && ct != 1) ||
         (p < 1 && (F - 1) * p > 0 && pF > 0 && pF <= 1.00000001 && ct != 0) ||
         (p < 0 && F > 0 && F < 1 && ct != 1);
}

}  // namespace

void zancvxnorm_(const ZanCvxChainData& d, int j, ZanCvxCounters& k) {
  RowSpan row;
  if (!definingRow(d, j, row)) return;
  for (int e = row.first; e < row.last; ++e) {
    const int t = column(d, e);
    if (!definedBy(d, t, kMono) && !fixedOriginal(d, t)) return;
  }
  double Q = -d.lr[termOf(d, j) - 1];
  std::vector<Term> terms;
  for (int e = row.first; e < row.last; ++e) {
    int v = column(d, e);
    const double a = value(d, e);
    if (!definedBy(d, v, kMono)) {
      Q += a * midpoint(d, v);
      continue;
    }
    double g = 1;
    resolve(d, v, g);
    if (fixedOriginal(d, v)) {
      // a*m^g with a unit coefficient in the value service, which drops small coefficients.
      double f = 0, gr = 0;
      zanmonofg_(midpoint(d, v), g, f, gr, 1, zancvxrules::kMissing, d.infinity);
      if (!(std::fabs(f) < d.infinity) || !(std::fabs(a * f) < d.infinity)) return;
      Q += a * f;
    } else {
      terms.push_back({a, v, g});
    }
  }
  if (terms.empty()) return;
  const double p = terms[0].p;
  if (std::fabs(p) < 1e-8 || std::fabs(p - 1) < 1e-8) return;
  for (const Term& t : terms)
    if (std::fabs(t.p - p) > 1e-8) return;
  int nout = 0;
  zancvxpowerexpansion_(d, j, nout);
  const ZanCvxWork& s = zancvxwork;
  if (nout == 1 && (std::fabs(s.p3(1)) <= 1e-8 || std::fabs(s.p3(1) - 1) <= 1e-8)) return;
  if (terms.size() >= 2) {
    merge(terms);
    if (terms.empty()) return;
    if (terms.size() >= 2) {
      if (Q < 0) return;
      for (const Term& t : terms)
        if (t.a < 0) return;
    }
  }
  std::stable_sort(terms.begin(), terms.end(), [](const Term& x, const Term& y) { return x.x < y.x; });
  for (int i = 1; i <= nout; ++i) {
    const int z = s.iw(i);
    const double F = s.p3(i);
    if (std::fabs(F - 1) < 1e-8 || std::fabs(F) < 1e-8) continue;
    const int ct = cutType(z);
    if (!qualifies(terms, Q, p, F, ct)) continue;
    ZanCvxStaged item;
    item.group = 2;
    item.cuttype = ct;
    for (const Term& t : terms) {
      item.indices.push_back(t.x);
      item.coefficients.push_back(t.a);
    }
    item.indices.push_back(z);
    item.coefficients.push_back(Q);
    item.powers = {p, F};
    if (zancvxstage_(item, k) != 0) return;
  }
}
