// A dense factorisation L*B = U of an n-by-n matrix B that is never stored, kept up to date
// when B gains a row and column, has a column or row replaced, or loses a row and column.
// L is maxmod*maxmod stored by rows (L(i, j) at (i-1)*maxmod + j); U is the upper triangle
// of order maxmod packed by rows (U(i, i) at (i-1)*maxmod + (3-i)*i/2, U(i, j) j - i places
// after it). Vectors y, z, w hold maxmod entries. All arrays are 1-based.
#pragma once

#include "newsolver/core/zanarray.h"

/// Updates L and U after a change of B. Mode 1: B gains a last row y(1..n) and column
/// z(1..n-1) above the corner, n already the new order. Mode 2: column kcol becomes z(1..n).
/// Mode 3: row krow becomes y(1..n). Mode 4: row krow and column kcol are deleted, the last
/// row and column taking their places (the caller then uses n - 1). Other modes do nothing.
void lumod_(int mode, int maxmod, int n, int krow, int kcol, Array1<double>& L,
            Array1<double>& U, Array1<double>& y, Array1<double>& z, Array1<double>& w);
/// v = L*x (mode 1) or v = L'*x (any other mode).
void lprod_(int mode, int maxmod, int n, const Array1<double>& L, const Array1<double>& x,
            Array1<double>& v);
/// Overwrites v with the solution of U*x = v (mode 1) or U'*x = v (any other mode).
void usolve_(int mode, int maxmod, int n, const Array1<double>& U, Array1<double>& v);
/// A stabilised elementary transformation that zeroes y against x (cs < 0: interchange).
void elmgen_(double& x, double& y, double eps, double& cs, double& sn);
/// Applies that transformation to x(1..m) and y(1..m), given as pointers to their first entry.
void elm_(int m, double* x, double* y, double cs, double sn);
/// Eliminates the row vector y against rows first..last-1 of U and stores the rest as row last.
void luforw_(int first, int last, int n, int nu, int maxmod, double eps, Array1<double>& L,
             Array1<double>& U, Array1<double>& y);
/// Reduces the column spike z over rows first..last to one entry (last, in/out; a negative
/// last fixes it at -last) and leaves in y the row to be eliminated next.
void luback_(int first, int& last, int n, int nu, int maxmod, double eps, Array1<double>& L,
             Array1<double>& U, Array1<double>& y, Array1<double>& z);

/// Position of U(i, j), i <= j, in the packed triangle of order maxmod.
inline int zanupos(int maxmod, int i, int j) { return (i - 1) * maxmod + (3 - i) * i / 2 + j - i; }
/// Position of L(i, j).
inline int zanlpos(int maxmod, int i, int j) { return (i - 1) * maxmod + j; }
