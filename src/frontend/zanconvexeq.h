// Outer-approximation cuts of the rows declared convex: tangent planes of the row at chosen
// points, written into the caller's row buffer (compressed rows, starts from 1 at position
// r - 1 for buffer row r) in the relaxation's column order, with their sides.
#pragma once

/// The row data the cuts are taken from, indexed through rowmap (solver row -> original row):
/// lo and up the original rows' sides (entry r - 1), constants the row constants (entry r).
struct zanconveqrows {
  const double* lo;
  const double* up;
  const double* constants;
  const int* rowmap;
};

/// The row buffer the cuts go to, with the counts that both routines advance.
struct zanconveqbuffer {
  double* values;
  int* starts;
  int* cols;
  int& rows;
  int& nnz;
  double* cutlo;
  double* cutup;
};

/// noutpervar x L(k) cuts per listed row k at random points of the box (xlo, xup indexed
/// through varmap: solver position -> original variable); x is a work point in solver order.
void zanconveqsubgradientsinit_(int count, const int* list, zanconveqbuffer& buffer, double* x,
                                const double* xlo, const double* xup, const int* varmap,
                                const zanconveqrows& rows);
/// One cut per listed row at x (solver order), kept only when z (relaxation columns) violates
/// it by more than tol.
void zanconveqsubgradients_(double tol, int count, const int* list, zanconveqbuffer& buffer,
                            const double* x, const double* z, const zanconveqrows& rows);
