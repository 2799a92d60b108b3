// Grid nodes, samples, the owning grid and the two functions that keep
// values off contour levels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/grid.h"
#include "core/grid_node.h"
#include "core/random_point.h"

// Exactly on a multiple the value goes up; just off one it moves further out on its own side. With
// step 5, 10.0 becomes 10.05, and with step 1, 2.995 becomes 2.99.
TEST(KeepOffLevel, MovesValuesNearAMultipleToOnePercentOfAStepAway) {
  struct Case {
    double value, step, expected;
  };
  const Case cases[] = {
      {3.0, 1.0, 3.01},
      {2.995, 1.0, 2.99},
      {-0.001, 1.0, -0.01},
      {2.5, 1.0, 2.5},
      {10.0, 5.0, 10.05},
      {0.25, 0.25, 0.2525},
      // A step that is no positive number leaves the value alone.
      {3.0, 0.0, 3.0},
      {3.0, -1.0, 3.0},
      {3.0, std::numeric_limits<double>::quiet_NaN(), 3.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(KeepOffLevel(c.value, c.step), c.expected) << c.value << " step " << c.step;
}

TEST(GridNode, DefaultIsAllZeroAndSetNudgesOnlyTheFirstRowAndColumn) {
  const CGridNode fresh;
  EXPECT_EQ(fresh.row, 0);
  EXPECT_EQ(fresh.col, 0);
  EXPECT_EQ(fresh.flag, 0);
  EXPECT_EQ(fresh.x, 0.0);
  EXPECT_EQ(fresh.y, 0.0);
  EXPECT_EQ(fresh.z, 0.0);

  CGridNode node;
  // The last argument is the level step. Row 0 or column 0 alone is enough for the nudge, so 4.0
  // turns into 4.01 in the first two calls; at (3, 5) it stays exactly 4.0.
  node.Set(0, 5, 1.5, 2.5, 4.0, 1, 1.0);
  EXPECT_DOUBLE_EQ(node.z, 4.01);
  EXPECT_EQ(node.x, 1.5);
  EXPECT_EQ(node.y, 2.5);
  EXPECT_EQ(node.flag, 1);
  node.Set(3, 0, 0, 0, 4.0, 1, 1.0);
  EXPECT_DOUBLE_EQ(node.z, 4.01);
  node.Set(3, 5, 0, 0, 4.0, 0, 1.0);
  EXPECT_EQ(node.z, 4.0);
  EXPECT_EQ(node.row, 3);
  EXPECT_EQ(node.col, 5);
}

TEST(MoveOffLevels, MovesOnceAwayFromTheFirstNearLevel) {
  const std::vector<float> levels = {0.0f, 10.0f};
  struct Case {
    double value, expected;
  };
  // The shift is a fixed 0.0001, whatever the spacing of the levels. Around 10 the near range
  // differs by side: 9.9995 moves, while 10.0002, which is closer, stays.
  const Case cases[] = {{9.9995, 9.9994}, {10.00005, 10.00015}, {10.0002, 10.0002},
                        {5.0, 5.0},       {-0.00005, -0.00015}, {0.0005, 0.0006}};
  for (const Case& c : cases) {
    // MoveOffLevels changes its argument in place, so a copy keeps c.value for the message.
    double v = c.value;
    MoveOffLevels(v, levels);
    EXPECT_NEAR(v, c.expected, 1e-12) << c.value;
  }
  const std::vector<float> one = {3.0f};
  double v = 3.0;
  // On this single level the value goes down, where KeepOffLevel goes up from a multiple.
  MoveOffLevels(v, one);
  EXPECT_NEAR(v, 2.9999, 1e-12);
  double untouched = 3.0;
  MoveOffLevels(untouched, {});
  EXPECT_EQ(untouched, 3.0);
}

TEST(RandomPoint, AddedSampleDefaultsAndCopiesKeepBothLists) {
  CRandomPoint sample(1.0, 2.0, 3.0, 7);
  EXPECT_EQ(sample.valid, 1);
  EXPECT_EQ(sample.group, -1);
  EXPECT_EQ(sample.index, 7);
  CRandomPoint other(4, 5, 6, 8);
  sample.neighbours.push_back(&other);
  // The copy holds the same pointer, not a second sample, so both lists depend on other staying
  // alive.
  const CRandomPoint copy = sample;
  ASSERT_EQ(copy.neighbours.size(), 1u);
  EXPECT_EQ(copy.neighbours[0], &other);
  EXPECT_EQ(copy.z, 3.0);
}

TEST(Grid, KnowsItsSizeAndRefusesImpossibleOnes) {
  PointGrid grid = AllocPointGrid(2, 3);
  EXPECT_EQ(grid.Rows(), 2);
  EXPECT_EQ(grid.Cols(), 3);
  EXPECT_TRUE(grid.Contains(1, 2));
  EXPECT_FALSE(grid.Contains(2, 0));
  EXPECT_FALSE(grid.Contains(0, -1));
  // Cells lie row after row: with 3 columns, (1, 2) is cell 1 · 3 + 2 = 5, so all three ways in
  // reach the same node.
  grid(1, 2).z = 5;
  EXPECT_EQ(grid.Row(1)[2].z, 5);
  EXPECT_EQ(grid.Cells()[5].z, 5);
  EXPECT_THROW(PointGrid(-1, 3), std::length_error);
  EXPECT_THROW(Grid<double>(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()),
               std::exception);
}
