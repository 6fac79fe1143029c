// Profile file of L: slot search with growth gaps, compaction, links, and the E.B^-1 room.
#include "filtersd/schurQR.h"
#include "fixture.h"

namespace fsdtest {
namespace {

using namespace filtersd;

// Stores the rows of a profile file in one array and checks where new, moved and removed rows end
// up. File owns the buffers, but the head of the row list (irow) and the row where the search
// starts (lastrow) live in the global factorc, so the records must be reset before a new File is
// filled. place asks newslot_ for an offset and then fills the slot with the row number; order
// follows pnext from irow and uses those numbers to see whether compaction carried the entries
// along with their rows.
struct File {
  explicit File(int rows, int space_) : plen(rows), pstart(rows), pprev(rows), pnext(rows), prof(space_), space(space_) {}
  // Places row nr with nreq words and fills them with the value nr.
  int place(int nr, int nreq) {
    // ifail starts at -1 so that a call which leaves it unset cannot pass for success, which is 0.
    int old = -1, ifail = -1;
    newslot_(nr, nreq, factorc.lastrow, factorc.irow, plen.v(), pstart.v(), pprev.v(), pnext.v(),
             prof.v(), space, old, ifail);
    if (ifail == 0) {
      // newslot_ gets the wanted length as nreq; plen takes it over here, on success, so a refused
      // row keeps its old length.
      plen(nr) = nreq;
      // pstart is an offset, not an index: 5 words at offset 15 fill prof(16) to prof(20).
      for (int t = 1; t <= nreq; ++t) prof(pstart(nr) + t) = nr;
    }
    return ifail;
  }
  // Rows in storage order, checked against the backward links and for overlap.
  std::vector<int> order() {
    std::vector<int> o;
    int prev = 0, end = 0;
    for (int t = factorc.irow; t != 0; t = pnext(t)) {
      // With prev starting at 0, this also requires that the head of the list has no predecessor.
      EXPECT_EQ(pprev(t), prev);
      // Rows may touch: behind 0..5 the next one may start at offset 5.
      EXPECT_GE(pstart(t), end) << "rows overlap";
      for (int k = 1; k <= plen(t); ++k) EXPECT_EQ(prof(pstart(t) + k), t) << "entries of row " << t;
      end = pstart(t) + plen(t);
      prev = t;
      o.push_back(t);
    }
    EXPECT_LE(end, space);
    return o;
  }
  IBuf plen, pstart, pprev, pnext;
  RBuf prof;
  int space;
};

class Profile : public ::testing::Test {
 protected:
  void SetUp() override { reset_records_for_tests(); }
};

TEST_F(Profile, EmptyFileTakesOffsetZeroOrFailsAtOnce) {
  File f(4, 20);
  iprintc.iprint = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(f.place(1, 21), 7);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), " insufficient space available for profile\n");
  // The row fills the file exactly; an empty file does not demand growth room on top.
  EXPECT_EQ(f.place(1, 20), 0);
  EXPECT_EQ(f.pstart(1), 0);
  EXPECT_EQ(factorc.irow, 1);
  EXPECT_EQ(factorc.lastrow, 1);
}

TEST_F(Profile, RowsFollowEachOtherWithGrowthGaps) {
  File f(4, 100);
  ASSERT_EQ(f.place(3, 5), 0);
  ASSERT_EQ(f.place(1, 7), 0);
  ASSERT_EQ(f.place(2, 4), 0);
  EXPECT_EQ(f.pstart(3), 0);
  // Ten free words stay behind a row: 0 + 5 + 10 = 15, then 15 + 7 + 10 = 32.
  EXPECT_EQ(f.pstart(1), 15);
  EXPECT_EQ(f.pstart(2), 32);
  EXPECT_EQ(f.order(), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(factorc.lastrow, 2);
}

TEST_F(Profile, SecondPassUsesAGapWithoutGrowthRoom) {
  File f(4, 30);
  ASSERT_EQ(f.place(1, 5), 0);    // 0..5, gap to 15
  ASSERT_EQ(f.place(2, 5), 0);    // 15..20, 10 words left behind it
  ASSERT_EQ(f.place(3, 8), 0);    // no room for 18 anywhere; 10 behind row 2 takes 8
  // Both gaps hold 10 words; the one behind row 2 is taken because the search starts at lastrow =
  // 2. Without growth room the new row follows directly, at 15 + 5.
  EXPECT_EQ(f.pstart(3), 20);
  EXPECT_EQ(f.order(), (std::vector<int>{1, 2, 3}));
}

TEST_F(Profile, CompactionWhenNoGapIsLargeEnough) {
  File f(4, 30);
  ASSERT_EQ(f.place(1, 5), 0);   // 0..5
  ASSERT_EQ(f.place(2, 5), 0);   // 15..20
  ASSERT_EQ(f.place(3, 4), 0);   // 30 - 20 = 10 < 14: second pass, 20..24
  ASSERT_EQ(f.place(4, 12), 0);  // gaps of 10 and 6 only: compacted to 14 words, row at 14
  EXPECT_EQ(f.pstart(1), 0);
  EXPECT_EQ(f.pstart(2), 5);
  EXPECT_EQ(f.pstart(3), 10);
  // The 12 new words end at 14 + 12 = 26, within the 30 available.
  EXPECT_EQ(f.pstart(4), 14);
  EXPECT_EQ(f.order(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(Profile, NoRoomEvenAfterCompaction) {
  File f(3, 20);
  ASSERT_EQ(f.place(1, 5), 0);
  ASSERT_EQ(f.place(2, 5), 0);
  iprintc.iprint = 1;
  ::testing::internal::CaptureStderr();
  // 5 + 5 + 11 = 21 words exceed 20 even without gaps. The message gives the space, the 10 words
  // in use and the 11 requested.
  EXPECT_EQ(f.place(3, 11), 7);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            " insufficient space available for profile\n"
            " mxws,qrow,len_          20          10          11\n");
  EXPECT_EQ(f.pstart(2), 5);   // left compacted and consistent
  EXPECT_EQ(f.order(), (std::vector<int>{1, 2}));
}

TEST_F(Profile, MovingBehindOwnPredecessorKeepsLinks) {
  File f(4, 100);
  ASSERT_EQ(f.place(1, 5), 0);   // 0..5
  ASSERT_EQ(f.place(2, 3), 0);   // 15..18, then moved to 25..28
  ASSERT_EQ(f.place(3, 3), 0);   // 28..31, then moved to 38..41
  // Moving the offsets by hand widens the gap behind row 1 to 25 - 5 = 20, enough for 4 words plus
  // 10 of growth. The entries stay where they were, so order() cannot be used in this test.
  f.pstart(2) = 25;
  f.pstart(3) = 38;
  factorc.lastrow = 1;           // the search starts behind row 1
  const int pn = f.pnext(2), pp = f.pprev(2);
  int old = -1, ifail = -1;
  newslot_(2, 4, factorc.lastrow, factorc.irow, f.plen.v(), f.pstart.v(), f.pprev.v(),
           f.pnext.v(), f.prof.v(), f.space, old, ifail);   // the slot is between 1 and 2
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(old, 25);
  EXPECT_EQ(f.pstart(2), 15);
  EXPECT_EQ(f.pnext(2), pn);
  EXPECT_EQ(f.pprev(2), pp);
  // Row 2 keeps its place in the list, so nothing is relinked and lastrow does not become 2.
  EXPECT_EQ(factorc.lastrow, 1);
}

TEST_F(Profile, RowMovedElsewhereIsRelinked) {
  File f(4, 60);
  ASSERT_EQ(f.place(1, 5), 0);   // 0..5
  ASSERT_EQ(f.place(2, 3), 0);   // 15..18
  ASSERT_EQ(f.place(3, 3), 0);   // 28..31
  int old = -1, ifail = -1;
  newslot_(1, 8, factorc.lastrow, factorc.irow, f.plen.v(), f.pstart.v(), f.pprev.v(),
           f.pnext.v(), f.prof.v(), f.space, old, ifail);   // behind row 3
  ASSERT_EQ(ifail, 0);
  EXPECT_EQ(old, 0);
  EXPECT_EQ(f.pstart(1), 41);
  f.plen(1) = 8;
  for (int t = 1; t <= 8; ++t) f.prof(41 + t) = 1;
  // Row 1 was the head of the list, so irow has to pass to row 2 before row 1 is linked in at the
  // end.
  EXPECT_EQ(f.order(), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(factorc.lastrow, 1);
}

TEST_F(Profile, EraseUnlinks) {
  File f(4, 100);
  ASSERT_EQ(f.place(1, 2), 0);
  ASSERT_EQ(f.place(2, 2), 0);
  ASSERT_EQ(f.place(3, 2), 0);
  // Removing a middle row must join its neighbours in both directions, which order() checks
  // through pprev.
  erase_(2, factorc.lastrow, factorc.irow, f.pprev.v(), f.pnext.v());
  EXPECT_EQ(f.order(), (std::vector<int>{1, 3}));
  erase_(1, factorc.lastrow, factorc.irow, f.pprev.v(), f.pnext.v());
  EXPECT_EQ(factorc.irow, 3);
  erase_(3, factorc.lastrow, factorc.irow, f.pprev.v(), f.pnext.v());
  EXPECT_EQ(factorc.irow, 0);
  EXPECT_EQ(factorc.lastrow, 0);
}

TEST_F(Profile, EbspaceRoomBehindTheFile) {
  File f(3, 40);
  IBuf lr{1, 2, 3};
  factorc.m2 = 0;
  factorc.m1 = 3;
  refactorc.mxmc = 2;   // need (2 + 1) * 3 = 9
  ASSERT_EQ(f.place(1, 5), 0);    // 0..5
  ASSERT_EQ(f.place(2, 5), 0);    // 15..20
  int len = -1, ifail = -1;
  ebspace_(3, f.plen.v(), f.pstart.v(), f.pnext.v(), lr.v(), f.prof.v(), len, f.space, ifail);
  EXPECT_EQ(ifail, 0);
  // len is the end of the last stored row, 15 + 5; 20 + 9 = 29 fits into 40, so nothing is moved.
  EXPECT_EQ(len, 20);
  ASSERT_EQ(f.place(3, 3), 0);    // 30..33: 33 + 9 > 40, 13 + 9 fits after compaction
  ebspace_(3, f.plen.v(), f.pstart.v(), f.pnext.v(), lr.v(), f.prof.v(), len, f.space, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(len, 13);
  EXPECT_EQ(f.order(), (std::vector<int>{1, 2, 3}));
  // (10 + 1) * 3 = 33 words are wanted, but 40 - 13 = 27 are left.
  refactorc.mxmc = 10;            // need 33: no room
  iprintc.iprint = 1;
  ::testing::internal::CaptureStderr();
  ebspace_(3, f.plen.v(), f.pstart.v(), f.pnext.v(), lr.v(), f.prof.v(), len, f.space, ifail);
  EXPECT_EQ(ifail, 7);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            " not enough additional space for E.B^{-1} matrix\n"
            " space required is at least len+m1*(mxmc+1)\n"
            " space left =          27  len,m1 =          13           3\n");
  factorc.m1 = 0;
  factorc.m2 = 3;
  ebspace_(3, f.plen.v(), f.pstart.v(), f.pnext.v(), lr.v(), f.prof.v(), len, f.space, ifail);
  EXPECT_EQ(ifail, 0);
  // With m1 = 0 no extra room is needed, so the call succeeds despite mxmc = 10, and len is 0
  // although three rows are still linked.
  EXPECT_EQ(len, 0);
}

}  // namespace
}  // namespace fsdtest
