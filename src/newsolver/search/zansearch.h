// Services of the branch-and-reduce search's containers: the node store, the incumbent update
// and solution pool, and the small services of a node pass. Arrays are 1-based; values are in
// the internal minimisation form without objadd. zansettree_, zanwritesolutions_ and
// zanisalive_ are declared in core/zansearchservices.h, zanmessage_ in core/zanreport.h.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/core/zandel.h"  // zandel_, the deletion test of a node
#include "newsolver/core/zanheap.h"
#include "newsolver/search/zanbbb.h"

// ---- Node store -----------------------------------------------------------------------------

/// Creates block numblks + 1 with every per-slot array and heap sized from maxsub and the
/// options; 0 and numblks incremented on success, non-zero on failure or when the block
/// array is full.
[[nodiscard]] int zanchksizebbb_(int boundsspace, int leftopenspace, int rightopenspace);
/// Removes node (slot, blk) from its block's heaps, counts it out of opennodes and pushes it
/// on the free list whose head is (headslot, headblk). Block-level keys are not refreshed.
void zanfathomnode_(int slot, int blk, int& headslot, int& headblk, int& opennodes,
                    Array1<int>& nextnode, Array1<int>& nextblk, zanheap& lowerheap,
                    ZanHeapPos& lowerindex, zanheap& upperheap, ZanHeapPos& upperindex,
                    int doviola, zanheap& violaheap, ZanHeapPos& violaindex, int dolifo,
                    zanheap& lifoheap, ZanHeapPos& lifoindex);
/// zanfathomnode_ on block blk's own arrays with the options doviola and dolifo.
void zanfathomslot(int slot, int blk, int& headslot, int& headblk, int& opennodes);
/// Re-keys block b in the block-level heaps from the roots of its own heaps; the slots are
/// -1 and the keys infinity, infinity and 0 for a block without open node.
void zanupdatetreeheaps_(int b, int& bestslot, int& violslot, int& newslot, double& bestkey,
                         double& violkey, double& newkey);
/// Best and second-best lower bound over the open nodes (dflt where there is none).
void zanbesttwo_(int cb, int numblks, int& bestslot, int& bestblk, double& best, double& second,
                 double dflt);
/// The newest open node (slot and block).
void zannewest_(int cb, int numblks, int& slot, int& blk);
/// Releases the arrays of block k.
void zanbbbfreeblk_(int k);
/// Releases the whole store (every block, the block array, the block-level heaps).
void zanbbbfree_();

// ---- Incumbent update and solution pool -----------------------------------------------------

/// Offers point x with value f to the pool (numsol best distinct points, rows of norig values
/// in solutions, heap keys minus the values); stored = 1 when accepted. May set zub and hizub.
void zannewsolution_(double& zub, double& hizub, int numsol, int& numsolfound, int norig,
                     int numbranch, Array1<double>& solutions, zanheap& solheap,
                     ZanHeapPos& solindex, const Array1<double>& x, int& stored, double f,
                     double isoltol, int nodeopt);
/// Stores x with value f in the pool: replaces the worst point when full, else a new row.
void zanstoresolution_(double& zub, double& hizub, int numsol, int& numsolfound, int norig,
                       Array1<double>& solutions, zanheap& solheap, ZanHeapPos& solindex,
                       const Array1<double>& x, double f);
/// 1 when no stored point lies within isoltol of (x, f) in value and first m coordinates.
[[nodiscard]] int zanuniquesolution_(int norig, int numbranch, const Array1<double>& solutions,
                                     const zanheap& solheap, const ZanHeapPos& solindex,
                                     const Array1<double>& x, double f, double isoltol);
/// The worst stored value (minus the key at the pool heap's root).
[[nodiscard]] double zanheapzub_(const zanheap& solheap);
/// 1 when the box [lo, up] lies within isoltol of a stored point (numsol >= 2, zbest <= lb).
[[nodiscard]] int zandelbyisol_(const Array1<double>& lo, const Array1<double>& up, double lb,
                                double zbest, const Array1<double>& solutions,
                                const zanheap& solheap, const ZanHeapPos& solindex);
/// Writes every stored point in row order with its value (minus the key; the key itself when
/// maximising) to the results file, without objadd.
void zanwriteunordered_(int norig, int maximize, const Array1<double>& solutions,
                        const zanheap& solheap, const ZanHeapPos& solindex);
/// Makes the pool heap ready for rows of solutions: capacity min(max(1, numsol), rows held);
/// a heap that is set up already and whose positions still exist is kept.
void zansolheapready(zanheap& solheap, ZanHeapPos& solindex, const Array1<double>& solutions,
                     int numsol, int norig);

/// Records an accepted point: best value and point, pool offer, duals, and fathoming of every
/// open node that zub now dominates (nodealive 0 when that is the node in process).
void zanupdate_(double cutoff, double& zub, double& zbest, double& hizub, double f,
                Array1<double>& xbest, const Array1<double>& x, int& stored,
                Array1<double>& vardualbest, Array1<double>& rowdualbest, int nrows,
                const Array1<double>& vardual, const Array1<double>& rowdual, int gotdual,
                double epsa, double epsr, double imptol, double isoltol, double& zlfathomed,
                int& nodealive, int& opennodes, int n, int norig, int numbranch, int& headslot,
                int& headblk, int node, int blk, int numblks, int debug, int dout, int numsol,
                int& numsolfound, Array1<double>& solutions, zanheap& solheap,
                ZanHeapPos& solindex, int& nodeopt, int itera);

// ---- Node-pass services ---------------------------------------------------------------------

/// Non-zero (the branchit value) once max(1, k / 10) branching variables have shrunk to at
/// most 0.9 of their width at the start of the pass; 0 otherwise.
[[nodiscard]] int zanrepeatnode_(const Array1<double>& width, const Array1<double>& lo,
                                 const Array1<double>& up, int k);
/// 1 when the heuristic termination rule ends the search (sets deltaterm to 2), else 0.
[[nodiscard]] int zandeltaterm_(int nodeopt, double zub);
/// 1 when v != 0, else 0.
[[nodiscard]] int zannz_(int v);

// ---- Search reset ---------------------------------------------------------------------------

/// Returns the search, the node store, the LP layer and the relaxation state to the start of a
/// search on the new box xlo/xup of the model's variables (in/out: the box after the root
/// range reduction). result: 0 nothing reported, 1 the box changed, 2 the box is infeasible;
/// infvar: the first variable with an empty range (0 when none). Returns the status of the LP
/// reset, 0 on success.
[[nodiscard]] int zanreset_(Array1<double>& xlo, Array1<double>& xup, int& result, int& infvar);
