// Jacobian structure of the original rows and the solver's variable and row orders.
#include "frontend/zanjacobian.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "frontend/zanprogram.h"
#include "frontend/zanrows.h"
#include "frontend/zansparse.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"

// Turns the compiled rows into sparse patterns and into the variable and row orders of the local
// solvers. zannonconvexsize chooses the rows and counts their entries, and zannonconvexjac needs
// that same list and count to fill the pattern. zanmovenonlinearities derives the orders and
// permutes a matrix with them, while zaninverseorder, zancomputeoffsets and zanunpermutevar build
// the lookups between the orders. The row queries and the unpermute functions read borigrow,
// bonrow and unpermvar, and give nothing while the matrix they use is null.
std::vector<int> mapmorig;
std::vector<double> lrorig, urorig;
std::vector<int> mapn, mapm, mapnto, mapmto;
int nnobj = 0, nnjac = 0, nncon = 0;
zansparse* borigrow = nullptr;
zansparse* bonrow = nullptr;
std::vector<int> unpermvar;

namespace {

std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

bool islinear(const zanrow* row) { return row->lin_class == 1; }

/// A side of a linear row for its coefficients alone: the constant of the row's left side moves
/// to the side, as in the relaxation, since the row's entries carry the coefficients only.
double linearside(double side, const lin_con* r) {
  // A side at or beyond kNoBound in size is returned unshifted, since moving it by the constant
  // could make it look like a real bound. A finite side 12 with constant 5 becomes 7.
  if (r == nullptr || side <= -kNoBound || side >= kNoBound) return side;
  return side - r->constant;
}
// A row without a linear record counts as kept; it then takes a place in the row list but adds no
// entries.
bool eliminated(const zanrow* row) { return row->linear != nullptr && row->linear->elim == 2; }

/// Increasing columns (1..ncols) of the variables in a tree. Costs the size of the tree, not
/// the number of columns: the build calls it once per nonlinear row.
std::vector<int> treecolumns(exprnode* tree, int ncols) {
  std::vector<int> cols;
  zantreepostorder(tree, [&](exprnode* n) {
    if (n->arity == 0 && n->kind == 1 && n->payload.column >= 1 && n->payload.column <= ncols)
      cols.push_back(n->payload.column);
  });
  // A variable can occur at several leaves, but the pattern needs one entry per column: leaves 3,
  // 1, 3 give the list 1, 3.
  std::sort(cols.begin(), cols.end());
  cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  return cols;
}

exprnode* treeof(const zanrow* row) { return static_cast<exprnode*>(row->definition); }

bool identity(const std::vector<int>& order) {
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] != static_cast<int>(i) + 1) return false;
  return true;
}

const zansparse* matrixof(int which) { return which != 0 ? bonrow : borigrow; }

template <class T>
void unpermute(const T* source, const int* rows, int nrows, T* dest) {
  if (borigrow == nullptr) return;
  const std::vector<int>& s = zanstarts(*borigrow);
  for (int k = 0; k < nrows; ++k) {
    const int i = rows[k];
    // A listed row outside the matrix is passed over, and its part of dest keeps what it held.
    if (i < 1 || i > borigrow->rows) continue;
    for (int e = s[sz(i - 1)]; e < s[sz(i)]; ++e) dest[e - 1] = source[unpermvar[sz(e - 1)] - 1];
  }
}

}  // namespace

void zannonconvexsize(int nrows, int ncols, int& nnz, std::vector<int>& rowlist) {
  rowlist.clear();
  nnz = 0;
  for (int i = 1; i <= nrows; ++i) {
    // The first pass takes the nonlinear rows and the second the linear ones, so nonlinear rows
    // fill the front of the list and their position there can serve as their number.
    const zanrow* row = get_ind_row(i);
    if (row == nullptr || islinear(row)) continue;
    rowlist.push_back(i);
    nnz += static_cast<int>(treecolumns(treeof(row), ncols).size());
  }
  for (int i = 1; i <= nrows; ++i) {
    const zanrow* row = get_ind_row(i);
    if (row == nullptr || !islinear(row) || eliminated(row)) continue;
    rowlist.push_back(i);
    nnz += row->linear != nullptr ? row->linear->count : 0;
  }
}

int zannonconvexjac(zansparse*& matrix, std::vector<double>& lo, std::vector<double>& up,
                    std::vector<int>& zero, const std::vector<int>& rowlist, int ncols, int nnz) {
  const int m = static_cast<int>(rowlist.size());
  matrix = zanallocatesparse(matrix, 0, m, ncols, nnz);
  lo.assign(sz(m), 0.0);
  up.assign(sz(m), 0.0);
  zero.assign(sz(m), 0);
  int nonlinear = 0;
  std::vector<zansparseentry> entries;
  for (int k = 0; k < m; ++k) {
    const zanrow* row = get_ind_row(rowlist[sz(k)]);
    // These are the final sides for a nonlinear row; a linear row overwrites them below with its
    // constant moved across.
    lo[sz(k)] = row->lower;
    up[sz(k)] = row->upper;
    entries.clear();
    if (islinear(row)) {
      const lin_con* r = row->linear;
      lo[sz(k)] = linearside(row->lower, r);
      up[sz(k)] = linearside(row->upper, r);
      for (int e = 0; r != nullptr && e < r->count; ++e)
        entries.push_back({r->coefs[e], static_cast<int>(r->cols[e])});
    } else {
      ++nonlinear;
      // The 1.0 only marks that the variable occurs; it is not a derivative value.
      for (int c : treecolumns(treeof(row), ncols)) entries.push_back({1.0, c});
    }
    updatesparse(0, matrix, entries);
  }
  return nonlinear;
}

std::vector<int> zaninverseorder(const std::vector<int>& order) {
  std::vector<int> inverse(order.size(), 0);
  // The order must be a permutation of 1..n, or entries would stay 0 or be overwritten. The order
  // 3, 1, 2 gives the inverse 2, 3, 1.
  for (std::size_t i = 0; i < order.size(); ++i) inverse[sz(order[i] - 1)] = static_cast<int>(i) + 1;
  return inverse;
}

zansparse* zanmovenonlinearities(const zansparse* a, const int* conind, const int* objind,
                                 const int* rowflags, int ncols, int nrows, std::vector<int>& order,
                                 std::vector<int>& roworder, int& objcount, int& jaccount,
                                 int& concount) {
  order.clear();
  roworder.clear();
  for (int j = 1; j <= ncols; ++j)
    if (objind[j - 1] == 1) order.push_back(j);
  // The counts are running lengths, so jaccount includes the objective's columns. With objind 0,
  // 1, 0 and conind 1, 1, 0 the order is 2, 1, 3, objcount is 1 and jaccount is 2.
  objcount = static_cast<int>(order.size());
  for (int j = 1; j <= ncols; ++j)
    if (conind[j - 1] == 1 && objind[j - 1] != 1) order.push_back(j);
  jaccount = static_cast<int>(order.size());
  for (int j = 1; j <= ncols; ++j)
    if (conind[j - 1] != 1 && objind[j - 1] != 1) order.push_back(j);
  for (int i = 1; i <= nrows; ++i)
    if (rowflags[i] == 1) roworder.push_back(i);
  concount = static_cast<int>(roworder.size());
  for (int i = 1; i <= nrows; ++i)
    if (rowflags[i] != 1) roworder.push_back(i);
  // The orders and counts are complete at this point, so a caller may pass no matrix and still use
  // them.
  if (a == nullptr) return nullptr;
  const bool samecols = identity(order), samerows = identity(roworder);
  if (samecols && samerows) return zancopysparse(a, nullptr);
  zansparse* b = zansparsepermute(roworder, order, a);
  // Permuting whole columns keeps the entries inside a column in order; only renumbered rows can
  // upset that, so the sort is left out otherwise.
  if (!samerows) zansortsparse(b);
  return b;
}

void zancomputeoffsets(zansparse& a, std::array<std::vector<int>, 2>& maps) {
  const std::vector<double> saved = a.values;
  // The values are borrowed as position tags: after a transposition each value tells where its
  // entry came from. A full 2 by 2 matrix gives the map 0, 2, 1, 3. Tagging the transpose and
  // transposing again yields the reverse map, which relies on the second transposition restoring
  // the entry order of a.
  for (int k = 0; k < a.nnz; ++k) a.values[sz(k)] = k;
  zansparse* t = zangettranspose(&a, nullptr);
  std::vector<int>& own = maps[sz(a.major)];
  own.assign(sz(a.nnz), 0);
  for (int k = 0; k < t->nnz; ++k) {
    own[sz(k)] = static_cast<int>(std::lround(t->values[sz(k)]));
    t->values[sz(k)] = k;
  }
  zansparse* back = zangettranspose(t, nullptr);
  std::vector<int>& other = maps[sz(1 - a.major)];
  other.assign(sz(a.nnz), 0);
  for (int k = 0; k < back->nnz; ++k) other[sz(k)] = static_cast<int>(std::lround(back->values[sz(k)]));
  zanfreesparse(t);
  zanfreesparse(back);
  a.values = saved;
}

std::vector<int> zanunpermutevar(const zansparse* a, const int* order) {
  zansparse* c = zancopysparse(a, nullptr);
  std::vector<int>& minor = zanminor(*c);
  for (int k = 0; k < c->nnz; ++k) {
    // Tags the entry with its position before the sort moves it. For one row with solver columns
    // 1, 2 and order 3, 1, the original columns are 3, 1; sorting brings tag 2 before tag 1, so
    // the result is 2, 1.
    c->values[sz(k)] = k + 1;
    minor[sz(k)] = order[minor[sz(k)] - 1];
  }
  zansortsparse(c);
  std::vector<int> result(sz(c->nnz));
  for (int k = 0; k < c->nnz; ++k) result[sz(k)] = static_cast<int>(std::lround(c->values[sz(k)]));
  zanfreesparse(c);
  return result;
}

const int* zanrowvar(int row, int& count, int which) {
  const zansparse* m = matrixof(which);
  count = 0;
  if (m == nullptr || row < 1 || row > m->rows || row >= static_cast<int>(zanstarts(*m).size()))
    return nullptr;
  const std::vector<int>& s = zanstarts(*m);
  count = s[sz(row)] - s[sz(row - 1)];
  // The starts count from 1, hence the extra 1 taken off. The pointer leads into the matrix's own
  // storage and must not be used after that storage changes.
  return zanminor(*m).data() + (s[sz(row - 1)] - 1);
}

void zanqueryrow_(const int& row, int& count, int* columns) {
  const int* cols = zanrowvar(row, count, 0);
  for (int k = 0; k < count; ++k) columns[k] = cols[k];
}

void zanobjvar(std::vector<int>& list, int ncols, int& count) {
  list = treecolumns(obj_tree, ncols);
  count = static_cast<int>(list.size());
}

void zanunpermuteintarray_(const int* source, const int* rows, const int& nrows, int* dest) {
  unpermute(source, rows, nrows, dest);
}

void zanunpermutedoublearray_(const double* source, const int* rows, const int& nrows,
                              double* dest) {
  unpermute(source, rows, nrows, dest);
}
