// Facet separation of one multilinear function over a box by a linear program over the box
// vertices: the convex envelope's value at a point and a supporting hyperplane a*x + b there.
#pragma once

#include "newsolver/core/zanarray.h"

/// Separates f(v) = sum over terms t of coef(t) * product of v over the local variables
/// termvars(termstart(t) .. termstart(t+1)-1) at the point x of the box [lo, up] (n free
/// variables, m terms). With status 1, cut(1..n+1) = (a, b) satisfies a*v + b <= f(v) at every
/// vertex v and the envelope value at x exceeds target; status 0: no such cut. iter counts the
/// simplex iterations from 1. Uses the node work arrays of the family (n at most its maxvars).
void zanmultcut_(int n, int m, const Array1<int>& termstart, const Array1<int>& termvars,
                 const Array1<double>& coef, const Array1<double>& lo,
                 const Array1<double>& up, const Array1<double>& x, double target,
                 int& status, Array1<double>& cut, int& iter);

/// The start of the vertex LP: the n+1 vertices of the simplex of the box's Kuhn
/// triangulation that contains x, as 0/1 blocks of n in basm (block r+1 has the r variables
/// with the largest normalised coordinates at their upper bounds). 0, or 1 when the sort
/// cannot grow its work arrays (basm is then not written).
int zanmultfeasol2_(int n, const Array1<double>& lo, const Array1<double>& up,
                    const Array1<double>& x, Array1<int>& basm);
