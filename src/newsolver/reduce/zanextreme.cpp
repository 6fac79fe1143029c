// Extreme-point marks: in a model without constraints whose objective holds
// only linear terms, products of two model variables and squares of model
// variables, a variable on which the objective depends linearly or concavely
// can sit at an end of its range at an optimum. The marks are drawn from the
// objective row's structure (its pure part: the objective row with the products
// and squares it uses); any other structure gives no marks.
#include <cmath>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

constexpr double kSquareTol = 1e-8;  // a monomial is a square when its exponent is this close

bool isSquare(int k) {
  const ZanSpace& z = zanspace;
  return std::fabs(z.monop(k) - 2) <= kSquareTol;
}

/// Whether the model's rows 1..r-1 hold a constraint (kinds 0 and 2).
bool hasConstraint(int r) {
  const ZanSpace& z = zanspace;
  for (int i = 1; i < r && i <= z.eqtype.size(); ++i)
    if (z.eqtype(i) == 0 || z.eqtype(i) == 2) return true;
  return false;
}

/// Whether every row 1..r-1 is a constraint or a definition row (the copy then
/// stays whole).
bool wholeCopy(int r) {
  const ZanSpace& z = zanspace;
  for (int i = 1; i < r && i <= z.eqtype.size(); ++i)
    if (z.eqtype(i) != 0 && z.eqtype(i) != 4) return false;
  return true;
}

/// The pure part of the model: the model variables it keeps and the squares it
/// uses.
struct PurePart {
  std::vector<char> keep;     // model variables kept (1..norig)
  std::vector<char> squares;  // monomial terms in the part
  bool ok = true;
};

/// Model variables and terms reached from the objective row's columns; ok is
/// false when a column is an auxiliary other than a square or a product of
/// model variables.
PurePart objectivePart(int q, int norig) {
  const ZanSpace& z = zanspace;
  PurePart part;
  part.keep.assign(static_cast<std::size_t>(norig) + 1, 0);
  part.squares.assign(static_cast<std::size_t>(z.mmono) + 1, 0);
  for (int e = z.ialin(q); e < z.ialin(q + 1); ++e) {
    const int j = z.jalin(e);
    if (j <= norig) {
      part.keep[static_cast<std::size_t>(j)] = 1;
      continue;
    }
    const int k = z.nlinvar(j) / 10, kind = z.nlinvar(j) % 10;
    if (kind == 3 && k >= 1 && k <= z.mmono && z.monox(k) <= norig && isSquare(k)) {
      part.keep[static_cast<std::size_t>(z.monox(k))] = 1;
      part.squares[static_cast<std::size_t>(k)] = 1;
    } else if (kind == 4 && k >= 1 && k <= z.mbil && z.bilx(k) <= norig && z.bily(k) <= norig &&
               z.bilw(k) >= z.bilx(k) && z.bilw(k) >= z.bily(k)) {
      part.keep[static_cast<std::size_t>(z.bilx(k))] = 1;
      part.keep[static_cast<std::size_t>(z.bily(k))] = 1;
    } else {
      part.ok = false;
      return part;
    }
  }
  return part;
}

/// The whole problem as the pure part (no rows besides the objective): every
/// model variable, every square; no marks when a monomial is not a square or an
/// auxiliary is a general function.
PurePart wholePart(int q, int n, int norig) {
  const ZanSpace& z = zanspace;
  PurePart part = objectivePart(q, norig);
  if (!part.ok) return part;
  part.keep.assign(static_cast<std::size_t>(norig) + 1, 1);
  for (int k = 1; k <= z.mmono; ++k) {
    if (!isSquare(k)) part.ok = false;
    part.squares[static_cast<std::size_t>(k)] = 1;
  }
  for (int j = norig + 1; j <= n; ++j)
    if (z.nlinvar(j) % 10 == 0) part.ok = false;
  return part;
}

/// Removes the marks of variables on which the objective is convex: bases of
/// squares, and factors of products of a variable with itself, whose
/// coefficient is not negative.
void unmarkConvex(int q, int norig) {
  ZanSpace& z = zanspace;
  for (int e = z.ialin(q); e < z.ialin(q + 1); ++e) {
    const int j = z.jalin(e);
    if (j <= norig || z.alin(e) < 0) continue;
    const int k = z.nlinvar(j) / 10, kind = z.nlinvar(j) % 10;
    int base = 0;
    if (kind == 3)
      base = z.monox(k);
    else if (kind == 4 && z.bilx(k) == z.bily(k))
      base = z.bilx(k);
    if (base >= 1 && base <= z.xtrm.size()) z.xtrm(base) = 0;
  }
}

}  // namespace

void zaninitpurify_(const Array1<double>&, const Array1<double>&, int q, int n, int norig, int r) {
  ZanSpace& z = zanspace;
  if (z.mpow > 0 || z.mlog > 0 || hasConstraint(r)) return;
  if (q < 1 || q + 1 > z.ialin.size()) return;
  const bool whole = wholeCopy(r);
  if (whole && r > 1) return;  // the copy keeps its definition rows: more than one row
  const PurePart part = whole ? wholePart(q, n, norig) : objectivePart(q, norig);
  if (!part.ok) return;
  for (int j = 1; j <= norig && j <= z.xtrm.size(); ++j)
    if (part.keep[static_cast<std::size_t>(j)] != 0) z.xtrm(j) = 1;
  unmarkConvex(q, norig);
}
