// Simple NLP class: rows that are sums of univariate logarithms, powers and monomials of
// original variables or linear expressions. The first request classifies every term once and
// records what would make the problem convex (variables to fix, signs of the arguments of odd
// powers); later requests compare the box with these lists, and root requests shrink them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/core/zanspace.h"

namespace {

using namespace zanisconvex;

bool isterm(VarKind k) {
  return k == VarKind::kLog || k == VarKind::kPower || k == VarKind::kMonomial;
}

// Twice the largest size of term y over the box of its argument: a bound on how far the term
// departs from any of its chords there. Infinite where the term is undefined on the box.
double spread(int y) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  constexpr double kNone = std::numeric_limits<double>::infinity();
  const int x = argumentof(y);
  if (x < 1 || x > d.lc.size()) return kNone;
  const double lo = d.lc(x), up = d.uc(x);
  double a = kNone, b = kNone;
  switch (kindof(y)) {
    case VarKind::kLog:
      if (lo > 0) a = std::log(lo), b = std::log(up);
      break;
    case VarKind::kPower: {
      const double base = d.powp(termof(y));
      a = std::pow(base, lo), b = std::pow(base, up);
      break;
    }
    case VarKind::kMonomial: {
      const double p = d.monop(termof(y));
      const bool integral = p == std::round(p);
      if ((lo < 0 && !integral) || (p < 0 && lo <= 0 && up >= 0)) break;
      a = std::pow(lo, p), b = std::pow(up, p);
      break;
    }
    default: break;
  }
  const double most = 2 * std::max(std::fabs(a), std::fabs(b));
  return std::isnan(most) ? kNone : most;
}

// Coefficient a of term y takes the term's curvature into its row: beyond 1e-8, or at any
// size where the term's spread over the box makes it matter against the absolute tolerance.
bool counts(double a, int y) {
  if (std::fabs(a) > kZero) return true;
  return a != 0 && !(std::fabs(a) * spread(y) <= zanspace.epsa);
}

// First request: the listed rows (nonlinear rows in upper form, then a nonlinear objective)
// and the counts.
void listrows() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int j = 1; j <= d.n; ++j) d.mark(j) = d.cccvlist(j) = 0;
  for (int j = 1; j <= d.norig; ++j) d.conclist(j) = 0;
  d.tconc = d.tccv = d.numeq = d.nfix = 0;
  d.mlogr = d.mlog, d.mpowr = d.mpow, d.mmonor = d.mmono;
  for (int i = 1; i < d.mlin; ++i) {
    if (d.auxeq(i) == 1 || d.ialin(i + 1) == d.ialin(i) || !holdsaux(i)) continue;
    d.eqlist(++d.numeq) = i;
    if (lowerside(i) && !upperside(i)) negaterow(i);
  }
  if (holdsaux(d.mlin)) d.eqlist(++d.numeq) = d.mlin;
  d.nvl = 0;
  for (int j = 1; j <= d.norig; ++j)
    if (d.nlinvar(j) != -19) ++d.nvl;
}

// Auxiliaries fixed through their arguments at this request, and the terms newly fixed.
void propagate(int& kl, int& kp, int& km) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int i = 1; i < d.mlin; ++i) {
    if (d.auxeq(i) == 0) continue;
    const int beg = d.ialin(i), last = d.ialin(i + 1) - 1;
    if (last < beg) continue;
    bool all = true;
    for (int e = beg; e < last && all; ++e)
      all = d.mark(d.jalin(e)) + d.markvars(d.jalin(e)) != 0;
    if (all) d.markvars(d.jalin(last)) = 1;
  }
  struct Family {
    const Array1<int>& x;
    const Array1<int>& y;
    int count;
    int& fixed;
  };
  const Family families[] = {{d.logx, d.logy, d.mlog, kl},
                             {d.powx, d.powy, d.mpow, kp},
                             {d.monox, d.monoy, d.mmono, km}};
  for (const Family& f : families)
    for (int k = 1; k <= f.count; ++k) {
      const int y = f.y(k);
      if (d.mark(y) == 1 || d.markvars(f.x(k)) != 1) continue;
      d.markvars(y) = 1;
      ++f.fixed;
    }
}

// The must-fix set of the classification. False when it has come to hold every free
// nonlinear variable (the test gives up).
class Classifier {
 public:
  explicit Classifier(int limit) : limit_(limit) {}

  bool addoriginal(int x) {
    ZanNlpIsConvex& d = zannlpisconvexstruct;
    if (d.conclist(x) == 1) return true;
    d.conclist(x) = 1;
    return ++d.tconc != limit_;
  }

  // Every free argument of x must be fixed.
  bool add(int x) {
    const ZanNlpIsConvex& d = zannlpisconvexstruct;
    if (x <= d.norig) return addoriginal(x);
    if (kindof(x) != VarKind::kIntermediate) return true;
    const int i = termof(x);
    for (int e = d.ialin(i); e < d.ialin(i + 1) - 1; ++e) {
      const int v = d.jalin(e);
      if (d.markvars(v) == 0 && v <= d.norig && !addoriginal(v)) return false;
    }
    return true;
  }

  // Zero condition on x: counted in tconc for an original variable, in tccv otherwise.
  bool zero(int x, bool check) {
    ZanNlpIsConvex& d = zannlpisconvexstruct;
    d.cccvlist(x) = -2;
    if (x > d.norig) return ++d.tccv, true;
    if (d.conclist(x) == 1) {
      d.conclist(x) = 0;  // its unit of tconc carries over to the zero condition
      return true;
    }
    ++d.tconc;
    return !check || d.tconc != limit_;
  }

  // One counting term y = t(x) with coefficient a in a row to be convex as written (or in
  // a two-sided row when twosided).
  bool term(int y, double a, bool twosided) {
    const ZanNlpIsConvex& d = zannlpisconvexstruct;
    const int x = argumentof(y);
    if (d.cccvlist(x) == -2) return true;
    if (twosided) return add(x);
    const VarKind k = kindof(y);
    const bool positive = a > 0 && counts(a, y), negative = a < 0 && counts(a, y);
    if (k == VarKind::kLog) return positive ? add(x) : true;
    if (k == VarKind::kPower) return negative ? add(x) : true;
    const int code = monocurvature(d.monop(termof(y)), d.lc(x), d.uc(x));
    switch (code) {
      case 0: return true;
      case 1: return negative ? add(x) : true;
      case 2: return positive ? add(x) : true;
      case -1: return sided(x, positive, negative);
      default: return add(x);
    }
  }

 private:
  // x^p convex for x >= 0 and concave for x <= 0.
  bool sided(int x, bool positive, bool negative) {
    ZanNlpIsConvex& d = zannlpisconvexstruct;
    if (positive) {
      if (d.nlist(x) == 1) return zero(x, true);
      d.plist(x) = 1;
    } else if (negative) {
      if (d.plist(x) == 1) return zero(x, true);
      d.nlist(x) = 1;
    }
    return true;
  }

  int limit_;
};

bool classifyrow(Classifier& c, int i) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const bool twosided = i != d.mlin && lowerside(i) && upperside(i);
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
    const int y = d.jalin(e);
    if (y <= d.norig || d.markvars(y) != 0 || !isterm(kindof(y))) continue;
    if (!c.term(y, d.alin(e), twosided)) return false;
  }
  if (twosided) return true;
  for (int j = 1; j <= d.n; ++j)
    if (d.plist(j) == 1 && d.nlist(j) == 1 && d.cccvlist(j) != -2) c.zero(j, false);
  return true;
}

}  // namespace

void zannlpisconvexsimplenlpmark_(int limit, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  result = 0;
  for (int j = 1; j <= d.n; ++j) d.plist(j) = d.nlist(j) = 0;
  Classifier c(limit);
  for (int k = 1; k <= d.numeq; ++k)
    if (!classifyrow(c, d.eqlist(k))) {
      result = -1;
      return;
    }
  if (d.tconc == limit) {
    result = -1;
    return;
  }
  for (int j = 1; j <= d.n; ++j) {
    if (d.cccvlist(j) == -2) continue;
    if (d.plist(j) == 1 && d.nlist(j) == 0) d.cccvlist(j) = 1, ++d.tccv;
    if (d.nlist(j) == 1 && d.plist(j) == 0) d.cccvlist(j) = -1, ++d.tccv;
  }
  if (d.tconc == 0 && d.tccv == 0) result = 3;
}

void zannlpisconvexupdatesimplenlp_(int& kl, int& kp, int& km) {
  kl = kp = km = 0;
  propagate(kl, kp, km);
}

void zannlpisconvexissimplenlp_(int& simplenlp1) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  simplenlp1 = 0;
  for (int i = 1; i <= d.mlin; ++i) d.auxeq(i) = 0;
  d.naux = 0;
  for (int v = d.norig + 1; v <= d.n; ++v)
    if (kindof(v) == VarKind::kIntermediate && termof(v) >= 1 && termof(v) < d.mlin)
      d.auxeq(termof(v)) = 1, ++d.naux;
  for (int v = d.norig + 1; v <= d.n; ++v)
    if (kindof(v) == VarKind::kRemoved || kindof(v) == VarKind::kBilinear) return;
  for (int i = 1; i <= d.mlin; ++i) {
    const int beg = d.ialin(i), last = d.ialin(i + 1) - 1;
    if (d.auxeq(i) == 1) {
      for (int e = beg; e < last; ++e)
        if (d.jalin(e) > d.norig) return;
      continue;
    }
    for (int e = beg; e <= last; ++e) {
      const int y = d.jalin(e);
      if (y <= d.norig || !isterm(kindof(y))) continue;
      const int x = argumentof(y);
      if (x > d.norig && kindof(x) != VarKind::kIntermediate) return;
    }
  }
  simplenlp1 = 1;
}

namespace {

// Node check: the must-fix variables fixed and the sign conditions held by the box.
bool nodepasses() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (d.tconc > 0)
    for (int j = 1; j <= d.norig; ++j)
      if (d.conclist(j) == 1 && d.markvars(j) == 0) return false;
  if (d.tconc == 0 && d.tccv == 0) return true;
  for (int j = 1; j <= d.n; ++j) {
    const int c = d.cccvlist(j);
    if (c == -2 && (std::fabs(d.lc(j)) > kZero || std::fabs(d.uc(j)) > kZero)) return false;
    if (c == 1 && d.lc(j) < -kZero) return false;
    if (c == -1 && d.uc(j) > kZero) return false;
  }
  return true;
}

// Later root request: what the root box settles leaves the lists for good.
void rootupdate() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (d.tconc > 0)
    for (int j = 1; j <= d.norig; ++j)
      if (d.conclist(j) == 1 && d.markvars(j) == 1) d.conclist(j) = 0, --d.tconc;
  for (int j = 1; j <= d.n && (d.tconc > 0 || d.tccv > 0); ++j) {
    int& c = d.cccvlist(j);
    if (c == -2 && std::fabs(d.lc(j)) < kZero && std::fabs(d.uc(j)) < kZero) {
      c = 0;
      --(j > d.norig ? d.tccv : d.tconc);
    } else if ((c == 1 && d.lc(j) > kZero) || (c == -1 && d.uc(j) < -kZero)) {
      c = 0;
      --d.tccv;
    }
  }
}

}  // namespace

void zannlpisconvexsimplenlp_(int first, int level, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  result = 0;
  // A request that ended before the classification leaves the lists unbuilt: the next one
  // classifies as a first request would.
  const bool classify = first == 1 || d.classified == 0;
  if (classify) listrows();
  int f = 0;
  for (int j = 1; j <= d.n; ++j) d.markvars(j) = 0;
  for (int j = 1; j <= d.norig; ++j)
    if (d.nlinvar(j) == -19 && d.mark(j) != 1 && fixedin(j)) d.markvars(j) = 1, ++f;
  const int free = d.norig - d.nfix - f - d.nvl;
  if (free <= 0) {
    result = 1;
    return;
  }
  int kl = 0, kp = 0, km = 0;
  if (f > 0) {
    zannlpisconvexupdatesimplenlp_(kl, kp, km);
    if (kl == d.mlogr && kp == d.mpowr && km == d.mmonor) {
      result = 1;
      return;
    }
  }
  if (classify) {
    // The curvature of each term is read over the box of the classifying request and kept
    // for the run: only the root box may set it.
    if (level > 0) return;
    zannlpisconvexsimplenlpmark_(free, result);
    d.classified = 1;
  } else if (level <= 0) {
    rootupdate();
  }
  if (level > 0) {
    if (result != -1 && nodepasses()) result = 3;
    return;
  }
  if (result == -1) return;
  result = d.tconc == 0 && d.tccv == 0 ? 3 : 0;
  d.mlogr -= kl, d.mpowr -= kp, d.mmonor -= km;
  for (int j = 1; j <= d.n; ++j) d.mark(j) += d.markvars(j);
  d.nfix += f;
}

void zannlpisconvexfreesimplenlp_() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  d.auxeq = {}, d.conclist = {}, d.cccvlist = {}, d.eqlist = {}, d.plist = {}, d.nlist = {};
}
