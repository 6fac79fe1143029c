// Knapsack rows: integer copies of the linear rows over binaries only (classes F to I), each
// written as nonnegative integer coefficients times literals at most an integer right-hand
// side and tightened by common divisors and coefficient tightening; and the knapsack table, a
// dynamic program over items of integer size and weight used for sequential lifting.
//
// Every knapsack row holds at every 0-1 point that satisfies the linear row it came from.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/mip/zanmipform.h"

struct ZanMipKnapStruct {
  Array1<int> knaprow;     ///< logical per linear row: a knapsack row (classification)
  int knaprowcounts = 0;   ///< rows: capacity from the classification, then rows produced
  int knapelemcounts = 0;  ///< entry capacity from the classification
  Array1<int> knaprbeg;    ///< row i holds entries knaprbeg(i) .. knaprbeg(i+1)-1
  Array1<int> knaprind;    ///< literal of each entry
  Array1<int> knaprval;    ///< coefficient of each entry, >= 0
  Array1<int> knaprrhs;    ///< right-hand side of each row
  Array1<int> knaprowtype; ///< logical: the row is active
  Array1<double> knapobj, knapfrac, knapratio;            ///< separation scratch (numbins)
  Array1<int> knapcoef, knapindex, knapstatus, knapix;    ///< separation scratch (numbins)
  Array1<int> knapsol;                                    ///< separation scratch (numbins)
  Array1<int> knapcutind, knapcutval;  ///< the current knapsack cut (numbins)
  int knapcutcnt = 0, knapcutrhs = 0;  ///< its entries and right-hand side
  int knapdpmaxsize = 0;               ///< capacity of the table
  Array1<int> knapdpval, knapdpvaltemp;  ///< the table and its work copy
  int knapdpsum = 0;                   ///< largest size the table holds; 0: empty
  int nknapcutsgen = 0;                ///< knapsack cover cuts added to the local pool
};
extern ZanMipKnapStruct zanmipknapstruct;

/// Allocates the arrays for the capacities of the classification (nothing without knapsack
/// rows); false after "Not enough memory to allocate miprel structures", with the module
/// released and no knapsack rows for the run.
[[nodiscard]] bool zanmipknapinit_();
/// Builds the knapsack rows from the rows of f flagged in knaprow (upper side, then lower
/// side); false after an allocation failure, with the module released as above.
[[nodiscard]] bool zanmipknapinitstruct_(const ZanMipForm& f);
/// Divides knapsack row i by the gcd of its coefficients; 1 when it did, else 0.
[[nodiscard]] int zanmipknapgcd_(int i);
/// Coefficient tightening of knapsack row i; 1 when a coefficient was lowered, else 0.
[[nodiscard]] int zanmipknapreduce_(int i);
/// Adds an item of size s >= 1 and weight w to the table; 0, or 1 after "max dp size
/// attained" with the table unchanged.
[[nodiscard]] int knapsackdp_(int s, int w);
/// The largest size whose least weight is at most q: the leading entries not above q.
[[nodiscard]] int knapsackdpval_(int q);
/// Releases every array of the module but knaprow and forgets the knapsack rows.
void zanmipknapfree_();
