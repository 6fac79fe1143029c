// GUB cover cuts: lifted cover cuts of a knapsack row whose positions share GUB rows. The
// positions are grouped by GUB row (at most one literal of a group is 1), groups with
// complemented members are rewritten with the GUB row's slack, a cover is found as for the
// knapsack cover, and the other positions are lifted with tables in which at most one item per
// group counts: a table per group, prefix and suffix merges of them, and the knapsack table
// for the ungrouped items.
//
// Every cut holds at every 0-1 point of its knapsack row and the GUB rows, at every node.
#pragma once

#include "newsolver/core/zanarray.h"

struct ZanMipGubCovStruct {
  Array1<int> gubcovrow;   ///< logical per knapsack row: shares two variables with a GUB row
  Array1<int> gubcovcnt;   ///< per GUB row: positions of the row under work in it
  Array1<int> gubcovfrac;  ///< logical per GUB row: one of those positions is fractional
  Array1<int> gubcovind, gubcovval;  ///< working copy of the row: literal, coefficient
  Array1<int> gubcovgub;   ///< group of each position
  Array1<int> gubcovtrans; ///< logical: complemented against its GUB row; then: representative
  Array1<int> gubcovix;    ///< the positions group by group
  Array1<int> gubcovbeg;   ///< group t holds gubcovix(gubcovbeg(t) .. gubcovbeg(t+1)-1)
  Array1<int> gubcovcutval, gubcovcutind;  ///< cut coefficient per position; the compacted cut
  int gubcovcutcnt = 0, gubcovcutrhs = 0;  ///< entries and right-hand side; 0 entries: no cut
  int ngubcovcutsgen = 0;                  ///< GUB cover cuts added to the local pool

  // Lifting tables. A table T of size s holds T(1..s), T(k) the least weight with which the
  // cut's left-hand side reaches k, and the sentinel in T(s + 1).
  int gubgubcnt = 0;         ///< groups with a table of their own
  int gubcovdpsize1 = 0;     ///< most groups with a table of their own (100)
  int gubcovdpsize2 = 0;     ///< entries of one group table or one prefix or suffix merge
  int gubcovdpsize = 0;      ///< entries of gubcovw and gubcovwt
  Array2<int> gubcovwg;      ///< (entry, group): table of each group
  Array1<int> gubcovwgsize;
  Array2<int> gubcovw0;      ///< (entry, j): merge of groups 1..j
  Array1<int> gubcovw0size;
  Array2<int> gubcovw1;      ///< (entry, j): merge of groups j..G
  Array1<int> gubcovw1size;
  Array1<int> gubcovw, gubcovwt;  ///< the table for the item being lifted; work table
  int gubcovwsize = 0, gubcovwtsize = 0;
};
extern ZanMipGubCovStruct zanmipgubcovstruct;

// The set-up (zanmipgubcovinit_, allocation; zanmipgubcovinitstruct_, the marks of the rows
// worth separating) is declared with the layer's steps in zanmiplayer.h.
/// One separation pass over the marked knapsack rows at the LP point x (by column).
void zanmipgengubcovcuts_(const Array1<double>& x);
/// Separates one cut for knapsack row i into gubcovcutind, gubcovcutval, gubcovcutrhs.
void zanmipfindgubcovercut_(int i, const Array1<double>& x);
/// Appends the current GUB cover cut to the local pool as a global cut.
void zanmipgubcovcutaddtopool_();
/// Releases every array of the module.
void zanmipgubcovfree_();

/// Merge of independent item sets: out(1 .. na+nb) from tables A (size na) and B (size nb),
/// with the sentinel after it; q is the size to fill (na + nb) and cap the entries out holds.
/// false, with out untouched, when q + 1 passes cap.
[[nodiscard]] bool zanmipgubdp_(int* out, const int* a, const int* b, int q, int na, int nb,
                                int cap);
/// Makes gubcovw the table of every item of the cut but those of group b (1 <= b <= G);
/// cursor (the caller's, 0 at the start of a pass) names the group last prepared for. false
/// when a merge would pass its capacity.
[[nodiscard]] bool zanmipgubprepdp_(int& cursor, int b);
/// Makes gubcovw the table of every group and the ungrouped items (group number t > G).
[[nodiscard]] bool zanmipgubprepdpnongub_(int& cursor, int t);
/// Adds an item of size s and weight w to the table of group g; false when the table would
/// pass its capacity.
[[nodiscard]] bool zanmipgubgroupadd(int g, int s, int w);
