// Sparse matrix library: storage, conversion, sub-matrices, products, permutations, appends,
// reading and printing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "frontend/zansparse.h"
#include "newsolver/core/zanunits.h"

namespace {

/// Dense m × n picture of a matrix (duplicates summed), for comparisons.
std::vector<std::vector<double>> dense(const zansparse& a) {
  // The inner vectors start at 0.0, so positions without a stored entry read as zero.
  std::vector<std::vector<double>> d(static_cast<std::size_t>(a.rows),
                                     std::vector<double>(static_cast<std::size_t>(a.columns)));
  const std::vector<int>& s = zanstarts(a);
  const std::vector<int>& m = zanminor(a);
  for (int i = 1; i <= zanmajorcount(a); ++i) {
    // Starts are numbered from 1 and each vector ends where the next begins. With starts 1, 3, 5
    // the second row covers k = 2 and 3.
    const int first = s[static_cast<std::size_t>(i - 1)] - 1;
    const int end = s[static_cast<std::size_t>(i)] - 1;
    for (int k = first; k < end; ++k) {
      const int minor = m[static_cast<std::size_t>(k)];
      // Major 0 stores by rows, so the vector number is the row and the stored index the column;
      // with major 1 the two change places. This lets matrices of different storage be compared.
      const int r = a.major == 0 ? i : minor, c = a.major == 0 ? minor : i;
      d[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] +=
          a.values[static_cast<std::size_t>(k)];
    }
  }
  return d;
}

std::vector<int> startlist(const zansparse& a) {
  const std::vector<int>& s = zanstarts(a);
  // The list is cut to the vectors in use plus the closing start, because a record may have more
  // room than it fills.
  return {s.begin(), s.begin() + zanmajorcount(a) + 1};
}
std::vector<int> minorlist(const zansparse& a) {
  const std::vector<int>& m = zanminor(a);
  return {m.begin(), m.begin() + a.nnz};
}
std::vector<double> valuelist(const zansparse& a) {
  return {a.values.begin(), a.values.begin() + a.nnz};
}

/// 2 × 3 by rows, row 1 entries out of order: [[0, 2, 1], [4, 0, 5]].
zansparse* unsorted23() {
  // Row 1 lists column 3 before column 2, and row 2 column 3 before column 1, so a lost or forced
  // order shows up in the index lists. The caller frees the record.
  return zansparsestruct(nullptr, 0, 2, 3, {1.0, 2.0, 5.0, 4.0}, {1, 3, 5}, {3, 2, 3, 1});
}

// The major count tells how many vectors have been stored, not how many the shape allows, so it is
// 0 for a fresh 4 × 3 record. Stored by columns, that record needs room for 3 + 1 starts.
TEST(SparseRecord, AllocateGivesEmptyStartsAndResetKeepsShape) {
  zansparse* a = zanallocatesparse(nullptr, 1, 4, 3, 10);
  EXPECT_EQ(a->major, 1);
  EXPECT_EQ(a->nnz, 0);
  EXPECT_EQ(zanmajorcount(*a), 0);
  EXPECT_EQ(a->rows, 4);
  EXPECT_GE(a->values.size(), 10U);
  EXPECT_GE(zanstarts(*a).size(), 4U);
  EXPECT_EQ(zanstarts(*a)[0], 1);
  // An entry is a value followed by its index; the call appends one column, so that the reset
  // below has something to clear.
  updatesparse(0, a, std::vector<zansparseentry>{{1.5, 2}});
  EXPECT_EQ(zanmajorcount(*a), 1);
  zanerasesparse(a);
  EXPECT_EQ(a->nnz, 0);
  EXPECT_EQ(zanmajorcount(*a), 0);
  EXPECT_EQ(zanstarts(*a)[0], 1);
  zanfreesparse(a);
}

TEST(SparseRecord, StructWrapsArraysAndRefusesInconsistentOnes) {
  zansparse* a = unsorted23();
  ASSERT_NE(a, nullptr);
  int majorcount = 0, minorcount = 0, nnz = 0;
  zangetsparsedata(a, majorcount, minorcount, nnz);
  EXPECT_EQ(majorcount, 2);
  EXPECT_EQ(minorcount, 3);
  EXPECT_EQ(nnz, 4);
  zanfreesparse(a);
  // Refusal gives a null pointer, so there is nothing to free. In turn: two rows need three
  // starts; starts 1, 3 announce two entries but one value is given; column 4 exceeds 3; and
  // starts 1, 2, 1 fall.
  EXPECT_EQ(zansparsestruct(nullptr, 0, 2, 3, {1.0}, {1, 2}, {1}), nullptr);   // starts short
  EXPECT_EQ(zansparsestruct(nullptr, 0, 1, 3, {1.0}, {1, 3}, {1}), nullptr);   // values short
  EXPECT_EQ(zansparsestruct(nullptr, 0, 1, 3, {1.0}, {1, 2}, {4}), nullptr);   // index range
  EXPECT_EQ(zansparsestruct(nullptr, 0, 2, 3, {1.0}, {1, 2, 1}, {1}), nullptr);  // decreasing
}

TEST(SparseConversion, EmptyMatrixKeepsAllStartsAtOne) {
  zansparse* a = zanallocatesparse(nullptr, 0, 3, 4, 0);
  // The accessors return references, so three rows without entries can be set up by hand: count 3
  // and all starts 1. By columns this gives 4 + 1 starts, again all 1.
  zanmajorcount(*a) = 3;
  for (int i = 1; i <= 3; ++i) zanstarts(*a)[static_cast<std::size_t>(i)] = 1;
  zansparse* t = zangettranspose(a, nullptr);
  EXPECT_EQ(t->major, 1);
  EXPECT_EQ(startlist(*t), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(t->nnz, 0);
  zanfreesparse(t);
  zanfreesparse(a);
}

// The conversion changes the storage order, not the matrix, as the dense comparison shows. It
// delivers indices in rising order within a vector, so going to columns and back sorts the rows:
// row 1 changes from columns 3, 2 to 2, 3.
TEST(SparseConversion, RowsToColumnsAndBackSortsEveryRow) {
  zansparse* a = unsorted23();
  zansparse* t = zangettranspose(a, nullptr);
  EXPECT_EQ(t->major, 1);
  EXPECT_EQ(startlist(*t), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(minorlist(*t), (std::vector<int>{2, 1, 1, 2}));
  EXPECT_EQ(valuelist(*t), (std::vector<double>{4, 2, 1, 5}));
  zansparse* back = zangettranspose(t, nullptr);
  EXPECT_EQ(minorlist(*back), (std::vector<int>{2, 3, 1, 3}));
  EXPECT_EQ(valuelist(*back), (std::vector<double>{2, 1, 4, 5}));
  EXPECT_EQ(dense(*back), dense(*a));
  zanfreesparse(back);
  zanfreesparse(t);
  zanfreesparse(a);
}

TEST(SparseConversion, RowToColumnCaseOfTheHandOver) {
  // Rows [[0, 5], [7, 9]] given row-wise; by columns: starts 1, 2, 4; rows 2, 1, 2.
  zansparse* a = zansparsestruct(nullptr, 0, 2, 2, {5.0, 9.0, 7.0}, {1, 2, 4}, {2, 2, 1});
  zansparse* t = zangettranspose(a, nullptr);
  EXPECT_EQ(startlist(*t), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(minorlist(*t), (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(valuelist(*t), (std::vector<double>{7, 5, 9}));
  zanfreesparse(t);
  zanfreesparse(a);
}

TEST(SparseConversion, GivenRecordKeepsItsArraysOrGrowsWhenShort) {
  zansparse* a = unsorted23();
  zansparse* roomy = zanallocatesparse(nullptr, 0, 5, 5, 10);
  // Remembered to prove that a record with enough room is filled without reallocation. Its shape
  // is still replaced, from 5 × 5 to 2 × 3.
  const double* before = roomy->values.data();
  EXPECT_EQ(zangettranspose(a, roomy), roomy);
  EXPECT_EQ(roomy->values.data(), before);   // same storage: pointers into it stay valid
  EXPECT_EQ(roomy->major, 1);
  EXPECT_EQ(dense(*roomy), dense(*a));
  // One value of room against four needed: the copy has to enlarge the arrays and also replace the
  // major and the shape.
  zansparse* tiny = zanallocatesparse(nullptr, 1, 1, 1, 1);
  zancopysparse(a, tiny);
  EXPECT_EQ(valuelist(*tiny), valuelist(*a));
  EXPECT_EQ(startlist(*tiny), startlist(*a));
  zanfreesparse(tiny);
  zanfreesparse(roomy);
  zanfreesparse(a);
}

TEST(SparseConversion, SortInPlaceAndSelectionSortOfARange) {
  zansparse* a = unsorted23();
  // The copy must be made before the sort, which works on the record itself.
  zansparse* b = zancopysparse(a, nullptr);
  zansortsparse(a);
  EXPECT_EQ(minorlist(*a), (std::vector<int>{2, 3, 1, 3}));
  // The range is numbered from 1 and includes both ends; row 2 keeps its order 3, 1.
  sortsparse(b, 1, 1);   // only row 1
  EXPECT_EQ(minorlist(*b), (std::vector<int>{2, 3, 3, 1}));
  EXPECT_EQ(valuelist(*b), (std::vector<double>{2, 1, 5, 4}));
  zanfreesparse(b);
  zanfreesparse(a);
}

// A row as long as a large model's objective: its entries come back in column order with
// their values, and a row already in order is left alone.
TEST(SparseConversion, RangeSortKeepsEachValueWithItsIndexOnALongRow) {
  const int n = 20000;
  std::vector<int> cols(static_cast<std::size_t>(n));
  // 7919 has no factor in common with 20000, so j * 7919 modulo n meets each remainder once and
  // the columns are a permutation of 1..n. The largest product, about 158 million, fits in an int.
  for (int j = 0; j < n; ++j) cols[static_cast<std::size_t>(j)] = (j * 7919) % n + 1;
  std::vector<double> vals;
  // Half the column number is exact in double and identifies the column, so a value that parted
  // from its index is noticed.
  for (int c : cols) vals.push_back(0.5 * c);
  // The two values of row 2, whose columns 2 and 1 are deliberately out of order and must stay so.
  vals.insert(vals.end(), {1.0, 2.0});
  zansparse* a = zansparsestruct(nullptr, 0, 2, n, vals, {1, n + 1, n + 3}, [&] {
    std::vector<int> idx = cols;
    idx.push_back(2);
    idx.push_back(1);
    return idx;
  }());
  ASSERT_NE(a, nullptr);
  sortsparse(a, 1, 1);
  const std::vector<int> m = minorlist(*a);
  const std::vector<double> v = valuelist(*a);
  for (int k = 0; k < n; ++k) {
    // ASSERT ends the test at the first wrong position instead of reporting thousands.
    ASSERT_EQ(m[static_cast<std::size_t>(k)], k + 1);
    ASSERT_EQ(v[static_cast<std::size_t>(k)], 0.5 * (k + 1));
  }
  EXPECT_EQ(m[static_cast<std::size_t>(n)], 2);   // row 2 lies outside the range
  zanfreesparse(a);
}

TEST(SparseSubmatrix, MasksRenumberAndKeepOrder) {
  zansparse* a = unsorted23();
  // A nonzero mask entry keeps the row or column. Row 2 becomes row 1, and columns 1 and 3 become
  // 1 and 2, so its stored order 3, 1 turns into 2, 1.
  const std::vector<int> rows{0, 1}, cols{1, 0, 1};
  zansparse* s = zansubmatrix(a, nullptr, rows, cols);
  EXPECT_EQ(s->rows, 1);
  EXPECT_EQ(s->columns, 2);
  EXPECT_EQ(minorlist(*s), (std::vector<int>{2, 1}));   // columns 3 and 1 renumbered
  EXPECT_EQ(valuelist(*s), (std::vector<double>{5, 4}));
  zansparse* st = zansubmatrixtranspose(a, nullptr, rows, cols);
  EXPECT_EQ(st->major, 1);
  EXPECT_EQ(dense(*st), dense(*s));
  zanfreesparse(st);
  zanfreesparse(s);
  zanfreesparse(a);
}

TEST(SparseSubmatrix, PrincipalBlockWithNoRowsHasNoRows) {
  zansparse* a = unsorted23();
  zansparse* s = zanprincipalsubmatrix(a, nullptr, 0, 2);
  EXPECT_EQ(s->rows, 0);
  EXPECT_EQ(s->nnz, 0);
  // Even without rows the closing start remains, so code that reads the first start still finds 1.
  EXPECT_EQ(startlist(*s), (std::vector<int>{1}));
  zansparse* full = zanprincipalsubmatrix(a, nullptr, 2, 2);
  // The counts 2, 2 select the first two rows and columns; the entries of column 3 are dropped.
  EXPECT_EQ(dense(*full), (std::vector<std::vector<double>>{{0, 2}, {4, 0}}));
  zanfreesparse(full);
  zanfreesparse(s);
  zanfreesparse(a);
}

// Row 1 of A meets column 1 of B in index 3, giving 2 * 4 = 8, and column 2 in index 1, giving 1 *
// 1 = 1. Row 1 lists its columns as 3, 1, so the matching must cope with unsorted rows.
TEST(SparseProduct, TwoByThreeTimesThreeByTwo) {
  // A = [[1, 0, 2], [0, 3, 0]] by rows; B = [[0, 1], [0, 0], [4, 0]] by columns.
  zansparse* a = zansparsestruct(nullptr, 0, 2, 3, {2.0, 1.0, 3.0}, {1, 3, 4}, {3, 1, 2});
  zansparse* b = zansparsestruct(nullptr, 1, 3, 2, {4.0, 1.0}, {1, 2, 3}, {3, 1});
  for (int major : {0, 1}) {
    zansparse* c = zansparsemult(a, b, nullptr, major);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->major, major);
    EXPECT_EQ(c->rows, 2);
    EXPECT_EQ(c->columns, 2);
    EXPECT_EQ(dense(*c), (std::vector<std::vector<double>>{{8, 1}, {0, 0}}));
    EXPECT_EQ(c->nnz, 2);   // row 2 meets no column
    zanfreesparse(c);
  }
  zansparse keep;
  EXPECT_EQ(zansparsemult(b, b, &keep, 0), &keep);   // A not by rows: target unchanged
  EXPECT_EQ(keep.nnz, 0);
  // Set to true first, so that the false checked below must come from the call.
  bool found = true;
  EXPECT_EQ(getmultelem(a, b, 2, 1, found), 0.0);
  EXPECT_FALSE(found);
  zanfreesparse(b);
  zanfreesparse(a);
}

// The sum is 1 * 1 + 1 * (-1) = 0. Whether an entry is stored depends on matching indices and not
// on the value, so nnz may count zeros.
TEST(SparseProduct, MatchingIndicesStoreAnEntryEvenWhenTheSumIsZero) {
  zansparse* a = zansparsestruct(nullptr, 0, 1, 2, {1.0, 1.0}, {1, 3}, {1, 2});
  zansparse* b = zansparsestruct(nullptr, 1, 2, 1, {1.0, -1.0}, {1, 3}, {1, 2});
  zansparse* c = zansparsemult(a, b, nullptr, 0);
  EXPECT_EQ(c->nnz, 1);
  EXPECT_EQ(c->values[0], 0.0);
  zanfreesparse(c);
  zanfreesparse(b);
  zanfreesparse(a);
}

TEST(SparseDense, KeepsNonZerosAndNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double d[] = {0, 1, 9, 2, 0, 9, 0, nan, 9};   // 3 × 2 with leading dimension 3
  // A row starts every 3 numbers and its first 2 belong to the matrix; the 9s are padding and must
  // not be counted. That leaves 1, 2 and the NaN.
  zansparse* a = zansparsefromcdense(nullptr, 1, d, 2, 3, 3);
  EXPECT_EQ(a->major, 1);
  EXPECT_EQ(a->nnz, 3);
  zansparse* r = zangettranspose(a, nullptr);
  EXPECT_EQ(minorlist(*r), (std::vector<int>{2, 1, 2}));
  // NaN is unequal even to itself, so an equality check could not confirm it.
  EXPECT_TRUE(std::isnan(r->values[2]));
  zanfreesparse(r);
  zanfreesparse(a);
}

// With p = 2, 3, 1 the first matrix has its one of row i in column p(i), the second its one of
// column i in row p(i). They are transposes and, for permutations, inverses of each other.
TEST(SparsePermutation, MatricesOfAPermutationAndItsInverse) {
  const std::vector<int> p{2, 3, 1};
  zansparse* from = zanpermutationmatrixfrom(nullptr, 3, p, 0);
  EXPECT_EQ(dense(*from), (std::vector<std::vector<double>>{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}));
  zansparse* to = zanpermutationmatrixto(nullptr, 3, p, 1);
  EXPECT_EQ(to->major, 1);
  EXPECT_EQ(dense(*to), (std::vector<std::vector<double>>{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
  zanfreesparse(to);
  zanfreesparse(from);
}

TEST(SparsePermutation, PermuteTakesRowsAndColumnsThroughTheOrders) {
  zansparse* a = unsorted23();
  // Identity orders must not sort: the stored sequence 3, 2 of row 1 survives.
  zansparse* same = zansparsepermute(std::vector<int>{1, 2}, std::vector<int>{1, 2, 3}, a);
  EXPECT_EQ(startlist(*same), startlist(*a));
  EXPECT_EQ(minorlist(*same), minorlist(*a));
  EXPECT_EQ(valuelist(*same), valuelist(*a));
  zansparse* b = zansparsepermute(std::vector<int>{2, 1}, std::vector<int>{3, 1, 2}, a);
  // B(i, j) = A(r(i), c(j)): A = [[0, 2, 1], [4, 0, 5]].
  EXPECT_EQ(dense(*b), (std::vector<std::vector<double>>{{5, 4, 0}, {1, 0, 2}}));
  zansparse* c = zansparsepermute1d(0, 0, std::vector<int>{2, 1}, a, nullptr);
  EXPECT_EQ(dense(*c), (std::vector<std::vector<double>>{{4, 0, 5}, {0, 2, 1}}));
  // Here the call returns a itself and not a new record, so freeing the result as well would free
  // a twice.
  EXPECT_EQ(zansparsepermute1d(1, 0, std::vector<int>{2, 1}, a, nullptr), a);
  zanfreesparse(c);
  zanfreesparse(b);
  zanfreesparse(same);
  zanfreesparse(a);
}

TEST(SparseAppend, AppendsConvertedRecordsAndGrowsAShortTarget) {
  zansparse* a = unsorted23();
  zansparse* cols = zangettranspose(a, nullptr);
  zansparse* target = zanallocatesparse(nullptr, 0, 1, 3, 1);   // room for one entry only
  // The null pointer in the list is skipped, and the column-wise record is converted to the rows
  // of the target. Both matrices add two rows and four entries, which gives 4 rows and 8 entries.
  appendsparse(target, {a, nullptr, cols});
  EXPECT_EQ(zanmajorcount(*target), 4);
  EXPECT_EQ(target->nnz, 8);
  EXPECT_EQ(startlist(*target), (std::vector<int>{1, 3, 5, 7, 9}));
  zanfreesparse(target);
  zanfreesparse(cols);
  zanfreesparse(a);
}

TEST(SparseAppend, UpdateAppendsOneVectorSortedOnRequest) {
  zansparse* a = zanallocatesparse(nullptr, 0, 2, 5, 0);
  // The first argument 1 asks for sorting by index, 0 keeps the given order. The sort carries the
  // values along: indices 5, 2, 4 with values 3, 1, 2 become 2, 4, 5 with 1, 2, 3.
  updatesparse(1, a, std::vector<zansparseentry>{{3.0, 5}, {1.0, 2}, {2.0, 4}});
  updatesparse(0, a, std::vector<zansparseentry>{{7.0, 3}, {6.0, 1}});
  EXPECT_EQ(minorlist(*a), (std::vector<int>{2, 4, 5, 3, 1}));
  EXPECT_EQ(valuelist(*a), (std::vector<double>{1, 2, 3, 7, 6}));
  EXPECT_EQ(startlist(*a), (std::vector<int>{1, 4, 6}));
  zanfreesparse(a);
}

/// A stream over the text (closed by the caller).
std::FILE* streamof(const std::string& text) {
  std::FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  // Writing leaves the position at the end, so without the rewind the reader would find no text.
  // Closing the stream also deletes the temporary file.
  std::rewind(f);
  return f;
}

TEST(SparseRead, DenseRowsAndSparseBlocksAppendedAfterPresentEntries) {
  std::FILE* f = streamof("1 0 2\n0 0 3\n");
  zansparse* a = zanreaddense(f, nullptr, 2, 3, 1);   // too small: grows
  std::fclose(f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(dense(*a), (std::vector<std::vector<double>>{{1, 0, 2}, {0, 0, 3}}));
  // The text holds the values, then the column indices, then the starts. These starts count from 1
  // within the block, so appending after the 3 present entries shifts 1, 2, 3 to 4, 5, 6.
  f = streamof("4 5\n2 1\n1 2 3\n");
  zansparse* b = zanreadsparse(f, a, 2, 3, 2, 0);   // two more rows
  std::fclose(f);
  ASSERT_EQ(b, a);
  EXPECT_EQ(zanmajorcount(*a), 4);
  EXPECT_EQ(startlist(*a), (std::vector<int>{1, 3, 4, 5, 6}));
  EXPECT_EQ(minorlist(*a), (std::vector<int>{1, 3, 3, 2, 1}));
  zanfreesparse(a);
}

struct BadRead {
  const char* name;
  const char* text;
};
// A valid text for this call has two values, two indices from 1 to 3 and three starts ending at 3.
// The last row ends correctly at 3, so just the fall from 4 to 3 can give it away.
constexpr BadRead kBadReads[] = {
    {"ends_early", "1 2\n1\n"},
    {"not_a_number", "1 x\n1 2\n1 2 3\n"},
    {"index_beyond_columns", "1 2\n1 9\n1 2 3\n"},
    {"starts_do_not_end_at_k_plus_one", "1 2\n1 2\n1 2 5\n"},
    {"starts_decrease", "1 2\n1 2\n1 4 3\n"},
};
class SparseReadRefuses : public ::testing::TestWithParam<BadRead> {};
// The null result reports the failure, but the record still belongs to the caller, who frees it.
TEST_P(SparseReadRefuses, AndLeavesTheRecordAsItWas) {
  zansparse* a = zanallocatesparse(nullptr, 0, 2, 3, 1);
  std::FILE* f = streamof(GetParam().text);
  EXPECT_EQ(zanreadsparse(f, a, 2, 3, 2, 0), nullptr);
  std::fclose(f);
  EXPECT_EQ(a->nnz, 0);
  EXPECT_EQ(zanmajorcount(*a), 0);
  zanfreesparse(a);
}
INSTANTIATE_TEST_SUITE_P(Sparse, SparseReadRefuses, ::testing::ValuesIn(kBadReads),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(SparsePrint, StorageDumpAndDenseForm) {
  zansparse* a = zansparsestruct(nullptr, 1, 2, 2, {1.5, -2.0}, {1, 2, 3}, {2, 1});
  // Printing goes to the screen channel, so the capture has to begin before the first print;
  // ending it returns the collected text.
  zanio::startcapture(zanio::kScreen);
  printsparse(a, zanio::kScreen);
  printdenseform(a, zanio::kScreen);
  const std::string out = zanio::endcapture(zanio::kScreen);
  // The dump shows positions from 0 but starts and indices from 1, with the closing start on a
  // line of its own. Column 1 holds 1.5 in row 2 and column 2 holds -2 in row 1, so the dense form
  // shows them crosswise.
  EXPECT_EQ(out,
            "major [   0] =    1\n"
            "  a[   0] =          1.5 [   0] =    2\n"
            "major [   1] =    2\n"
            "  a[   1] =           -2 [   1] =    1\n"
            "major [   2] =    3\n"
            "      0      -2 \n"
            "    1.5       0 \n");
  zanfreesparse(a);
}

}  // namespace
