// Appending rows to the buffer a generator receives. The row buffer and the initial-row store
// of the row management grow when full; a buffer of any other owner refuses the row.
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/relax/cvx/zancvxparts.h"

namespace {

bool fits(const ZanCvxRows& b, int len) {
  return b.rowia.size() >= b.nrow + 2 && b.rowa.size() >= b.nnz + len &&
         b.rowja.size() >= b.nnz + len && b.rowlr.size() >= b.nrow + 1 &&
         b.rowur.size() >= b.nrow + 1;
}

// Grows the buffer for `rows` more rows of `nnz` entries when it is one of the row
// management's own; 0 when it grew or had the room.
int grow(const ZanCvxRows& b, int rows, int nnz) {
  ZanRowMngt& s = zanrowmngtstruct;
  if (&b.rowa == &s.rowa && &b.nrow == &s.rowcnt && &b.nnz == &s.rownnz)
    return zanrowbufferroom_(rows, nnz);
  if (&b.rowa == &s.inita && &b.nrow == &s.initcnt && &b.nnz == &s.initnnz)
    return zaninitstoreroom_(rows, nnz);
  return 1;
}

}  // namespace

bool zancvxappendrow_(ZanCvxRows& b, int len, const int* cols, const double* vals, double lo,
                      double up) {
  if (!fits(b, len) && (grow(b, 1, len) != 0 || !fits(b, len))) return false;
  const int row = b.nrow + 1;
  b.rowia(row) = b.nnz + 1;
  for (int e = 0; e < len; ++e) {
    b.rowja(b.nnz + 1 + e) = cols[e];
    b.rowa(b.nnz + 1 + e) = vals[e];
  }
  b.rowlr(row) = lo;
  b.rowur(row) = up;
  b.nnz += len;
  b.nrow = row;
  b.rowia(row + 1) = b.nnz + 1;
  return true;
}

void zancvxreserverows_(ZanCvxRows& b, int rows, int nnz) {
  if (rows > 0) (void)grow(b, rows, nnz);  // without the room, each row grows it or is refused
}

void zancvxendrows_(ZanCvxRows& b) {
  if (b.rowia.size() >= b.nrow + 1) b.rowia(b.nrow + 1) = b.nnz + 1;
}
