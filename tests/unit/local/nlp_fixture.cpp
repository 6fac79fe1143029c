/*
 * Answers the solver core's evaluation calls from a small model made of C++ functions, so a local
 * solve can run without a parsed problem. install copies the model into current and lays its maps,
 * sides, constants and Jacobian pattern into zanspace and zannlpcore::s; the services then read
 * current on each call. Models are written in problem order, while several services take points in
 * NLP order, so nlpVar and nlpRow translate between the two. Call install before evaluating, since
 * current starts as an empty model.
 */
#include "nlp_fixture.h"

#include <cmath>
#include <ctime>

#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"

namespace zanlocaltest {
namespace {

Model current;

std::size_t at(int i) { return static_cast<std::size_t>(i); }
int nlpVar(int i) { return current.mapn.empty() ? i : current.mapn[at(i - 1)]; }
int nlpRow(int i) { return current.mapm.empty() ? i : current.mapm[at(i - 1)]; }

// Scatters a point from NLP order to problem order: with mapn {2, 3, 1}, x = (7, 8, 9) becomes (9,
// 7, 8).
Vec toProblem(const double* x) {
  Vec p(at(current.n));
  for (int i = 1; i <= current.n; ++i) p[at(nlpVar(i) - 1)] = x[i - 1];
  return p;
}

double coef(int k, int pj) { return current.a[at(k - 1)][at(pj - 1)]; }

// i and j are NLP positions, so the maps must put nonlinear rows and variables first. With nncon
// 0, as in linearRow, the block is empty whatever nnjac is.
bool inBlock(int i, int j) { return i <= current.nncon && j <= current.nnjac; }

// Spins on processor time, not wall time, because the cap under test counts CPU seconds; sleeping
// would use up none of it.
void burn() {
  if (evals().burn <= 0) return;
  const std::clock_t start = std::clock();
  while (static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC < evals().burn) {
  }
}

void capped(double& v, double cap) {
  if (std::isnan(v) || std::isinf(v) || std::fabs(v) >= 1e30) v = cap;
}

// k is a row in problem order. The gradient starts at zero, so a model's function need set only
// the entries that can be nonzero.
Vec rowGradient(int k, const Vec& xp) {
  Vec g(at(current.n), 0.0);
  current.nlrowgrad[at(k - 1)](xp, g);
  return g;
}

template <class T>
void fill(Array1<T>& a, const std::vector<T>& v) {
  if constexpr (std::is_same_v<T, int>) {
    (void)zanmem::zanchksizeint(a, static_cast<int>(v.size()));
  } else {
    (void)zanmem::zanchksizereal(a, static_cast<int>(v.size()));
  }
  for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<int>(k) + 1) = v[k];
}

// The Jacobian pattern by NLP columns: constraint rows, then the objective row m + 1.
void layJacobian(const Model& md) {
  std::vector<double> b;
  std::vector<int> ib, jb{1};
  for (int j = 1; j <= md.n; ++j) {
    const int pj = nlpVar(j);
    for (int i = 1; i <= md.m; ++i) {
      const double v = coef(nlpRow(i), pj);
      // Block entries are stored even when the linear coefficient is 0: the nonlinear gradient may
      // be nonzero there, and a derivative can be returned only where the pattern has a place.
      if (inBlock(i, j) || v != 0) b.push_back(v), ib.push_back(i);
    }
    if (md.c[at(pj - 1)] != 0) b.push_back(md.c[at(pj - 1)]), ib.push_back(md.m + 1);
    // jb holds 1-based column starts plus one end mark. For hs071 each column has two block
    // entries and column 3 also the objective's, so jb is 1, 3, 5, 8, 10 and neb is 9.
    jb.push_back(static_cast<int>(b.size()) + 1);
  }
  fill(zanspace.b, b), fill(zanspace.ib, ib), fill(zanspace.jb, jb);
  zannlpcore::s.neb = static_cast<int>(b.size());
}

// Turns the map around, keeping it 1-based: {2, 3, 1} gives {3, 1, 2}, and an empty map gives the
// identity. The map must be a permutation of 1..n, or entries stay 0.
std::vector<int> inverse(const std::vector<int>& map, int n) {
  std::vector<int> inv(at(n));
  for (int i = 1; i <= n; ++i) inv[at((map.empty() ? i : map[at(i - 1)]) - 1)] = i;
  return inv;
}

std::vector<int> identityOr(const std::vector<int>& map, int n) {
  if (!map.empty()) return map;
  std::vector<int> id(at(n));
  for (int i = 1; i <= n; ++i) id[at(i - 1)] = i;
  return id;
}

}  // namespace

Evaluations& evals() {
  static Evaluations e;
  return e;
}

// k and x are in problem order. Rows beyond nlrow, or with an empty function there, are purely
// linear. For rowConstant at (2, 1) the value is 1 + 2 = 3, just on its lower side.
double rowValue(int k, const Vec& x) {
  double v = current.rowconst[at(k - 1)];
  if (k <= static_cast<int>(current.nlrow.size()) && current.nlrow[at(k - 1)]) v += current.nlrow[at(k - 1)](x);
  for (int j = 1; j <= current.n; ++j) v += coef(k, j) * x[at(j - 1)];
  return v;
}

void answerFor(const Model& md) { current = md; }

bool& capWithoutLimit() {
  static bool lifted = false;
  return lifted;
}

void install(const Model& md) {
  // Must come before layJacobian, which reads the maps and coefficients through current and not
  // through md.
  current = md;
  // Counters, burn and the lifted cap are reset here, so a test must set burn or create a
  // CapWithoutLimit after install, not before.
  evals() = {};
  capWithoutLimit() = false;
  ZanSpace& s = zanspace;
  zannlpfree_();
  static_cast<ZanScalars&>(s) = {};
  static_cast<ZanOptions&>(s) = {};
  static_cast<ZanSearchState&>(s) = {};
  static_cast<ZanLocalState&>(s) = {};
  static_cast<ZanLocalSlots&>(s) = {};
  static_cast<ZanLpState&>(s) = {};
  // The counts of an earlier problem (numint above all: it makes a solve without improvement
  // a success) and the run's statistics belong to no installed model.
  static_cast<ZanProblemScalars&>(s) = {};
  static_cast<ZanKeptSettings&>(s) = {};
  static_cast<ZanRunStats&>(s) = {};
  s.prlevel = s.summary = s.results = s.times = 0;
  s.localok = {0, 0, 0, 0, 1};
  s.n = s.norig = s.nref = md.n;
  s.morig = md.m;
  zannlpcore::ZanDimensions& d = zannlpcore::s;
  d = {};
  // The extra row in mb is the objective, which layJacobian stores as row m + 1.
  d.mb = md.m + 1, d.nb = d.n = d.norig = md.n, d.morig = md.m;
  d.nnobj = md.nnobj, d.nnjac = md.nnjac, d.nnconjac = md.nncon, d.nenl = md.nnjac * md.nncon;
  fill(s.mapn, identityOr(md.mapn, md.n)), fill(s.mapnto, inverse(md.mapn, md.n));
  fill(s.mapm, identityOr(md.mapm, md.m)), fill(s.mapmto, inverse(md.mapm, md.m));
  fill(s.lr, md.lr), fill(s.ur, md.ur);
  // feval(1) is the objective constant and feval(k + 1) that of row k, in problem order;
  // rowConstant gives 0, 1.
  Vec feval{md.objconst};
  feval.insert(feval.end(), md.rowconst.begin(), md.rowconst.end());
  fill(s.feval, feval);
  fill(s.convreq, std::vector<int>{0});
  layJacobian(md);
}

Model hs071() {
  Model md;
  md.n = 4, md.m = 2, md.nnobj = 4, md.nnjac = 4, md.nncon = 2;
  md.nlobj = [](const Vec& x) { return x[0] * x[3] * (x[0] + x[1] + x[2]); };
  md.nlobjgrad = [](const Vec& x, Vec& g) {
    g[0] = x[3] * (2 * x[0] + x[1] + x[2]);
    g[1] = x[0] * x[3];
    g[2] = x[0] * x[3];
    g[3] = x[0] * (x[0] + x[1] + x[2]);
  };
  md.nlrow = {[](const Vec& x) { return x[0] * x[1] * x[2] * x[3]; },
              [](const Vec& x) { return x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3]; }};
  md.nlrowgrad = {[](const Vec& x, Vec& g) {
                    g[0] = x[1] * x[2] * x[3], g[1] = x[0] * x[2] * x[3];
                    g[2] = x[0] * x[1] * x[3], g[3] = x[0] * x[1] * x[2];
                  },
                  [](const Vec& x, Vec& g) {
                    for (std::size_t j = 0; j < 4; ++j) g[j] = 2 * x[j];
                  }};
  md.a = {Vec(4, 0.0), Vec(4, 0.0)};
  // The linear term x3 stays out of nlobj, so the NLP-order objective service does not return it;
  // it reaches the solver as a Jacobian entry in the objective row.
  md.c = {0, 0, 1, 0};
  md.rowconst = {0, 0};
  // A side of magnitude 1e51 means no side: zannlpfeas_ skips it.
  md.lr = {25, 40}, md.ur = {1e51, 40};
  md.lo = Vec(4, 1.0), md.up = Vec(4, 5.0);
  return md;
}

// The nonlinear objective leaves out x3, so nnobj is 2 while n is 3. The optimal value is 0.5,
// reached for instance at (0.5, 1.5, 0).
Model linearRow() {
  Model md;
  md.n = 3, md.m = 1, md.nnobj = 2, md.nnjac = 2, md.nncon = 0;
  md.nlobj = [](const Vec& x) { return (x[0] - 1) * (x[0] - 1) + (x[1] - 2) * (x[1] - 2); };
  md.nlobjgrad = [](const Vec& x, Vec& g) { g[0] = 2 * (x[0] - 1), g[1] = 2 * (x[1] - 2); };
  md.a = {Vec{1, 1, 1}};
  md.c = {0, 0, -1};
  md.rowconst = {0};
  md.lr = {-1e51}, md.ur = {2};
  md.lo = Vec(3, 0.0), md.up = Vec(3, 10.0);
  return md;
}

// The constant turns the side 3 into x1 x2 >= 2, so the optimum is 4 at (2, 1); losing the
// constant would move it.
Model rowConstant() {
  Model md;
  md.n = 2, md.m = 1, md.nnobj = 0, md.nnjac = 2, md.nncon = 1;
  md.nlrow = {[](const Vec& x) { return x[0] * x[1]; }};
  md.nlrowgrad = {[](const Vec& x, Vec& g) { g[0] = x[1], g[1] = x[0]; }};
  md.a = {Vec{0, 0}};
  md.c = {1, 2};
  md.rowconst = {1};
  md.lr = {3}, md.ur = {1e51};
  md.lo = Vec(2, 0.1), md.up = Vec(2, 10.0);
  return md;
}

}  // namespace zanlocaltest

using zanlocaltest::Vec;
using zanlocaltest::current;

// ---- The front end's evaluation services, answered by the installed model -----------------

void zanevalconspermute_(int& mode, int& errors, const double* x, double* y, double* j,
                         const double& cap) {
  using namespace zanlocaltest;
  errors = 0;
  ++evals().rows;
  burn();
  const Vec xp = toProblem(x);
  int e = 0;
  std::vector<Vec> grads;
  for (int i = 1; i <= current.nncon; ++i) {
    const int k = nlpRow(i);
    double v = current.nlrow[at(k - 1)](xp);
    // Adds the linear terms of the first nnjac variables only; the other columns and the row
    // constant are not part of this value.
    for (int c = 1; c <= current.nnjac; ++c) v += coef(k, nlpVar(c)) * x[c - 1];
    if (std::isnan(v)) mode = -1, v = 0;
    else if (std::isinf(v)) v = 1e51;
    y[i - 1] = v;
    if (mode != 0) grads.push_back(rowGradient(k, xp));
  }
  // Mode 0 asks for values only, so j is left untouched.
  if (mode == 0) return;
  for (int c = 1; c <= current.nnjac; ++c)
    for (int i = 1; i <= current.nncon; ++i, ++e) {
      const int pj = nlpVar(c);
      if (grads.size() < at(i)) continue;
      // j is a dense block stored column by column: with two rows, row 1 of column 2 is j[2].
      j[e] = grads[at(i - 1)][at(pj - 1)] + coef(nlpRow(i), pj);
      capped(j[e], cap);
    }
}

void zanconsupdatejac_(int& mode, const double* x, double* y, double* j, const double& cap) {
  using namespace zanlocaltest;
  const Vec xp = toProblem(x);
  for (int i = 1; i <= current.nncon; ++i) y[i - 1] = current.nlrow[at(nlpRow(i) - 1)](xp);
  // Nonlinear rows were just overwritten above, but linear rows and the objective row y[m] are
  // added to what the caller put there, so y must be filled on entry.
  for (int i = 1; i <= current.m; ++i)
    for (int c = 1; c <= current.n; ++c) y[i - 1] += coef(nlpRow(i), nlpVar(c)) * x[c - 1];
  for (int c = 1; c <= current.n; ++c) y[current.m] += current.c[at(nlpVar(c) - 1)] * x[c - 1];
  for (int i = 1; i <= current.nncon; ++i)
    if (std::isnan(y[i - 1])) mode = -1;
  if (mode == 0) return;
  const ZanSpace& s = zanspace;
  for (int c = 1; c <= current.n; ++c)
    for (int e = s.jb(c); e < s.jb(c + 1); ++e) {
      const int i = s.ib(e), pj = nlpVar(c);
      if (i > current.m) {
        j[e - 1] = current.c[at(pj - 1)];
        continue;
      }
      j[e - 1] = coef(nlpRow(i), pj);
      if (inBlock(i, c)) j[e - 1] += rowGradient(nlpRow(i), xp)[at(pj - 1)];
      capped(j[e - 1], cap);
    }
}

void zannlpobjpermute_(int& mode, int& errors, const double* x, double& f, double* g,
                       const int*, const double& cap) {
  using namespace zanlocaltest;
  errors = 0;
  ++evals().objective;
  burn();
  const Vec xp = toProblem(x);
  // Only the nonlinear part is returned; the linear terms and objconst are left out, unlike in
  // zannlpevalobj_.
  f = current.nlobj(xp);
  if (std::isnan(f)) mode = -1;
  else if (std::isinf(f)) f = 1e51;
  if (mode == 0) return;
  Vec grad(at(current.n), 0.0);
  current.nlobjgrad(xp, grad);
  // grad is in problem order and g in NLP order, with room assumed for the first nnobj variables
  // only.
  for (int c = 1; c <= current.nnobj; ++c) {
    g[c - 1] = grad[at(nlpVar(c) - 1)];
    capped(g[c - 1], cap);
  }
}

void zannlpevalobj_(const double* x, double& f, int& error) {
  using namespace zanlocaltest;
  // This point is already in problem order, so it is copied without mapping. The call neither
  // counts in evals() nor burns time.
  const Vec xp(x, x + current.n);
  error = 0;
  f = current.nlobj(xp) + current.objconst;
  for (int c = 0; c < current.n; ++c) f += current.c[at(c)] * xp[at(c)];
  if (std::isnan(f)) error = -1;
}

void zannlpfeas_(const double* x, const double& abstol, const double& reltol, int& flag,
                 const int& nskip, const int* skip) {
  using namespace zanlocaltest;
  const Vec xp(x, x + current.n);
  flag = 1;
  for (int k = 1; k <= current.m; ++k) {
    bool skipped = false;
    // skip lists NLP rows, while k runs over problem rows, hence the mapping before comparing.
    for (int t = 0; t < nskip; ++t) skipped = skipped || nlpRow(skip[t]) == k;
    if (skipped) continue;
    const double v = rowValue(k, xp), lo = current.lr[at(k - 1)], up = current.ur[at(k - 1)];
    bool bad = std::isnan(v);
    // The larger tolerance wins: for a side of 40 with abstol 1e-6 and reltol 1e-6, a row may miss
    // by 4e-5. A NaN row is infeasible whatever its sides.
    if (!bad && lo > -1e51) bad = v < lo - std::fmax(abstol, reltol * std::fabs(lo));
    if (!bad && up < 1e51) bad = v > up + std::fmax(abstol, reltol * std::fabs(up));
    if (bad) {
      flag = 0;
      return;
    }
  }
}

void zannlpevaluatefcopy_(const int& p, const double* x, double& value) {
  using namespace zanlocaltest;
  value = rowValue(p, Vec(x, x + current.n));
}

// The front end's signal services that the solver core calls.
void zanresetsignalhandler_() {}
void zaninterruptpoll() {}
char cplexlibname[260] = "libcplex.dylib";
