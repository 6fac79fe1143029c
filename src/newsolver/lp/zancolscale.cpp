// Column scaling of the Clp back end: before each solve, a column whose bounds all lie below
// 1e-6 in magnitude is handed to Clp scaled up by a power of two (fitcolumns), so that its
// range is not lost in the solver's feasibility tolerance; bounds, values and reduced costs
// pass between the layer's units and the solver's through each slot's column factors, which
// are exact powers of two.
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

std::vector<double>& scalesof(int k) {
  zanosi::OsiState& s = zanosi::state();
  std::vector<std::vector<double>>& c = s.colscale;
  if (c.size() < s.osilp.size()) c.resize(s.osilp.size());
  return c[static_cast<std::size_t>(k)];
}

}  // namespace zanosi

namespace {

// A column whose bounds all lie below this in magnitude (and not both at 0) is handed to the
// solver scaled up by a power of two: its whole range would otherwise lie within the solver's
// feasibility tolerance (1e-7 at most), and the solver takes such a column for fixed. An
// auxiliary s^-2 in [7.8e-13, 1e-12] tied to the objective by a coefficient of 1.7e13 was
// left at 0 by the simplex, which then reported a value 17 above the LP's optimum, and the MIP
// solver proved such a node infeasible under a cutoff that a feasible point met.
constexpr double kTinyColumn = 1e-6;

// The factor of a column with these bounds: 2^e with its largest bound magnitude in
// [2^(e-1), 2^e), or 1 when nothing is to be gained (a missing or larger bound, or both 0).
// Powers of two keep every scaled coefficient, bound and value exact.
double tinyscale(double lo, double up) {
  const double big = std::fmax(std::fabs(lo), std::fabs(up));
  if (!(big > 0) || !(big < kTinyColumn)) return 1.0;
  return std::ldexp(1.0, std::ilogb(big) + 1);
}

// The largest change that column j can make over its bounds (bound magnitude big, in the
// layer's units) to a row or to the objective.
double reach(const OsiClpSolverInterface& si, int j, double big, double now) {
  const CoinShallowPackedVector col = si.getMatrixByCol()->getVector(j);
  double a = std::fabs(si.getObjCoefficients()[j]);
  for (int p = 0; p < col.getNumElements(); ++p) a = std::fmax(a, std::fabs(col.getElements()[p]));
  return a / now * big;
}

// The factor change of each column of slot k that its present bounds call for (1: none),
// empty when no column changes. A column changes from 1 to a power of two below kTinyColumn,
// back to 1 from 1e-2 up, or by 2^16 or more; integer columns and columns fixed at 0 keep
// theirs. A column whose values can change no row and not the objective by 1e-11 (rounding
// noise around 0, such as bounds of 4e-16) is not scaled up: it would only give the solver
// entries of 1e-16. Above that a column can matter however small its terms: s^-3 in
// [0, 1.25e-13] times 4e5 is of size 5e-8, and tied in a McCormick row to a product column
// of the same size, left unscaled it was taken for fixed at 0 and pinned the product at 0.
std::vector<double> factorchanges(const OsiClpSolverInterface& si, const std::vector<double>& f) {
  constexpr double kLeastReach = 1e-11;
  // A scaled column goes back to 1 only once its bounds reach this: a column whose size
  // crosses kTinyColumn from node to node would otherwise be rescaled at every solve.
  constexpr double kKeptScale = 1e-2;
  const int n = si.getNumCols();
  const double* cl = si.getColLower();
  const double* cu = si.getColUpper();
  std::vector<double> ratio;
  for (int j = 0; j < n; ++j) {
    const double now = j < static_cast<int>(f.size()) ? f[static_cast<std::size_t>(j)] : 1.0;
    if (now == 1.0 && si.isInteger(j)) continue;  // integrality holds in the layer's units
    if (cl[j] == 0 && cu[j] == 0) continue;  // a fixed 0 may be tiny again at the next node
    const double big = std::fmax(std::fabs(cl[j]), std::fabs(cu[j])) * now;
    const double want = tinyscale(cl[j] * now, cu[j] * now);
    if (want != 1.0 && now == 1.0 && reach(si, j, big, now) < kLeastReach) continue;
    if (want == 1.0 && now != 1.0 && big < kKeptScale) continue;  // no back and forth
    const double r = want / now;
    if (want == now || !(now == 1.0 || want == 1.0 || r >= 0x1p16 || r <= 0x1p-16)) continue;
    if (ratio.empty()) ratio.assign(static_cast<std::size_t>(n), 1.0);
    ratio[static_cast<std::size_t>(j)] = r;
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
