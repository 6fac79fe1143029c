// Reflected Gray-code walks over the vertices of a box.
#include "newsolver/relax/mult/zangray.h"

void zangraycode_(int n, Array1<int>& seq, Array1<int>& bits) {
  if (n <= 0) return;
  for (int i = 1; i <= n; ++i) bits(i) = 0;
  int a = 1;
  for (int k = 1;; ++k) {
    const int flip = bits(a) == 1 ? -a : a;
    bits(a) = bits(a) == 1 ? 0 : 1;
    seq(k) = flip;
    if (flip == -n) break;
    // Odd steps flip the first bit; even ones the bit after the lowest set bit.
    if ((k + 1) % 2 == 1) {
      a = 1;
    } else {
      int low = 1;
      while (low <= n && bits(low) == 0) ++low;
      a = low + 1 > n ? n : low + 1;
    }
  }
}

void zannextgray_(int n, const Array1<int>& seq, int s, Array1<int>& bits) {
  if (s == 0) {
    zanfirstgray_(n, bits);
    return;
  }
  const int f = seq(s);
  bits(f > 0 ? f : -f) = f > 0 ? 1 : 0;
}

void zanlineargray_(int n, const Array1<int>& seq, int s, double& value, int sign,
                    const Array1<double>& coef, const Array1<double>& lo,
                    const Array1<double>& up) {
  if (s == 0) {
    value = 0.0;
    for (int i = 1; i <= n; ++i) value += coef(i) * sign * lo(i);
    return;
  }
  const int f = seq(s);
  if (f > 0)
    value += (up(f) - lo(f)) * coef(f) * sign;
  else
    value += (lo(-f) - up(-f)) * coef(-f) * sign;
}

void zangrayrank_(int n, int& rank, const Array1<int>& bits) {
  rank = 0;
  if (n <= 0) return;
  // Gray to binary: the highest digit is the highest bit, each lower one the exclusive-or of
  // the digit above it and its own bit.
  int digit = bits(n);
  rank = digit << (n - 1);
  for (int i = n - 1; i >= 1; --i) {
    digit ^= bits(i);
    rank |= digit << (i - 1);
  }
}

void zanfirstgray_(int n, Array1<int>& bits) {
  for (int i = 1; i <= n; ++i) bits(i) = 0;
}
