// Small services of the set-up: compressed rows to compressed columns, stored-basis length,
// and checks on the stored problem.
#include <cmath>

#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/core/zanunits.h"

void zannlpbasis_(int baskp, int& baslen) {
  const int dolin = zanspace.nlpdolin;
  baslen = dolin == 1 || dolin == 2 ? zanlpbaslen_(zanspace.mref, zannlpcore::s.n, baskp) : 0;
}

void zanrowtocol_(double* a, int* ia, int* ja, int m, int n, int ne, int debug, int dout,
                  double* w1, int* w2, int* w3) {
  if (debug > 9) zanio::writefree(dout, {">>> entered zanrowtocol"});
  if (debug >= 40) {
    zanio::writefree(dout, {">>> input to rowtocol"});
    zanio::writefree(dout, {">>> m  =", m});
    zanio::writefree(dout, {">>> n  =", n});
    zanio::writefree(dout, {">>> ne =", ne});
  }
  // w3(j): entries of column j, then the last position of column j.
  for (int j = 0; j <= n; ++j) w3[j] = 0;
  for (int p = 0; p < ne; ++p) ++w3[ja[p] - 1];
  for (int j = 1; j < n; ++j) w3[j] += w3[j - 1];
  w3[n] = ne;
  // Rows from the last, entries from the last: each column fills from its end, so its row
  // indices come out increasing.
  for (int i = m; i >= 1; --i) {
    for (int p = ia[i] - 1; p >= ia[i - 1]; --p) {
      const int j = ja[p - 1];
      const int pos = w3[j - 1];
      w1[pos - 1] = a[p - 1];
      w2[pos - 1] = i;
      w3[j - 1] = pos - 1;
    }
  }
  for (int j = 0; j <= n; ++j) ia[j] = w3[j] + 1;
  for (int p = 0; p < ne; ++p) {
    a[p] = w1[p];
    ja[p] = w2[p];
  }
  if (debug > 9) zanio::writefree(dout, {">>> exiting zanrowtocol"});
}

namespace {

bool isIntegral(double v) { return std::fabs(v - std::round(v)) <= 1e-8; }

}  // namespace

// An auxiliary variable stands for a term (a logarithm, a power, a sum with a fractional
// constant, ...) whose value need not be integral even where the original variables are, so
// only original variables count.
int zannlpobjisintactual_(const Array1<double>& a, const Array1<int>& ia,
                          const Array1<int>& ja, int row) {
  const ZanSpace& s = zanspace;
  for (int p = ia(row); p < ia(row + 1); ++p) {
    const int j = ja(p);
    if (j > s.norig || s.typeofvar(j) == 0 || !isIntegral(a(p))) return 0;
  }
  return 1;
}

int zannlpobjisint_() {
  const ZanSpace& s = zanspace;
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  // The compiled objective carries a nonlinear part: its value is not the row's alone.
  if (d.nnobj > 0) return 0;
  if (!isIntegral(s.objadd)) return 0;
  return zannlpobjisintactual_(s.alin, s.ialin, s.jalin, d.mlin);
}

int zannlpnlfixedactual_(const Array1<double>& xlo, const Array1<double>& xup, int n,
                         double tol, const Array1<int>& codes) {
  for (int i = 1; i <= n; ++i)
    if (codes(i) < -18 && xup(i) - xlo(i) > tol) return 0;
  return 1;
}

int zannlpnlfixed_(const Array1<double>& xlo, const Array1<double>& xup, int n, double tol) {
  return zannlpnlfixedactual_(xlo, xup, n, tol, zanspace.nlinvar);
}
