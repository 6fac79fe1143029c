// The cover being built for one row: shared by the partitioning driver, the classification of
// biconnected components and the partitioner's step.
#pragma once

#include "newsolver/core/zanarray.h"

struct ZanMultCover {
  int ngroups = 0;    ///< groups filed in multcover/startcover
  int ncover = 0;     ///< entries of multcover used
  int ncovered = 0;   ///< distinct row products in some group
  int need = 0;       ///< row products that need a group
};

/// Files a group of the row products terms(1..count) and counts the newly covered ones.
bool zanmultcovergroup(ZanMultCover& c, const Array1<int>& terms, int count);
/// Decomposes the nt terms (factors termvars(termstart(t)..), indices 1..n; term t is row
/// product zanmultmetiswork.mapterms(t)) and files each biconnected component as a group,
/// leaves it (two variables or fewer; on the first pass its products need no group), or
/// stacks it. False on an allocation failure.
bool zanmultbiadd(int n, int nt, const Array1<int>& termstart, const Array1<int>& termvars,
                  ZanMultCover& c, bool first, int maxsize);
/// Graph of the current component (nv variables, nt terms in the local structure of
/// zanmultmetiswork), its partition and the groups of its parts. status 1 when completed, 0
/// when the partitioner failed; done 1 when the groups newly cover 85 % of its terms.
void zanmultmetis(int nv, int nt, ZanMultCover& c, int msize, int& done, int& minpart,
                  int dense, int& status);
