// Column scaling of the Clp back end: before each solve (fitcolumns), a column far below the
// solver's tolerances is handed to Clp scaled up by a power of two, so that its range is not
// lost in them; bounds, values and reduced costs pass between the layer's units and the
// solver's through each slot's column factors. The rule that sets them is stated below.
#include <coin/OsiClpSolverInterface.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "newsolver/lp/zanosistate.h"

namespace zanosi {

double colscale(int k, int j) {
  const OsiState& s = state();
  if (k < 0 || k >= static_cast<int>(s.colscale.size())) return 1.0;
  const std::vector<double>& c = s.colscale[static_cast<std::size_t>(k)];
  return j >= 0 && j < static_cast<int>(c.size()) ? c[static_cast<std::size_t>(j)] : 1.0;
}

void unscalepoint(int k, double* x, int n) {
  const OsiState& s = state();
  if (k < 0 || k >= static_cast<int>(s.colscale.size())) return;
  const std::vector<double>& c = s.colscale[static_cast<std::size_t>(k)];
  const int m = std::min(n, static_cast<int>(c.size()));
  for (int j = 0; j < m; ++j) x[j] *= c[static_cast<std::size_t>(j)];
}

bool anyscaled(int k) {
  const OsiState& s = state();
  if (k < 0 || k >= static_cast<int>(s.colscale.size())) return false;
  const std::vector<double>& c = s.colscale[static_cast<std::size_t>(k)];
  return std::any_of(c.begin(), c.end(), [](double v) { return v != 1.0; });
}

std::vector<double>& scalesof(int k) {
  zanosi::OsiState& s = zanosi::state();
  std::vector<std::vector<double>>& c = s.colscale;
  if (c.size() < s.osilp.size()) c.resize(s.osilp.size());
  return c[static_cast<std::size_t>(k)];
}

}  // namespace zanosi

namespace {

// The rule: in the solver's units, a continuous column's bound magnitude m / f (m the largest
// bound magnitude in the layer's units, f the column's factor) stays within the band
// [kBandLow, kBandHigh]; once it leaves the band, f becomes the largest power of two not
// above 1 that makes m / f at least 1/2 (for m below 1/2: m / f in [1/2, 1)). An unscaled
// column (f = 1) leaves the band only below it: columns are never scaled down.
//
// Below the band a column's range is lost in the solver's tolerances and taken for fixed: an
// auxiliary s^-2 in [7.8e-13, 1e-12] tied to the objective by 1.7e13 was left at 0, the LP's
// value came out 17 above its optimum, and the MIP solver proved such a node infeasible under
// a cutoff that a feasible point met. Above the band a scaled column's costs and entries, f
// times the layer's, shrink with f below the solver's optimality tolerance, and the LP's value
// drifts up by that tolerance times the column's range. Within the band a factor is kept, so
// that a column whose size moves a little from node to node is not reloaded at every solve.
//
// Integer columns have factor 1 (integrality holds in the layer's units). A column at 0 keeps
// its factor (it is exact in any units), and so does a column whose terms are rounding noise,
// below kNoiseTerm in every row and in the objective (bounds of 4e-16 times entries of 1):
// scaled up, it would only hand the solver entries of 1e-16, on which the MIP solver called
// nodes infeasible that held the optimum. Above that a column matters however small its terms:
// s^-3 in [0, 1.25e-13] times 4e5 is of size 5e-8, and left unscaled next to a product column
// of that size in McCormick rows, it was taken for fixed at 0 and pinned the product at 0.
// Powers of two keep every scaled coefficient, bound and value exact.
constexpr double kBandLow = 1e-6;
constexpr double kBandHigh = 16;
constexpr double kNoiseTerm = 1e-11;

// The factor a column should have by the rule: now is its present factor, m its largest
// bound magnitude in the layer's units, term() the largest change it can make to a row or the
// objective (read only when it decides). A template, so that asking costs nothing per column.
template <class Term>
double columnfactor(double now, double m, bool integer, const Term& term) {
  if (integer) return 1.0;
  const double scaled = m / now;
  const bool inband = scaled >= kBandLow && (now == 1.0 || scaled <= kBandHigh);
  if (!(m > 0) || inband || std::isnan(m)) return now;   // at 0, NaN, or within the band
  const double want = m >= 0.5 ? 1.0 : std::ldexp(1.0, std::ilogb(m) + 1);
  if (want < now && term() < kNoiseTerm) return now;     // noise is not scaled further up
  return want;
}

// The largest magnitude of column j's objective coefficient and row entries, in the layer's
// units (the solver's divided by the present factor now).
double largestentry(const OsiClpSolverInterface& si, int j, double now) {
  const CoinShallowPackedVector col = si.getMatrixByCol()->getVector(j);
  double a = std::fabs(si.getObjCoefficients()[j]);
  for (int p = 0; p < col.getNumElements(); ++p) a = std::fmax(a, std::fabs(col.getElements()[p]));
  return a / now;
}

// The factor change of each column of slot k that the rule calls for (1: none), empty when
// no column changes.
std::vector<double> factorchanges(const OsiClpSolverInterface& si, const std::vector<double>& f) {
  const int n = si.getNumCols();
  const double* cl = si.getColLower();
  const double* cu = si.getColUpper();
  std::vector<double> ratio;
  for (int j = 0; j < n; ++j) {
    const double now = j < static_cast<int>(f.size()) ? f[static_cast<std::size_t>(j)] : 1.0;
    const double m = std::fmax(std::fabs(cl[j]), std::fabs(cu[j])) * now;
    const double want = columnfactor(now, m, si.isInteger(j),
                                             [&] { return largestentry(si, j, now) * m; });
    if (want == now) continue;
    if (ratio.empty()) ratio.assign(static_cast<std::size_t>(n), 1.0);
    ratio[static_cast<std::size_t>(j)] = want / now;
  }
  return ratio;
}

}  // namespace

namespace zanosi {

// Gives the columns of slot k the factors their present bounds call for by loading the
// problem again with them; integer marks and the basis stay. Called before each solve, so
// that the solver works on the box in units it resolves.
void fitcolumns(OsiClpSolverInterface& si, int k) {
  std::vector<double>& f = scalesof(k);
  const std::vector<double> ratio = factorchanges(si, f);
  if (ratio.empty()) return;
  const int n = si.getNumCols(), m = si.getNumRows();
  f.resize(static_cast<std::size_t>(n), 1.0);
  CoinPackedMatrix a(*si.getMatrixByCol());
  if (!a.isColOrdered()) a.reverseOrdering();
  const double* obj = si.getObjCoefficients();
  std::vector<double> lo(si.getColLower(), si.getColLower() + n);
  std::vector<double> up(si.getColUpper(), si.getColUpper() + n);
  std::vector<double> c(obj, obj + n);
  const CoinBigIndex* start = a.getVectorStarts();
  const int* len = a.getVectorLengths();
  double* val = a.getMutableElements();
  for (int j = 0; j < n; ++j) {
    const auto u = static_cast<std::size_t>(j);
    const double r = ratio[u];
    if (r == 1.0) continue;
    lo[u] /= r, up[u] /= r, c[u] *= r, f[u] *= r;
    for (CoinBigIndex p = start[j]; p < start[j] + len[j]; ++p) val[p] *= r;
  }
  std::vector<double> rl(si.getRowLower(), si.getRowLower() + m);
  std::vector<double> ru(si.getRowUpper(), si.getRowUpper() + m);
  std::vector<char> integer(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) integer[static_cast<std::size_t>(j)] = si.isInteger(j) ? 1 : 0;
  std::unique_ptr<CoinWarmStart> basis(si.getWarmStart());
  si.loadProblem(a, lo.data(), up.data(), c.data(), rl.data(), ru.data());
  for (int j = 0; j < n; ++j)
    if (integer[static_cast<std::size_t>(j)] != 0) si.setInteger(j);
  if (basis) si.setWarmStart(basis.get());
  silence(si);
}

void fitscales(int k) {
  if (OsiClpSolverInterface* si = slot(k)) fitcolumns(*si, k);
}

}  // namespace zanosi
