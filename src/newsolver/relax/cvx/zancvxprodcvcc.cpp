// Items of a flattened product: for every power z = j^F of a bilinear auxiliary j the model
// uses, a product of univariate factors (group 1) when its factors can make it convex or
// concave, and a power product (group 5) when all factors are powers; and the affine product
// or ratio of one variable (group 6).
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxrecog.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "newsolver/relax/cvx/zancvxwork.h"

namespace {

using namespace zancvxrecog;
using zancvxrules::kMissing;

struct Factor {
  int v;
  int kind;
  double p;
};

bool near1(double x) { return std::fabs(x - 1) <= 1e-8; }

// The factors of one power, with their parameters raised to F; false when one overflows or
// when a fractional F meets a factor that may be negative (f^F is then not a power of x).
bool raisedFactors(const ZanCvxChainData& d, const std::vector<Factor>& base, double F,
                   std::vector<Factor>& out) {
  out = base;
  if (near1(F)) return true;
  for (Factor& f : out) {
    if (!isInteger(F) && f.kind != 2 && d.xl[f.v - 1] < (f.kind == 3 ? 1 : 0)) return false;
    if (f.kind == 2) {
      double h = 0, g = 0;
      zanmonofg_(f.p, F, h, g, 1, kMissing, d.infinity);
      if (!(h < d.infinity)) return false;
      f.p = h;
    } else {
      f.p *= F;
    }
  }
  return true;
}

bool anyPair(const std::vector<Factor>& f, auto&& test) {
  for (std::size_t p = 0; p < f.size(); ++p)
    for (std::size_t q = p + 1; q < f.size(); ++q)
      if (test(f[p], f[q])) return true;
  return false;
}

// Two or more negative exponents, two exponentials, or two powers of sum at most 1.
bool concaveOrLogConvex(const std::vector<Factor>& f) {
  const auto negatives = std::count_if(f.begin(), f.end(), [](const Factor& x) { return x.p < 0; });
  const auto exps = std::count_if(f.begin(), f.end(), [](const Factor& x) { return x.kind == 2; });
  if (negatives >= 2 || exps >= 2) return true;
  return anyPair(f, [](const Factor& a, const Factor& b) {
    const bool pa = (a.kind == 1 || a.kind == 3) && a.p > 0 && a.p < 1;
    const bool pb = (b.kind == 1 || b.kind == 3) && b.p > 0 && b.p < 1;
    return pa && pb && a.p + b.p <= 1.00000001;
  });
}

// x*log x or x*b^x on one variable.
bool sameVariablePair(const std::vector<Factor>& f) {
  if (anyPair(f, [](const Factor& a, const Factor& b) {
        return a.v == b.v && a.kind * b.kind == 3 && near1(a.p) && near1(b.p);
      }))
    return true;
  return anyPair(f, [](const Factor& a, const Factor& b) {
    return a.v == b.v && ((a.kind == 1 && near1(a.p) && b.kind == 2) ||
                          (b.kind == 1 && near1(b.p) && a.kind == 2));
  });
}

// A pair whose product x^a*y^b (or with an exponential) can be convex.
bool convexPair(const std::vector<Factor>& f) {
  const auto big1 = [](double a, double b) { return a + b >= 0.99999999; };
  return anyPair(f, [&](const Factor& p, const Factor& q) {
    if (p.kind == 1) {
      return (p.p > 0 && q.p < 0 && big1(p.p, q.p)) ||
             (q.kind == 1 && q.p > 0 && p.p < 0 && big1(p.p, q.p)) || (q.kind == 2 && p.p < 0);
    }
    if (p.kind == 2) {
      return (q.kind == 1 && q.p > 0 && p.p < 0 && big1(p.p, q.p)) ||
             (q.kind == 1 && q.p < 0) || (q.kind != 1 && q.kind != 2 && q.p < 0) ||
             (q.kind == 2 && p.p < 0);
    }
    return (q.kind == 1 && q.p > 0 && p.p < 0 && big1(p.p, q.p)) || (q.kind == 2 && p.p < 0);
  });
}

// Whether the powers of a power product make it usable against a bound of its output.
bool powerProduct(const std::vector<Factor>& f, int ct) {
  for (const Factor& x : f)
    if (x.kind != 1) return false;
  const auto mixed = [](auto&& sumTest) {
    return [sumTest](const Factor& a, const Factor& b) { return a.p * b.p < 0 && sumTest(a.p + b.p); };
  };
  if (ct != 0) {
    int positive = 0;
    double sum = 0;
    for (const Factor& x : f)
      if (x.p > 0) ++positive, sum += x.p;
    if ((positive >= 2 && sum > 1) || anyPair(f, mixed([](double s) { return s < 1e-8; })))
      return true;
  }
  return ct != 1 && anyPair(f, mixed([](double s) { return s > -1e-8; }));
}

// The factors in increasing variable order.
std::vector<Factor> sorted(std::vector<Factor> f) {
  std::stable_sort(f.begin(), f.end(), [](const Factor& a, const Factor& b) { return a.v < b.v; });
  return f;
}

bool stageProduct(const std::vector<Factor>& f, int z, double K, int ct, ZanCvxCounters& k) {
  ZanCvxStaged item;
  item.group = 1;
  item.cuttype = ct;
  for (const Factor& x : sorted(f)) {
    addSortedEntry(item, x.v);
    item.functions.push_back(x.kind);
    item.powers.push_back(x.p);
  }
  item.indices.push_back(z);
  item.coefficients = {K};
  return zancvxstage_(item, k) == 0;
}

bool stagePowerProduct(const std::vector<Factor>& f, int z, double K, ZanCvxCounters& k) {
  ZanCvxStaged item;
  item.group = 5;
  item.cuttype = z;   // a power product keeps its output here
  for (const Factor& x : sorted(f)) {
    item.indices.push_back(x.v);
    item.powers.push_back(x.p);
  }
  item.coefficients = {K};
  return zancvxstage_(item, k) == 0;
}

// x*log y with x = rho*y: both factors on y, rho into the constant.
bool entropyRewrite(const ZanCvxChainData& d, std::vector<Factor>& f, double& v) {
  if (f.size() != 2 || f[0].v == f[1].v || f[0].kind * f[1].kind != 3) return false;
  if (!near1(f[0].p) || !near1(f[1].p)) return false;
  Factor& lin = f[0].kind == 1 ? f[0] : f[1];
  const Factor& lg = f[0].kind == 1 ? f[1] : f[0];
  double rho = 0;
  int found = 0;
  zancvxentropy2_(d, lin.kind, lg.kind, lin.v, lg.v, rho, found);
  if (found != 1) return false;
  lin.v = lg.v;
  v *= rho;
  return true;
}

}  // namespace

void zancvxprodcvcc_(const ZanCvxChainData& d, int j, ZanCvxCounters& k) {
  const int rel = termOf(d, j);
  const ZanCvxWork& w = zancvxwork;
  if (std::min(d.bilx[rel - 1], d.bilw[rel - 1]) <= d.n && d.bily[rel - 1] <= d.n &&
      w.inmono(j) != 1)
    return;
  int t = 0, u = 0, fail = 1;
  double v = 1;
  zancvxproducts_(d, j, t, u, v, fail);
  if (fail != 0) return;
  std::vector<Factor> base;
  for (int i = 1; i <= u; ++i) base.push_back({w.indices(i), w.fct(i), w.pwr(i)});
  for (int i = 1; i <= t; ++i) {
    const int z = w.iw(i);
    const double F = w.p3(i);
    if (near1(F) && entropyRewrite(d, base, v)) zancvxstruct::cvx.dobtt = 1;
    std::vector<Factor> f;
    if (!raisedFactors(d, base, F, f)) continue;
    double K = v;
    if (!near1(F) && !near1(v)) {
      double g = 0;
      zanmonofg_(v, F, K, g, 1, kMissing, d.infinity);
      if (!(K < d.infinity) || std::isnan(K)) continue;
    }
    // The cut type is that of the output; the cut rounds account for the sign of K.
    const int ct = cutType(z);
    bool group1 = f.size() == 1 || concaveOrLogConvex(f);
    if (!group1 && sameVariablePair(f)) {
      group1 = true;
      zancvxstruct::cvx.dobtt = 1;
    }
    if (!group1) group1 = convexPair(f);
    if (group1 && !stageProduct(f, z, K, ct, k)) return;
    if (powerProduct(f, ct) && !stagePowerProduct(f, z, K, k)) return;
  }
}

void zancvxpratio_(const ZanCvxChainData& d, int j, ZanCvxCounters& k, int& done) {
  done = 0;
  const int rel = termOf(d, j);
  const int bx = d.bilx[rel - 1], by = d.bily[rel - 1], bw = d.bilw[rel - 1];
  const int code = bx < bw ? 1 : 2;
  const int f1 = code == 1 ? bx : bw, f2 = by;
  struct Affine {
    int z;
    double a, b;
  };
  const auto affine = [&](int f, Affine& out) {
    if (!definedBy(d, f, kRow)) {
      out = {f, 1, 0};
      return true;
    }
    RowSpan row;
    if (!definingRow(d, f, row) || row.length() != 2) return false;
    out = {column(d, row.first), value(d, row.first), -d.lr[termOf(d, f) - 1]};
    return true;
  };
  Affine g1{}, g2{};
  if (!affine(f1, g1) || !affine(f2, g2)) return;
  if (f1 <= d.n && f2 <= d.n) return;
  if (g1.z != g2.z) return;
  if (code == 1 && (std::fabs(g1.a * g2.a) < 1e-8 || std::fabs(g1.b * g2.a + g1.a * g2.b) < 1e-8))
    return;
  ZanCvxStaged item;
  item.group = 6;
  item.cuttype = cutType(j);
  item.indices = {g1.z, j};
  item.functions = {code};
  item.coefficients = {g1.a, g1.b, g2.a, g2.b};
  if (zancvxstage_(item, k) != 0) return;
  zancvxstruct::cvx.dobtt = 1;
  done = 1;
}
