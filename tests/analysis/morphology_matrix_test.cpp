// The morphology grid: its size checks, its two layers and branch pruning.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "morphology_fixture.h"

TEST(MorphologyMatrix, RefusesSizesWhoseCellCountIsTooLargeEvenWhenItWrapsIn32Bits) {
  // As 32-bit products three of these counts look harmless: 65536 x 65536 wraps to 0, INT_MAX x 2
  // to -2 and INT_MAX x INT_MAX to 1. 20000 x 20000 = 400000000 fits and must still be refused,
  // while 16384 x 16384 = 268435456 below is accepted.
  for (auto [rows, cols] : {std::pair{65536, 65536}, {INT_MAX, 2}, {INT_MAX, INT_MAX}, {20000, 20000}}) {
    EXPECT_FALSE(CMorphologyMatrix::SizeError(rows, cols).empty()) << rows << " x " << cols;
    EXPECT_THROW(CMorphologyMatrix(rows, cols), std::length_error);
  }
  EXPECT_TRUE(CMorphologyMatrix::SizeError(16384, 16384).empty());
}

TEST(MorphologyMatrix, CountsBelowOneGiveAnEmptyGridWithoutValidIndex) {
  for (auto [rows, cols] : {std::pair{0, 5}, {5, 0}, {-3, 7}, {INT_MIN, INT_MIN}}) {
    CMorphologyMatrix m(rows, cols);
    EXPECT_EQ(m.Rows() * m.Cols(), 0);
    EXPECT_FALSE(m.SetItemTo1(0, 0));
    // Neither call has an expectation of its own; both just have to return on a grid without
    // cells.
    m.CalSkeleton(true);
    m.DeleteSmallBranches();
  }
  CMorphologyMatrix m(3, 4);
  for (auto [r, c] : {std::pair{3, 0}, {0, 4}, {-1, 0}, {0, -1}, {INT_MAX, INT_MAX}, {INT_MIN, 0}})
    EXPECT_FALSE(m.SetItemTo1(r, c)) << r << ", " << c;
  EXPECT_EQ(Items(m), (Picture{"....", "....", "...."}));
}

TEST(MorphologyMatrix, ThinningRebuildsAllItemsFromTheWorkspace) {
  CMorphologyMatrix m =
      Draw({"..........", ".########.", "....#.....", "..........", "......#...", ".........."});
  m.CalSkeleton(false);
  const Picture skeleton = Items(m);
  EXPECT_EQ(skeleton[2][4], '#');
  EXPECT_EQ(skeleton[4][6], '#');
  m.DeleteSmallBranches();  // the spur below the line
  m.Item(4, 6) = 0;         // an edit of the items alone
  ASSERT_EQ(Items(m)[2][4], '.');
  // Pruning and the edit changed the items but not the workspace, so a second thinning brings back
  // both the spur at (2, 4) and the cell at (4, 6).
  m.CalSkeleton(false);
  EXPECT_EQ(Items(m), skeleton);
}

TEST(MorphologyMatrix, CrossingNumbersFindEndsAndJunctions) {
  const CMorphologyMatrix m = Draw({".......", ".#####.", "...#...", "...#...", "......."});
  EXPECT_EQ(m.CrossingNumber(1, 1), 1);
  EXPECT_EQ(m.CrossingNumber(1, 2), 2);
  // Along the bar the number is 1 at its end, 2 inside it and 3 where the stem joins.
  EXPECT_EQ(m.CrossingNumber(1, 3), 3);
  EXPECT_EQ(m.CrossingNumber(3, 3), 1);
  EXPECT_EQ(m.CrossingNumber(0, 0), 1) << "clear cells have their own crossing number";
  // The last two arguments are the values expected in the first and the second cell: (0, 0) is
  // clear and (1, 1) set. A cell off the grid fails the test, and so does (1, 1) when it is
  // expected clear.
  EXPECT_TRUE(m.TestCellPair(0, 0, 1, 1, 0, 1));
  EXPECT_FALSE(m.TestCellPair(-1, 0, 1, 1, 0, 1));
  EXPECT_FALSE(m.TestCellPair(1, 1, 1, 2, 0, 1));
}

TEST(MorphologyMatrix, BranchPruningRemovesSpursOneCellLongAtAJunction) {
  struct Case {
    const char* what;
    Picture before;
    Picture after;
  };
  const Case cases[] = {
      {"a spur of one cell goes",
       {".........", ".#######.", "....#....", ".........", "........."},
       {".........", ".#######.", ".........", ".........", "........."}},
      {"a spur of two cells stays",
       {".........", ".#######.", "....#....", "....#....", "........."},
       {".........", ".#######.", "....#....", "....#....", "........."}},
      {"a line's own ends stay", {".....", ".###.", "....."}, {".....", ".###.", "....."}},
      {"an isolated cell has no junction", {"...", ".#.", "..."}, {"...", ".#.", "..."}},
  };
  for (const Case& c : cases) {
    CMorphologyMatrix m = Draw(c.before);
    // The pictures are pruned as drawn, without thinning first, so they have to be one cell wide
    // already.
    m.DeleteSmallBranches();
    EXPECT_EQ(Items(m), c.after) << c.what;
  }
}
