// Clique cuts: a clique is a set of binary literals that pairwise cannot both be true, so at
// most one of them holds; with the x = 1 literals P and the x = 0 literals N the cut reads
// sum over P of x - sum over N of x <= 1 - |N|. Every separation round looks at the LP point
// for cliques whose literal values sum to more than 1.01, in the conflict graph as it was at
// the root together with edges taken from the GUB rows, extends each greedily on a private
// copy of the graph that holds only the promising literals, lifts it to a maximal clique and
// puts at most 10 cuts into the local pool. Built from root edges and model rows only, the
// cuts hold at every node and are filed as global.
//
// Literals as everywhere in the layer: k is x = 1 of binary k, numbins + k is x = 0.
#pragma once

#include "newsolver/core/zanarray.h"

struct ZanMipClqStruct {
  int maxnumclq = 0;                ///< most cliques stored per round: 10
  Array1<double> clqweight;         ///< 2 numbins: value of every literal at the LP point
  Array1<int> clqstatus;            ///< 2 numbins: -1 pruned (left out of the searches), 0 active
  Array1<double> clqadjweightorig;  ///< 2 numbins: search priority and bound of a literal
  Array1<double> clqadjweight;      ///< 2 numbins: working copy within one search
  Array1<int> clqselect;            ///< 2 numbins: above 2 numbins for a member of the clique
                                    ///< under construction, else the members it is adjacent to
  Array1<int> clqind;               ///< literals of the stored cliques, one after the other
  Array1<int> clqbeg;               ///< maxnumclq + 1 starts in clqind
  int curnumclq = 0;                ///< cliques stored in this round
  int curnumclqelem = 0;            ///< one past the clique under construction in clqind
  double curclqweight = 0;          ///< weight of the clique under construction
  double bestclqweight = 1;         ///< a clique is stored above this + 0.01
  Array1<int> confstorage;          ///< 2 maxnumclq: recorded violated pairs, two per pair
  int numconflict = 0;              ///< entries used in confstorage
  Array1<int> cglastclq;            ///< 2 numbins: the graph's list heads at entry
  int numcgelemclq = 0;             ///< the graph's slot count at entry
  int useclqcg = 1;                 ///< the searches run on the private copy of the graph
  int nclqcutsgen = 0;              ///< clique cuts put into the local pool
};
extern ZanMipClqStruct zanmipclqstruct;

// The steps of one separation (zanmipgencliquecuts_, declared with the layer's families).
// (adj, next, last) names the adjacency lists a search runs on.

/// Adds, for the duration of the round, an edge for every pair of literals of a GUB row that
/// both weigh more than 0.01 at x and are not adjacent yet.
void addgubedges_(const Array1<double>& x);
/// Prunes the literals that cannot be in a violated clique, sets their search values and
/// records up to maxnumclq violated pairs of adjacent literals.
void clqinitadjweight_();
/// Fills the private copy with the edges between active literals, each once.
void zanmipclqprepcg_();
/// One greedy search from every recorded pair.
void generateclqfromcg_(const Array1<int>& adj, const Array1<int>& next, const Array1<int>& last);
/// One greedy search from every promising literal while fewer than maxnumclq are stored.
void meta_new_best_in_weighted_(const Array1<int>& adj, const Array1<int>& next,
                                const Array1<int>& last);
/// Extends the clique under construction (count members) by the candidate of largest value
/// until none is left, then stores it when its weight passes the threshold.
void new_best_in_weighted_(const Array1<int>& adj, const Array1<int>& next,
                           const Array1<int>& last, int count);
/// True when a stored clique with at least as many literals holds every literal of the clique
/// under construction.
[[nodiscard]] bool checkclqduplicate_();
/// Appends every literal in conflict with all members (conflict graph or common GUB row) and
/// stores the clique.
void saveandliftclq_();
/// Puts the stored cliques into the local pool as cuts, in order, until the pool is full.
void zanmipclqcutaddtopool_();
