// Row compiler: turns the expression tree of the objective and of every nonlinear row into a
// value program, a reverse-mode gradient program and the constant parts of both, simplified and
// compressed, installed in the per-program tables of zanprogram.h.
#pragma once

#include <span>
#include <vector>

#include "frontend/zanprogram.h"

struct exprnode;

/// Compiles program 0 from the objective's tree and program p (1..count) from the tree of row
/// rowlist[p - 1] (a row number from 1). A missing tree leaves the program row empty and warns.
/// Returns 0.
int zancompilefunctions(int count, const int* rowlist);
/// Compiles one tree into the tables as program p (the table must hold p); false when the tree
/// is empty. nvars is the number of variables the loads may address.
bool zancompiletree(int p, exprnode* tree, int nvars);

/// Execution form of one row (zanprogram.h) from its value program (nf operations) and gradient
/// program (ng) over the work array e (ne slots): consecutive loads and consecutive gradient
/// additions become runs, and every sum whose partial sums, products and negations nobody else
/// reads becomes one fused sum of products, constant factors and signs folded into the
/// coefficients. The form records the programs and the work array it was made from.
void zanfopfuse(int nf, const zanop* fop, int ng, const zanop* gop, int ne, double* e,
                zanfusedprogram& out);

/// Value program of a tree: one slot per node in post-order (constant leaves write their value
/// into e), one operation per variable-dependent node (every operator node with folding off)
/// and the store of the root. e is sized to the node count plus extra. Returns the count.
int zanfopfromtree(exprnode* tree, std::vector<zanop>& ops, int& nodes, std::vector<double>& e,
                   int folding, int extra);
/// Stable reorder of n operations: constant ones (operands defined constant, not a store or a
/// gradient addition) first, their definition pairs with them; definitions from base on are
/// renumbered. Returns the number of constant operations.
int zanfopsplitconsts(int n, zanop* ops, int* def, int base);
/// Reverse-mode gradient of the value program (its definitions def, two per operation): with
/// seed the slot holding 1, every slot k gets the adjoint slot L + k and two temporaries 2L and
/// 2L + 1. ne grows from L to 2(L + 1). Returns the number of gradient operations.
int zanfoptogop(int n, const zanop* ops, const int* def, int& ne, std::vector<zanop>& gop,
                int seed);
/// Renames every slot of the concatenated programs so that each is written once; map (ne
/// entries) receives each old slot's last new number (-1 never used). Returns the new length.
int zanfopunroll(int ne, std::vector<int>& map, std::span<const zanfoppart> parts);

/// One array moved by zanfopshuffledatainplace, with the swap of two of its elements.
struct zanshufflearray {
  void* data;
  void (*swap)(void* data, int i, int j);
};
/// Moves element i of every array to position map[i] (n entries, -1: left wherever the swaps
/// leave it) in place; map is consumed.
void zanfopshuffledatainplace(int n, std::vector<int>& map, std::span<const zanshufflearray> arrays);
void zanfopswapdoubles(void* data, int i, int j);
void zanfopswapops(void* data, int i, int j);
void zanfopswapints(void* data, int i, int j);
void zanfopswaptwoints(void* data, int i, int j);

/// Direct tree compiler of the self-check: the value program with constant subtrees folded
/// into the work array (2n + 5 zeroed slots, n the node count; the root's value at its
/// post-order slot, no result store). Returns the count.
int zantreecompilefunc(exprnode* tree, std::vector<zanop>& ops, int& nodes, std::vector<double>& e);
/// Its reverse sweep straight from the tree: node k's adjoint at slot o + k, temporaries 2o and
/// 2o + 1, the constant 1 at 2o + 2; derivative products of constant factors are folded into
/// the work array. Run after the value program on the same array. Returns the count.
int zantreecompilegrad(exprnode* tree, std::vector<zanop>& ops, int o, std::vector<double>& e);
/// Compiles one tree with the direct compiler and prints its work array and both programs.
void zancheckfunccompiler(exprnode* tree);
