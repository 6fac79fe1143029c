// Whether a product f1(x)*f2(y) is convex (or concave) in each variable separately, from the
// factors' curvature codes c (0 linear, 1 convex, 2 concave) and sign classes s (1 positive,
// -1 negative, 0 mixed).
#include <cstddef>

#include "newsolver/relax/env/zanenv.h"

namespace {

constexpr int kAny = 99;   // a sign class that matches every class

struct Row {
  int c1, c2, s1, s2;
};

// In x for fixed y, f1 is multiplied by the constant f2(y): the product keeps f1's curvature
// when f2 >= 0 and turns it when f2 <= 0 (a linear f1 stays linear); likewise in y.
constexpr Row kConvexEach[] = {
    {0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1},
    {0, 2, -1, kAny}, {2, 2, -1, -1}, {2, 0, kAny, -1},
};
constexpr Row kConcaveEach[] = {
    {2, 2, 1, 1}, {2, 0, kAny, 1}, {2, 1, -1, 1}, {0, 2, 1, kAny},
    {0, 1, -1, kAny}, {1, 0, kAny, -1}, {1, 2, 1, -1},
};

template <std::size_t N>
int listed(const Row (&table)[N], int c1, int c2, int s1, int s2) {
  for (const Row& r : table)
    if (r.c1 == c1 && r.c2 == c2 && (r.s1 == kAny || r.s1 == s1) && (r.s2 == kAny || r.s2 == s2))
      return 1;
  return 0;
}

}  // namespace

void zanenvedcv2d_(const int& c1, const int& c2, const int& s1, const int& s2, int& result) {
  result = listed(kConvexEach, c1, c2, s1, s2);
}

void zanenvedcc2d_(const int& c1, const int& c2, const int& s1, const int& s2, int& result) {
  result = listed(kConcaveEach, c1, c2, s1, s2);
}
