// Vertex-LP separation of multilinear functions: minimise sum lambda_v f(v) over the box
// vertices with sum lambda_v v = x and sum lambda_v = 1 by a primal simplex whose basis is
// n+1 vertices, priced over all 2^n vertices (in Gray order from a table of f values when it
// fits) and kept factorised by column updates.
#include "newsolver/relax/mult/zanmultcut.h"

#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/relax/mult/zangray.h"
#include "newsolver/relax/mult/zanlumod.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "newsolver/relax/mult/zanmultwork.h"

namespace {

constexpr int kTableBits = 22;
constexpr int kMaxIter = 9999;
constexpr double kPriceTol = 1e-6;
constexpr double kRatioTol = 1e-6;
constexpr double kZero = 1e-10;

struct Problem {
  int n, m;
  const Array1<int>& termstart;
  const Array1<int>& termvars;
  const Array1<double>& coef;
  const Array1<double>& lo;
  const Array1<double>& up;
  int maxmod;
  bool table;
};

double coordinate(const Problem& p, const Array1<int>& bits, int off, int i) {
  return bits(off + i) != 0 ? p.up(i) : p.lo(i);
}

// f at the vertex given by bits(off+1 .. off+n).
double value(const Problem& p, const Array1<int>& bits, int off) {
  double f = 0.0;
  for (int t = 1; t <= p.m; ++t) {
    double prod = p.coef(t);
    for (int q = p.termstart(t); q < p.termstart(t + 1); ++q)
      prod *= coordinate(p, bits, off, p.termvars(q));
    f += prod;
  }
  return f;
}

void filltable(const Problem& p) {
  ZanMultWork& w = zanmultwork;
  const int nv = 1 << p.n;
  zangraycode_(p.n, w.vertexlist, w.vertenter);
  for (int k = 0; k < nv; ++k) {
    zannextgray_(p.n, w.vertexlist, k, w.vertenter);
    w.lpc(k + 1) = value(p, w.vertenter, 0);
    w.inbasis(k + 1) = 0;
  }
}

// The code of the basis vertex at position j: its Gray rank with the table, else its binary
// number (variable i weighing 2^(i-1)).
int vertexcode(const Problem& p, const Array1<int>& bits, int off) {
  if (p.table) {
    int rank = 0;
    for (int i = 1; i <= p.n; ++i) zanmultwork.vertentermax2(i) = bits(off + i);
    zangrayrank_(p.n, rank, zanmultwork.vertentermax2);
    return rank;
  }
  int code = 0;
  for (int i = 1; i <= p.n; ++i)
    if (bits(off + i) != 0) code |= 1 << (i - 1);
  return code;
}

double vertexvalue(const Problem& p, const Array1<int>& bits, int off, int code) {
  return p.table ? zanmultwork.lpc(code + 1) : value(p, bits, off);
}

// Row r of the basis matrix restricted to its first c columns into y, and column c above the
// corner into z: coordinates in the box's units, then the row of ones.
void factorise(const Problem& p) {
  ZanMultWork& w = zanmultwork;
  const int order = p.n + 1;
  for (int c = 1; c <= order; ++c) {
    for (int j = 1; j <= c; ++j)
      w.y(j) = c <= p.n ? coordinate(p, w.basm, (j - 1) * p.n, c) : 1.0;
    for (int i = 1; i < c; ++i)
      w.z(i) = coordinate(p, w.basm, (c - 1) * p.n, i);
    lumod_(1, p.maxmod, c, 0, 0, w.basml, w.basmu, w.y, w.z, w.w);
  }
}

// B*v = r for r in v (overwritten); rhs and result in the basis order.
void solve(const Problem& p, const Array1<double>& r, Array1<double>& v) {
  ZanMultWork& w = zanmultwork;
  lprod_(1, p.maxmod, p.n + 1, w.basml, r, v);
  usolve_(1, p.maxmod, p.n + 1, w.basmu, v);
}

// B'*z = cb, the simplex multipliers (a, b).
void multipliers(const Problem& p) {
  ZanMultWork& w = zanmultwork;
  for (int j = 1; j <= p.n + 1; ++j) w.rworka(j) = w.cb(j);
  usolve_(2, p.maxmod, p.n + 1, w.basmu, w.rworka);
  lprod_(2, p.maxmod, p.n + 1, w.basml, w.rworka, w.z);
}

bool basic(const Problem& p, int code) {
  const ZanMultWork& w = zanmultwork;
  if (p.table) return w.inbasis(code + 1) != 0;
  for (int j = 1; j <= p.n + 1; ++j)
    if (w.basmdec(j) == code) return true;
  return false;
}

struct Pricing {
  bool found = false;
  int code = 0;
  double best = 0.0;    // reduced cost of the entering vertex
  double lowest = 0.0;  // smallest reduced cost over every vertex, basic ones too
};

void consider(const Problem& p, Pricing& pr, double e, int code, bool isbasic) {
  ZanMultWork& w = zanmultwork;
  if (e < pr.lowest) pr.lowest = e;
  if (isbasic || e >= -kPriceTol || (pr.found && e >= pr.best)) return;
  pr.found = true;
  pr.code = code;
  pr.best = e;
  for (int i = 1; i <= p.n; ++i) w.vertentermax(i) = w.vertenter(i);
}

// Reduced costs e = f(v) - b - a*v of every vertex at the multipliers (a, b) in cut.
Pricing price(const Problem& p, const Array1<double>& cut) {
  ZanMultWork& w = zanmultwork;
  const double b = cut(p.n + 1);
  Pricing pr;
  const long long nv = 1LL << p.n;
  if (p.table) {
    double lin = 0.0;
    for (int k = 0; k < nv; ++k) {
      zannextgray_(p.n, w.vertexlist, k, w.vertenter);
      zanlineargray_(p.n, w.vertexlist, k, lin, 1, cut, p.lo, p.up);
      consider(p, pr, w.lpc(k + 1) - b - lin, k, w.inbasis(k + 1) != 0);
    }
    return pr;
  }
  for (long long h = 0; h < nv; ++h) {
    double lin = b;
    for (int i = 1; i <= p.n; ++i) {
      w.vertenter(i) = static_cast<int>((h >> (i - 1)) & 1);
      lin += cut(i) * coordinate(p, w.vertenter, 0, i);
    }
    const int code = static_cast<int>(h);
    consider(p, pr, value(p, w.vertenter, 0) - lin, code, basic(p, code));
  }
  return pr;
}

// The leaving position of the ratio test for the entering column in yb; 0 when none.
int leaving(const Problem& p) {
  const ZanMultWork& w = zanmultwork;
  int pos = 0;
  double best = 1e51;
  for (int j = 1; j <= p.n + 1; ++j) {
    if (w.yb(j) <= kRatioTol) continue;
    const double ratio = w.xb(j) / w.yb(j);
    if (ratio < best || (ratio == best && pos > 0 && w.basmdec(j) < w.basmdec(pos))) {
      best = ratio;
      pos = j;
    }
  }
  return pos;
}

// The entering column (v_enter in the box's units, 1) into rworka.
void enteringcolumn(const Problem& p) {
  ZanMultWork& w = zanmultwork;
  for (int i = 1; i <= p.n; ++i) w.rworka(i) = coordinate(p, w.vertentermax, 0, i);
  w.rworka(p.n + 1) = 1.0;
}

// The entering vertex replaces basis position r, its column being in rworka.
void exchange(const Problem& p, int r, int code) {
  ZanMultWork& w = zanmultwork;
  if (p.table) {
    w.inbasis(w.basmdec(r) + 1) = 0;
    w.inbasis(code + 1) = 1;
  }
  w.basmdec(r) = code;
  for (int i = 1; i <= p.n; ++i) w.basm((r - 1) * p.n + i) = w.vertentermax(i);
  w.cb(r) = vertexvalue(p, w.vertentermax, 0, code);
  lumod_(2, p.maxmod, p.n + 1, 0, r, w.basml, w.basmu, w.y, w.rworka, w.w);
}

// The start basis: Kuhn vertices, their codes and values, and the factorisation.
bool start(const Problem& p, const Array1<double>& x) {
  ZanMultWork& w = zanmultwork;
  if (zanmultfeasol2_(p.n, p.lo, p.up, x, w.basm) != 0) return false;
  for (int j = 1; j <= p.n + 1; ++j) {
    const int off = (j - 1) * p.n;
    w.basmdec(j) = vertexcode(p, w.basm, off);
    if (p.table) w.inbasis(w.basmdec(j) + 1) = 1;
    w.cb(j) = vertexvalue(p, w.basm, off, w.basmdec(j));
  }
  for (int k = 1; k <= p.maxmod * p.maxmod; ++k) w.basml(k) = 0.0;
  for (int k = 1; k <= w.basmu.size(); ++k) w.basmu(k) = 0.0;
  factorise(p);
  return true;
}

}  // namespace

int zanmultfeasol2_(int n, const Array1<double>& lo, const Array1<double>& up,
                    const Array1<double>& x, Array1<int>& basm) {
  ZanMultWork& w = zanmultwork;
  for (int i = 1; i <= n; ++i) {
    w.endpoint(i) = (x(i) - lo(i)) / (up(i) - lo(i));
    w.worka(i) = i;
  }
  int err = 0;
  zansortdecreal_(w.endpoint, w.worka, n, err);
  if (err != 0) return 1;
  for (int r = 0; r <= n; ++r)
    for (int q = 1; q <= n; ++q) basm(r * n + w.worka(q)) = q <= r ? 1 : 0;
  return 0;
}

void zanmultcut_(int n, int m, const Array1<int>& termstart, const Array1<int>& termvars,
                 const Array1<double>& coef, const Array1<double>& lo,
                 const Array1<double>& up, const Array1<double>& x, double target,
                 int& status, Array1<double>& cut, int& iter) {
  ZanMultWork& w = zanmultwork;
  iter = 1;
  status = 0;
  // Counted in 32-bit vertex numbers, and within the work arrays sized at the assembly.
  if (n < 1 || n > 31 || n > zanmultstruct::mult.maxvars) return;
  const bool table = n <= kTableBits && w.lpc.size() >= (1 << n) &&
                     w.inbasis.size() >= (1 << n) && w.vertexlist.size() >= (1 << n);
  const Problem p{n, m, termstart, termvars, coef, lo, up, zanmultstruct::mult.maxvars + 1,
                  table};
  double best = zanspace.infinity;
  for (int i = 1; i <= n; ++i) w.rhs(i) = std::fabs(x(i)) <= kZero ? 0.0 : x(i);
  w.rhs(n + 1) = 1.0;
  if (table) filltable(p);
  if (!start(p, x)) return;
  for (;;) {
    solve(p, w.rhs, w.xb);
    double objective = 0.0;
    for (int j = 1; j <= n + 1; ++j) {
      if (std::fabs(w.xb(j)) <= kZero) w.xb(j) = 0.0;
      objective += w.xb(j) * w.cb(j);
    }
    // The envelope at the point cannot exceed the target: no violated cut.
    if (objective <= target) return;
    if (iter % 100 == 0) {
      if (objective >= best) return;
      best = objective;
    }
    multipliers(p);
    for (int j = 1; j <= n + 1; ++j) cut(j) = w.z(j);
    const Pricing pr = price(p, cut);
    if (!pr.found) {
      // Within the pricing tolerance some vertex may lie below the plane: lower it onto the
      // lowest one, so that the cut holds at every vertex.
      if (pr.lowest < 0.0) cut(n + 1) += pr.lowest;
      status = 1;
      return;
    }
    enteringcolumn(p);
    solve(p, w.rworka, w.yb);
    const int r = leaving(p);
    if (r == 0) return;
    exchange(p, r, pr.code);
    if (++iter > kMaxIter) return;
  }
}
