// Branching selection: the violation measure of the relaxation point through every variable,
// the choice of the branching variable, point and complement, the node's violation key, and
// the per-variable weights that scale the measure. Arrays are 1-based.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/core/zanheap.h"

/// Result of a branching selection: variable (0 for none), point, complement (0 for none).
struct ZanBranchChoice {
  int brvar = 0;
  double brpoint = 0;
  int brvarcomp = 0;
};

/// The search loop's branching entry: hook 5 with mode 0, then the wrapper's checks. A
/// variable outside 1..numstore, fixed or without violation is refused (brvar 0, brpoint the
/// fallback point); an accepted one sets nodeviola to the sum of violas(1..numbranch), capped
/// at 1e10. With doviola 1 the node's key in the block's violation heap becomes nodeviola.
void zanviola_(const Array1<double>& lo, const Array1<double>& x, const Array1<double>& up,
               const void* userdata, const Array1<double>& marg, int nodelevel,
               double& brpoint, int n, int numint, int numbranch, int& brvar, int& brvarcomp,
               int& fixedcharge, int& bropen, int brvarstra, int brptstra,
               double convexratio, int writebranch, int leftopen, int rightopen,
               int numleftopen, int numrightopen, int debug, int dout, double fallback,
               double& nodeviola, int doviola, zanheap& violaheap, ZanHeapPos& violaindex,
               int slot);

/// Hook 5: clears violas, maps the strategies (variable 1 or 2, else 1; point 1, 2 or 3,
/// else 3; both 1 in mode >= 1), runs the selection and turns NaN measures into 0. Mode 0
/// is the full selection; mode >= 1 only the position of the largest violation.
void zanuser5_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x,
               int nodelevel, const void* userdata, const Array1<double>& marg,
               double& brpoint, int n, int numint, int numbranch, int& brvar, int& brvarcomp,
               int& fixedcharge, int& bropen, int brvarstra, int brptstra,
               double convexratio, int leftopen, int rightopen, int numleftopen,
               int numrightopen, int writebranch, int debug, int dout, int mode);

/// Node-level restriction (at even depths only the original variables are candidates of the
/// strategy passes) around the measure and the choice. The cut rounds call it directly with
/// both strategies 1 and mode 2 or 3.
void zannlpuser5_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x,
                  int varstrategy, int pointstrategy, const Array1<double>& marg,
                  double& brpoint, int n, int& brvar, int& brvarcomp, int mode, int nodelevel);

/// What the measure and the choice read besides the shared problem data.
struct ZanBranchInput {
  const Array1<double>* lo = nullptr;
  const Array1<double>* up = nullptr;
  const Array1<double>* x = nullptr;
  int n = 0, norig = 0, numint = 0, numbranch = 0;
  int varstrategy = 1, pointstrategy = 3;
  double convexratio = 0.7;
  int writebranch = 0;
  double nodeboxtol = 0;
  int debug = 0, dout = 90;
  int mode = 0;
};

/// The violation measure into zanspace.violas and, in mode 0, the choice; in mode >= 1 only
/// brvar, the first largest violation.
void zannlpuser5actual_(const ZanBranchInput& in, ZanBranchChoice& out);

/// Recomputes the branching weights arefpr(1..n): 1 plus the row contributions of the root
/// rows and the cuts (weighted by the row prices when the last solve gave them).
void zanarefpr_(int n);
/// Adds |a * dual(LP row)| (or |a| without duals) of one compressed-row store to weights;
/// lpindex(r) is the LP row of row r (rows below 1 skipped) unless allrows is set, when row r
/// is LP row r.
void zanarefpr1_(Array1<double>& weights, const Array1<double>& a, const Array1<int>& ia,
                 const Array1<int>& ja, int nrows, const Array1<double>& duals,
                 const Array1<int>& lpindex, int allrows);

/// Pseudo-cost choice among the integer variables (MIP cutting planes); 1 with brvar set, or
/// 0 with brvar untouched.
[[nodiscard]] int zanmippseudobranch_(const Array1<double>& x, const Array1<double>& lo,
                                      const Array1<double>& up, int& brvar);
