// Boxes that range reduction and branching shrank to a point: the midpoint test of hook 2 and
// the contraction of the continuous ranges before branching is asked once more.
#pragma once

#include "newsolver/core/zanarray.h"

/// When every variable 1..m has a range of at most nodeboxtol: collapsed 1, x(1..m) the
/// midpoint and the auxiliaries m+1..n computed from it; infeasible 1 when an auxiliary
/// cannot be evaluated (its entry becomes its range's midpoint) or lies outside its range by
/// more than the constraint tolerance. Otherwise collapsed 0 and x untouched.
void zancollapsed_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x,
                   int m, int n, int& collapsed, int& infeasible);
/// Completes x (original variables 1..m set) with its auxiliaries m+1..n; 0 when one cannot
/// be evaluated (its entry becomes its range's midpoint) or lies outside its range by more
/// than the constraint tolerance, else 1.
int zancompletepoint_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x,
                      int m, int n);
/// Fixes the continuous original variables numint+1..m at the midpoints of their ranges;
/// integers and auxiliaries keep theirs. n is the length of the traced tables.
void zancontractpoint_(Array1<double>& lo, Array1<double>& up, int n, int m);
