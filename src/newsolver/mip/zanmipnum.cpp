// Small numeric helpers of the MIP layer: stable descending insertion sorts, Euclid's gcd and
// rounding with the layer's integrality tolerance.
#include <climits>
#include <cmath>

#include "newsolver/mip/zanmipconstants.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

template <class Key>
void insertionsort(Array1<int>& companion, Array1<Key>& keys, int n) {
  for (int i = 2; i <= n; ++i) {
    const Key key = keys(i);
    const int with = companion(i);
    int j = i - 1;
    for (; j >= 1 && keys(j) < key; --j) {
      keys(j + 1) = keys(j);
      companion(j + 1) = companion(j);
    }
    keys(j + 1) = key;
    companion(j + 1) = with;
  }
}

// floor or ceil as an integer; values beyond the range of the result saturate.
long long saturated(double v) {
  constexpr double kLimit = 9.0e18;
  if (!(v == v)) return 0;
  if (v >= kLimit) return LLONG_MAX;
  if (v <= -kLimit) return LLONG_MIN;
  return static_cast<long long>(v);
}

}  // namespace

void zanmip_insertion_sort_int(Array1<int>& companion, Array1<int>& keys, int n) {
  insertionsort(companion, keys, n);
}

void zanmip_insertion_sort_real(Array1<int>& companion, Array1<double>& keys, int n) {
  insertionsort(companion, keys, n);
}

int zanmipgcd(int a, int b) {
  while (b != 0) {
    // a mod -1 is 0 (and a % -1 overflows for the most negative a).
    const int r = b == -1 ? 0 : a % b;
    a = b;
    b = r;
  }
  return a;
}

double zanmipfrac(double x) { return x - std::floor(x + zanmipconst::kIntTol); }

long long zanmipceiling(double x) { return saturated(std::ceil(x - zanmipconst::kIntTol)); }

long long zanmipfloor(double x) { return saturated(std::floor(x + zanmipconst::kIntTol)); }
