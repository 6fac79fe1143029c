// Scratch records of the multilinear family: the assembly's work arrays (released when it
// returns, then re-created at the sizes the node cuts need), the partitioning's work record,
// the biconnected decomposition's work record and the root rows' work arrays.
#pragma once

#include "newsolver/core/zanarray.h"

struct ZanMultWork {
  // ---- assembly, and the node cuts once the assembly has sized them for the elements ----
  Array1<int> markvars;       ///< per variable: its position in the row's variable list, or 0
  Array1<int> indlist;        ///< factor list of the product being expanded; marks
  Array1<int> worka;          ///< per variable: its local number in the element being built
  Array1<int> vars;           ///< the row's distinct variables, increasing
  Array1<int> groupvars;      ///< the variables of the element being built
  Array1<int> sortindex;      ///< companion index of a sort
  Array1<int> append;         ///< intermediate product auxiliaries met by the expansions
  int nappend = 0;            ///< entries of append
  Array1<int> startindices;   ///< u + 1 starts of the row's products in indices
  Array1<int> indices;        ///< the row's products' factors (variable indices)
  Array1<int> rowpositions;   ///< per product: its entry in the aggregated row storage
  Array1<double> rowfixc;     ///< per product: its constant factor
  Array1<int> groupsize;      ///< per group of the row: its product count
  Array1<int> markterms;      ///< per product: scratch marks
  Array1<double> fixc;        ///< per listed term of the unification: its constant factor
  Array1<int> signature;      ///< per row element: its signature
  Array1<int> multcover;      ///< groups of the row: product numbers, group after group
  Array1<int> startcover;     ///< ngroups + 1 starts in multcover
  Array1<int> densevars, denseorder, densemult1, densemult2;  ///< recorded dense patterns
  int ndense = 0;             ///< recorded dense patterns
  Array1<int> candidate;      ///< the candidate element (see zanmultcandidatelength)

  // ---- node cuts only ------------------------------------------------------------------
  Array1<int> vert, oldlo, oldup, newlo, newup, v0;
  Array1<int> rptterm;
  Array1<int> basm, basmdec;
  Array1<int> vertexlist;     ///< Gray flip sequence (only when some element is small enough)
  Array1<double> lpc;         ///< vertex table
  Array1<int> inbasis;        ///< logical, as lpc
  Array1<int> vertenter, vertentermax, vertentermax2;  ///< logical
  Array1<double> rworka, alfa, rhs, xb, yb, cb, y, z;
  Array1<double> coeff, coeff1;
  Array1<double> lc1, uc1, y1, endpoint;
  Array1<double> basml, basmu, w;
};

struct ZanMultMetisWork {
  int maxcover = 100;         ///< capacity of multcover (startcover holds one more)
  Array1<int> coveredterms;   ///< per row term: the number of groups containing it
  Array1<int> mapterms;       ///< row term number of each term of the current component
  int activelist = 0;         ///< components on the stack
  int maxbi = 100, maxvar = 2000, maxrelation = 5000;  ///< capacities of the stack arrays
  int totalvars = 0, totalrelations = 0;               ///< entries of the stack lists used
  Array1<int> activenvars, activenterms;  ///< per stacked component: variables and terms
  Array1<int> activevarlist;  ///< the stacked components' variables, end to end
  Array1<int> activemapterms; ///< the stacked components' row term numbers, end to end
  Array1<int> varlist;        ///< variables of the current component
  Array1<int> localpos;       ///< per problem variable: its position in varlist, or 0
  Array1<int> localstarts, localindlist;  ///< the current component's terms, local numbers
  Array1<int> startvt, var2term;          ///< per local variable: its terms (row numbers)
  Array1<int> mapindlist;     ///< the reduced component's terms as problem variable indices
  Array1<int> mapstarts;      ///< their starts
  Array1<int> xadj, adjncy, adjwgt;       ///< the component's graph, numbered from 0
  Array1<int> options;        ///< partitioner options
  Array1<float> tpwgts;       ///< target part weights
  Array1<int> markparts, markpartsf;      ///< part of each vertex (from 0); the accepted one
  Array1<int> partsize, partvars;         ///< vertices per part; vertices of the current part
  Array1<int> partstarts, partindlist, mappartterms;  ///< terms inside the current part
  Array1<int> markpartterms, decompsize;  ///< their biconnected components; component sizes
  Array1<int> groupterms;     ///< terms of a group about to be filed
};

struct ZanMultDecompWork {
  Array1<int> graphstart;     ///< k + 1 starts of each local vertex's sorted neighbours
  Array1<int> graph;          ///< the neighbours (adjacency of one connected component)
  Array1<int> dfsnum, lownum, nodetovisit, parent, adjindex;  ///< depth-first search
  Array1<int> edgestack;      ///< pairs (from, to)
  Array1<int> bivarlist;      ///< variables of the components, one component after another
  Array1<int> bistart;        ///< ncomp + 1 starts in bivarlist
  Array1<int> bimarkvars;     ///< per index: its compact id, or 0 (all 0 between calls)
  Array1<int> ids;            ///< per compact id: its index
  Array1<int> occ;            ///< per factor occurrence: its compact id
  Array1<int> termstarts, termlist;  ///< per compact id: the terms containing it
  Array1<int> fill;           ///< fill pointers while lists are built
  Array1<int> localvars;      ///< the connected component's compact ids in discovery order
  Array1<int> localof;        ///< per compact id: its local number in the component, or 0
  Array1<int> cterms;         ///< the connected component's terms
  Array1<int> visited;        ///< per term: 1 once its connected component is taken
  Array1<int> stamp;          ///< per local vertex: the component that listed it last
};

struct ZanMultInitWork {
  Array1<int> vertenterinit, varsinit, indicesinit, vertexlistinit, startindicesinit, llist;
  Array1<double> lc2, uc2, coeffinit;
};

extern ZanMultWork zanmultwork;
extern ZanMultMetisWork zanmultmetiswork;
extern ZanMultDecompWork zanmultdecompwork;
extern ZanMultInitWork zanmultinitwork;
