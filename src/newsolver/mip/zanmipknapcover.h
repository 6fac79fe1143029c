// Knapsack cover cuts: for a knapsack row with a fractional literal at the LP point, a cover
// (literals whose coefficients exceed the right-hand side together) gives the inequality that
// not all of them are 1; every other literal of the row is lifted into it exactly with the
// knapsack table. Literals at one are fixed while the cover is searched and lifted back last.
//
// Every cut holds at every 0-1 point of its knapsack row, so it is valid at every node.
#pragma once

#include "newsolver/core/zanarray.h"

/// One separation pass over every active knapsack row at the LP point x (indexed by column);
/// the cuts violated by at least 0.01 go to the local pool as global cuts.
void zanmipgenknapcuts_(const Array1<double>& x);
/// Separates one cut for knapsack row i at x into knapcutind, knapcutval, knapcutrhs
/// (knapcutcnt 0 when there is none).
void zanmipfindknapcovercut_(int i, const Array1<double>& x);
/// v = the current knapsack cut's left-hand side at x minus its right-hand side.
void cutviolation_(const Array1<double>& x, double& v);
/// Appends the current knapsack cut to the local pool (complements written on the binary's
/// column with the right-hand side moved); nothing when knapcutcnt is 0 or the pool cannot
/// grow.
void zanmipknapcutaddtopool_();
/// Greedy 0-1 knapsack over items 1..n: in decreasing order of profit per weight (ties in index
/// order) an item is chosen (choice 1) while it still fits in the capacity, else choice 0.
/// Uses knapix and knapratio of the knapsack module as scratch.
void knapsack_subproblem_greedy_(int n, const Array1<double>& profit, const Array1<int>& weight,
                                 int capacity, Array1<int>& choice);

/// Value at x of literal l (binary k for l <= numbins, its complement for numbins + k).
[[nodiscard]] double zanmipliteralvalue(int l, const Array1<double>& x);
/// Appends the cut sum val(e) * literal ind(e) <= rhs over e = 1..cnt to the local pool as a
/// global cut with lower side -infinity, a complemented literal on its binary's column with the
/// negated coefficient and the right-hand side lowered by it; the entry capacity is doubled
/// until the cut fits. false when the pool could not take it.
[[nodiscard]] bool zanmipliteralcutaddtopool(const Array1<int>& ind, const Array1<int>& val,
                                             int cnt, int rhs);
