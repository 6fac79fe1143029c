// Triplets of the convex relaxation: the triangles of the product graph, met in one fixed
// order, so that triplet t is the same triangle at the build and at every cut round.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "newsolver/relax/cvx/zancvxstruct.h"

/// One triangle of products: its number in the enumeration order (1-based), the three
/// factors in increasing variable order and the auxiliaries of x1*x2, x2*x3 and x3*x1.
struct ZanCvxTriplet {
  int t = 0;
  int x[3] = {0, 0, 0};
  int w[3] = {0, 0, 0};
};

/// Calls visit(triplet) for every triangle of g until visit returns false, and returns the
/// number of triangles visited. Order: vertex positions p1 < p2 < p3 by increasing p1, then
/// p2 in p1's edge order, then p3 in p2's edge order; each edge p3-p1 (a pair of factors
/// with several products has several) closes one triplet, in p1's edge order. Work grows
/// with the triangles and the edges met on the way; memory with the vertices only.
template <class Visit>
int zancvxfortriplets(const zancvxstruct::ZanCvxTripGraph& g, Visit visit) {
  const int nv = static_cast<int>(g.vert.size());
  if (nv < 3) return 0;
  const auto at = [](int i) { return static_cast<std::size_t>(i); };
  // first[p3]: 1 + the first edge of p1 that leads to p3, 0 when none.
  std::vector<int> first(at(nv), 0);
  ZanCvxTriplet tr;
  int count = 0;
  for (int p1 = 0; p1 < nv - 2; ++p1) {
    const int b1 = g.start[at(p1)], e1 = g.start[at(p1 + 1)];
    const int above = static_cast<int>(
        std::upper_bound(g.to.begin() + b1, g.to.begin() + e1, p1) - g.to.begin());
    for (int k = e1 - 1; k >= above; --k) first[at(g.to[at(k)])] = k + 1;
    bool go = true;
    for (int k12 = above; go && k12 < e1; ++k12) {
      const int p2 = g.to[at(k12)];
      const int b2 = g.start[at(p2)], e2 = g.start[at(p2 + 1)];
      const int from = static_cast<int>(
          std::upper_bound(g.to.begin() + b2, g.to.begin() + e2, p2) - g.to.begin());
      for (int k23 = from; go && k23 < e2; ++k23) {
        const int p3 = g.to[at(k23)];
        for (int k31 = first[at(p3)] - 1; go && k31 >= 0 && k31 < e1 && g.to[at(k31)] == p3;
             ++k31) {
          tr.t = ++count;
          tr.x[0] = g.vert[at(p1)], tr.x[1] = g.vert[at(p2)], tr.x[2] = g.vert[at(p3)];
          tr.w[0] = g.aux[at(k12)], tr.w[1] = g.aux[at(k23)], tr.w[2] = g.aux[at(k31)];
          go = visit(static_cast<const ZanCvxTriplet&>(tr));
        }
      }
    }
    for (int k = above; k < e1; ++k) first[at(g.to[at(k)])] = 0;
    if (!go) break;
  }
  return count;
}
