// Sparse gradient layout of the filter-SQP package.
//
// m + 1 sparse vectors in the real array a (positions 1..maxa) and the integer array la
// (positions 0..maxla-1): la(0) is the position p where the pointer part begins; la(k) is the
// variable number of entry k; la(p + i) is the first entry of vector i (i = 0..m) and
// la(p + m + 1) one past the last entry of vector m. Vector 0 is the objective gradient and
// begins at position 1; vector i is the gradient of constraint i.
// No operation checks vector numbers, variable numbers or positions.
#pragma once

#include "filtersd/shared.h"

namespace filtersd {

/// y(la(k)) += b*a(k) over vector i; nothing when b == 0.
void saipy_(double b, RV a, LaV la, int i, RV y, int n);
/// y(la(k)) += b*|a(k)| over vector i.
void msaipy_(double b, RV a, LaV la, int i, RV y, int n);
/// y(li(la(k))) += b*a(k) over vector i; nothing when b == 0. The array lr is not read.
void isaipy_(double b, RV a, LaV la, int i, RV y, int n, IV lr, IV li);
/// As isaipy_, skipping the entries with li(la(k)) > mr.
void isaipy1_(double b, RV a, LaV la, int i, RV y, int n, IV lr, IV li, int mr);
/// b + sum a(k)*x(la(k)) over vector i.
[[nodiscard]] double aiscpr_(int n, RV a, LaV la, int i, RV x, double b);
/// The same value as aiscpr_, accumulated the same way.
[[nodiscard]] double daiscpr_(int n, RV a, LaV la, int i, RV x, double b);
/// b + sum a(k)*x(li(la(k))) over vector i. The array lr is not read.
[[nodiscard]] double aiscpri_(int n, RV a, LaV la, int i, RV x, double b, IV lr, IV li);
/// The same value as aiscpri_.
[[nodiscard]] double daiscpri_(int n, RV a, LaV la, int i, RV x, double b, IV lr, IV li);
/// As aiscpri_, over the entries with li(la(k)) <= mr only.
[[nodiscard]] double aiscpri1_(int n, RV a, LaV la, int i, RV x, double b, IV lr, IV li, int mr);
/// Sum from 0: ar*a(k) for la(k) == r, else a(k)*x(t + q) with t = li(la(k)) - p when
/// t <= 0 and t + q > 0.
[[nodiscard]] double aiscpri2_(int n, RV a, LaV la, int r, int i, RV x, double ar, int p, int q,
                               IV li);
/// Euclidean length of vector i (0 for an empty vector).
[[nodiscard]] double ailen_(int n, RV a, LaV la, int i);
/// an(li(la(k))) := a(k) over vector i.
void iscatter_(RV a, LaV la, int i, IV li, RV an, int n);
/// an(li(la(k))) := 0 over vector i.
void iunscatter_(RV a, LaV la, int i, IV li, RV an, int n);
/// Value of the first entry of vector j for variable i, 0 when there is none.
[[nodiscard]] double aij_(int i, int j, RV a, LaV la);
/// Sets the last entry of vector j for variable i to v. ifail 1 (with a line on the screen)
/// when there is no such entry and v != 0; 0 otherwise.
void setaij_(double v, int i, int j, RV a, LaV la, int& ifail);
/// Scales the variables (menu 2: by s(1..n); menu 1: unit scales) and normalises the
/// constraint vectors, whose lengths go to s(n+1..n+m). ifail 0, 1 (a scale <= 0), 2 (menu).
void cscale_(int n, int m, RV a, LaV la, RV x, RV bl, RV bu, RV s, int menu, int& ifail);
/// Rewrites the layout in place over n + 1 variables and 2m constraint vectors (vector 0 gets
/// (n+1, f); vector i gets (n+1, -r(i)); vector m+i is -vector i with (n+1, -r(i))).
/// ls holds m + 1 integers of work. ifail 1 (with a line on the screen, nothing changed) when
/// the entries would pass maxa; 0 otherwise.
void modify_(int n, int m, double f, RV r, RV a, LaV la, int maxa, IV ls, int& ifail);
/// Undoes modify_ with the same m (la(0) stays where modify_ put it).
void restore_(int n, int m, RV a, LaV la);
/// Index and pointer parts, in lax, of the layout (n+1, f); -vector i and (n+1, -r(i));
/// vector i and (n+1, -r(i)).
void extend_la_(int n, int m, LaV la, LaV lax);
/// Values of that layout in ax; reads only the pointer part of la. lr is not read.
void extend_a_(int n, int m, RV a, LaV la, RV ax, IV lr, RV r, double f);

}  // namespace filtersd
