// Perspectives: a product w = v*g in which g is a logarithm, a power term, or a linear
// combination of logarithms or of power terms whose arguments are ratios with v, so that w is
// v*(Q + sum a_i*log(v/x_i)) (relative entropies) or v*(Q + sum a_i*c_i^(x_i/v)).
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "newsolver/relax/cvx/zancvxrecog.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

using namespace zancvxrecog;

bool termOutput(const ZanCvxChainData& d, int v) {
  return definedBy(d, v, kLog) || definedBy(d, v, kPow);
}

// g = Q + sum a_i*f_i with the f_i all outputs of logarithms or all of power terms.
struct Combination {
  std::vector<int> f;
  std::vector<double> a;
  double Q = 0;
};

bool combinationOf(const ZanCvxChainData& d, int x, Combination& g) {
  RowSpan row;
  if (!definingRow(d, x, row) || row.length() < 2) return false;
  const int kind = kindOf(d, column(d, row.first));
  if (kind != kLog && kind != kPow) return false;
  g = {};
  for (int e = row.first; e < row.last; ++e) {
    if (kindOf(d, column(d, e)) != kind) return false;
    g.f.push_back(column(d, e));
    g.a.push_back(value(d, e));
  }
  g.Q = -d.lr[termOf(d, x) - 1];
  return true;
}

bool oneSign(const std::vector<double>& a) {
  return std::all_of(a.begin(), a.end(), [](double x) { return x > 0; }) ||
         std::all_of(a.begin(), a.end(), [](double x) { return x <= 0; });
}

// x_i of a ratio u = x_i/v (the relation x_i = u*v, u the larger factor); 0 when u is none.
int ratioNumerator(const ZanCvxChainData& d, int u, int v) {
  if (!definedBy(d, u, kBil)) return 0;
  const int r = termOf(d, u);
  const int bx = d.bilx[r - 1], by = d.bily[r - 1], bw = d.bilw[r - 1];
  if (std::max(bx, by) != u || u < bw || std::min(bx, by) != v) return 0;
  return bw;
}

// x_i of u = v/x_i (the relation v = u*x_i, u the larger factor); 0 when u is none.
int ratioDivisor(const ZanCvxChainData& d, int u, int v) {
  if (!definedBy(d, u, kBil)) return 0;
  const int r = termOf(d, u);
  const int bx = d.bilx[r - 1], by = d.bily[r - 1], bw = d.bilw[r - 1];
  if (bw != v || std::max(bx, by) != u || u < v) return 0;
  return std::min(bx, by);
}

// The general form: v and the x_i in increasing order with their coefficients (Q for v) and,
// for the exponential family, bases (0 for v); w last.
bool stageGeneral(int v, const std::vector<int>& x, double Q, const std::vector<double>& a,
                  const std::vector<double>& bases, int code, int w, ZanCvxCounters& k) {
  std::vector<int> vars{v};
  vars.insert(vars.end(), x.begin(), x.end());
  std::vector<double> coef{Q};
  coef.insert(coef.end(), a.begin(), a.end());
  std::vector<double> par{0};
  par.insert(par.end(), bases.begin(), bases.end());
  std::vector<std::size_t> order(vars.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t p, std::size_t q) { return vars[p] < vars[q]; });
  ZanCvxStaged item;
  item.group = 4;
  item.cuttype = cutType(w);
  item.functions = {code};
  for (std::size_t i = 0; i < order.size(); ++i) {
    item.indices.push_back(vars[order[i]]);
    item.coefficients.push_back(coef[order[i]]);
    if (code == 2) item.powers.push_back(par[order[i]]);
    if (order[i] == 0) item.loc = static_cast<int>(i) + 1;
  }
  item.indices.push_back(w);
  return zancvxstage_(item, k) == 0;
}

bool exponentialFamily(const ZanCvxChainData& d, int v, const Combination& g, int w,
                       ZanCvxCounters& k) {
  std::vector<int> x;
  std::vector<double> bases;
  for (int fi : g.f) {
    const int t = termOf(d, fi);
    const int xi = ratioNumerator(d, d.powx[t - 1], v);
    if (xi == 0) return false;
    x.push_back(xi);
    bases.push_back(d.powp[t - 1]);
  }
  if (!oneSign(g.a)) return false;
  return stageGeneral(v, x, g.Q, g.a, bases, 2, w, k);
}

bool logarithmicFamily(const ZanCvxChainData& d, int v, const Combination& g, int w,
                       ZanCvxCounters& k) {
  std::vector<int> u;
  for (int fi : g.f) u.push_back(d.logx[termOf(d, fi) - 1]);
  const std::size_t nf = u.size();
  if (nf == 1 && std::fabs(g.Q) > 1e-10 && u[0] == v) {   // w = a*v*log(v) + Q*v
    ZanCvxStaged item;
    item.group = 4;
    item.cuttype = cutType(w);
    item.functions = {3};
    item.indices = {v, w};
    item.coefficients = {g.a[0], g.Q};
    return zancvxstage_(item, k) == 0;
  }
  if (nf == 2 && std::fabs(g.a[0] + g.a[1]) <= 1e-8 && u[0] != u[1] && (u[0] == v || u[1] == v)) {
    // w = Q*v + b*v*log(v/x)
    const std::size_t at = u[0] == v ? 0 : 1;
    return stageGeneral(v, {u[1 - at]}, g.Q, {g.a[at]}, {}, 3, w, k);
  }
  std::vector<int> x;
  for (int ui : u) {
    const int xi = ratioDivisor(d, ui, v);
    if (xi == 0) return false;
    x.push_back(xi);
  }
  if (!oneSign(g.a)) return false;
  return stageGeneral(v, x, g.Q, g.a, {}, 3, w, k);
}

}  // namespace

void zancvxperspective_(const ZanCvxChainData& d, int k, ZanCvxCounters& c, int& done) {
  done = 0;
  const int A = d.bilx[k - 1], B = d.bily[k - 1], w = d.bilw[k - 1];
  Combination g;
  int v = 0;
  if (termOutput(d, A)) {
    g.f = {A}, g.a = {1}, v = B;
  } else if (termOutput(d, B)) {
    g.f = {B}, g.a = {1}, v = A;
  } else if (combinationOf(d, A, g)) {
    v = B;
  } else if (combinationOf(d, B, g)) {
    v = A;
  } else {
    return;
  }
  if (fixedOriginal(d, v)) return;
  const bool exponential = definedBy(d, g.f[0], kPow);
  const bool recorded = exponential ? exponentialFamily(d, v, g, w, c)
                                    : logarithmicFamily(d, v, g, w, c);
  if (!recorded) return;
  if (!exponential) zancvxstruct::cvx.dobtt = 1;
  done = 1;
}
