// The lifted linear relaxation of the problem build: linear rows and the objective row.
#include <utility>

#include "frontend/zanfrontend.h"
#include "frontend/zanpipeline.h"
#include "frontend/zanrows.h"
#include "frontend/zansparse.h"
#include "frontend/zansymtab.h"

// Joins the two lists of linear rows and builds the row-major relaxation matrix from the result.
// zanjoinlinearrows hangs the added rows behind the original ones; getlinearrelax then walks that
// one list, appends a matrix row for each record not eliminated, and can close with the objective
// row from addobjrow. The join has to come first if the added rows are to enter the matrix.
void zanjoinlinearrows() {
  if (add_lin_con_first == nullptr) return;
  if (ori_lin_con_first == nullptr) {
    ori_lin_con_first = add_lin_con_first;
    return;
  }
  // add_lin_con_first stays the head of its part of the joined list; a second join finds it
  // already linked.
  lin_con* last = ori_lin_con_first;
  for (; last->next != nullptr; last = last->next)
    if (last == add_lin_con_first) return;
  // When the added part is a single record already at the tail, the loop ends without returning;
  // linking it again would make the record point to itself.
  if (last != add_lin_con_first) last->next = add_lin_con_first;
}

namespace {

int objectivenonzeros() {
  int k = 0;
  // Uses the same test as addobjrow, so the space reserved matches the entries appended. Column 0
  // is left out.
  for (int j = 1; coeff != nullptr && j <= colindex; ++j)
    if (coeff[j] != 0.0) ++k;
  return k;
}

}  // namespace

void addobjrow(zansparse* matrix) {
  if (matrix->major != 0) {
    parserexitroutine(9, 3, "addobjrow: jacobian not row major", 0);
    return;
  }
  if (coeff == nullptr) return;
  std::vector<zansparseentry> row;
  for (int j = 1; j <= colindex; ++j)
    if (coeff[j] != 0.0) row.push_back({coeff[j], j});
  updatesparse(0, matrix, row);
}

zansparse* getlinearrelax(bool objectiverow, int extrarows, int extranz, std::vector<int>& auxmap,
                          std::vector<std::pair<const lin_con*, int>>* rowof) {
  int nz = objectivenonzeros();
  for (const lin_con* l = ori_lin_con_first; l != nullptr; l = l->next)
    if (l->elim < 2) nz += l->count;
  zansparse* a = zanallocatesparse(nullptr, 0, extrarows + linindex + 1, colindex, extranz + nz);
  int rows = 0;
  std::vector<zansparseentry> entries;
  for (const lin_con* l = ori_lin_con_first; l != nullptr; l = l->next) {
    if (l->elim == 2) continue;
    entries.clear();
    for (int e = 0; e < l->count; ++e)
      entries.push_back({l->coefs[e], static_cast<int>(l->cols[e])});
    updatesparse(0, a, entries);
    ++rows;
    // Rows are numbered from 1 in the order they are appended, so skipped records leave no gap;
    // auxmap is never grown here.
    if (l->defvar > 0 && l->defvar <= static_cast<int>(auxmap.size()))
      auxmap[static_cast<std::size_t>(l->defvar - 1)] = rows;
    if (rowof != nullptr) rowof->emplace_back(l, rows);
  }
  if (objectiverow) addobjrow(a);
  zansortsparse(a);
  return a;
}
