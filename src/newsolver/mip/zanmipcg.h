// The conflict graph of binary literals: pairs of literals that cannot both be true, learned by
// probing and by the second-degree pass of a fixing. Literal k is x = 1 of binary k, literal
// numbins + k is x = 0 (numbering of the MIP layer). Each literal has an adjacency list of
// slots; an edge {u, v} takes two consecutive slots s - 1 (in u's list, holding v) and s (in
// v's list, holding u). New slots go to the head of their lists, so saving the heads with the
// slot count and putting them back later hides every edge added in between.
//
// Also the clique separation's private copy of the graph, with the same layout.
#pragma once

#include "newsolver/core/zanarray.h"

struct ZanMipCgStruct {
  Array1<int> cglast;     ///< 2 numbins heads: first slot of each literal's list, 0 empty
  Array1<int> cgadj;      ///< maxcgelem slots: the neighbour literal
  Array1<int> cgnext;     ///< maxcgelem slots: next slot of the same list, 0 at the end
  Array1<int> cglastrt;   ///< the heads saved at the root
  Array1<int> cgsetone;   ///< work list: literals implied true by one fixing
  int numcgelem = 0;      ///< slots in use (two per edge)
  int maxcgelem = 0;      ///< slot capacity: 1000 at set-up, doubling up to 500000
  int numcgelemrt = 0;    ///< slots in use when the root heads were saved
  int totalnumcgs = 0;    ///< edges stored by probing and by the second-degree pass
  int cgseconddegree = 1; ///< probing's loads run the second-degree pass
};
extern ZanMipCgStruct zanmipcgstruct;

/// The clique separation's copy: heads, slots and counts as in the graph.
struct ZanMipClqCgStruct {
  Array1<int> clqcglast;  ///< 2 numbins heads
  Array1<int> clqcgadj;   ///< slots: the neighbour literal
  Array1<int> clqcgnext;  ///< slots: the next slot of the same list
  int clqnumcgelem = 0;   ///< slots in use
  int clqmaxcgelem = 0;   ///< slot capacity, doubling up to 500000
};
extern ZanMipClqCgStruct zanmipclqcgstruct;

/// Set-up at assembly: heads and work list 2 numbins long, 1000 slots, everything cleared.
/// false after "Not enough memory to allocate miprel structures" with the arrays released.
[[nodiscard]] bool zanmipinitcg_();
/// Adds the edge {u, v} (no duplicate test); dropped when the graph is full (more than 499999
/// slots) or cannot grow.
void storecgconflict_(int u, int v);
/// 1 when v occurs in u's adjacency list, else 0.
[[nodiscard]] int cgadjcheck2_(int u, int v);
/// Column of literal q.
[[nodiscard]] int zanmipcgcolumn(int q);
/// Literal u is true: every literal adjacent to it (in the graph or a common GUB row) becomes
/// false, tightening lb/ub (by column). list receives the literals implied true, count their
/// number; second runs the second-degree pass, which also derives new edges. changed 1 when a
/// bound moved.
void zanloadcg_(int u, Array1<double>& lb, Array1<double>& ub, Array1<int>& list, int& count,
                int second, int& changed);
/// Fixes binary column col to value (nonzero 1, zero 0) in lb/ub: applies its implications and
/// its conflicts (not to col itself). result 1 when another bound moved, else 0.
void zanmipbinaryfix_(int col, int value, int second, Array1<double>& lb, Array1<double>& ub,
                      int& result);
/// The same operation, as the dive heuristic calls it.
void zanmipbinaryfix2_(int col, int value, int second, Array1<double>& lb, Array1<double>& ub,
                       int& result);
/// Before probing binary column col: the known conflicts of x = 1 into box 1 and of x = 0 into
/// box 0, with the second-degree pass as cgseconddegree says. n is not read.
void loadconflictgraph_(int col, int n, Array1<double>& lb0, Array1<double>& ub0,
                        Array1<double>& lb1, Array1<double>& ub1);
/// After probing binary column col: the conflicts the two reduced probe boxes show against the
/// node box lo/up, for every other binary not fixed by known consequences (tolerance 0.01).
void zanmipstorecg_(int col, int n, const Array1<double>& lo, const Array1<double>& up,
                    const Array1<double>& lb0, const Array1<double>& ub0,
                    const Array1<double>& lb1, const Array1<double>& ub1);
/// Saves the list heads and the slot count (only when the graph holds an edge).
void storerootcg_();
/// Puts back the saved heads and slot count when edges were added since.
void loadrootcg_();
/// Releases the graph's arrays.
void zanmipcgfree_();

/// The clique copy: heads 2 numbins long, size slots, cleared; false after the memory message
/// with the copy released.
[[nodiscard]] bool zanmipinitclqcg_(int size);
/// Adds the edge {u, v} to the copy, as storecgconflict_ does to the graph.
void storeclqcgconflict_(int u, int v);
/// Releases the copy's arrays.
void zanmipclqcgfree_();
