// The bin grid of the plaque calculation: its size from the extents, and
// where points land, down to a single row and the far edges.
#include <gtest/gtest.h>

#include <random>

#include "plus/plaque_grid.h"

TEST(PlaqueGrid, SizeFollowsTheLongerExtent) {
  struct Case {
    float x, y;
    int rows, cols;
  } cases[] = {
      {200, 50, 25, 100},                    // the shorter side gets its rounded share
      {50, 200, 100, 25}, {7, 7, 100, 100},  // equal extents: rows take the 100
      {1000, 6, 1, 100},                     // 0.6 %: a single row
      {1000, 4, 0, 100},                     // 0.4 %: no row, nothing to contour
      {1000, 5, 1, 100},                     // 0.5 % rounds half away from zero
      {3, 1000, 100, 0},
  };
  for (const Case& c : cases) {
    const PlaqueGridSize size = ComputePlaqueGridSize(c.x, c.y);
    EXPECT_EQ(size.rows, c.rows) << c.x << " x " << c.y;
    EXPECT_EQ(size.cols, c.cols) << c.x << " x " << c.y;
  }
}

TEST(PlaqueGrid, PointsLandInTheirCellsInOrderAndWidenItsBounds) {
  // 0..99 along x in 100 cells of width 1: x = 2.5 is column 2; the cell
  // keeps its points in binning order and their bounds.
  const std::vector<PlaquePoint> points = {{2.5f, 0, 1}, {99, 99, 2}, {2.9f, 0.5f, 3}, {0, 0, 4}};
  PlaqueGrid grid(100, 100);
  grid.Bin(points, 0, 0, 99, 99);
  const PlaqueCell& cell = grid.At(0, 2);
  EXPECT_EQ(cell.points, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(cell.minX, 2.5f);
  EXPECT_EQ(cell.maxX, 2.9f);
  EXPECT_EQ(cell.minY, 0.0f);
  EXPECT_EQ(cell.maxY, 0.5f);
  EXPECT_EQ(grid.At(99, 99).points, (std::vector<uint32_t>{1}));
  EXPECT_EQ(grid.At(0, 0).points, (std::vector<uint32_t>{3}));
  EXPECT_FALSE(grid.At(0, 1).Occupied());
}

TEST(PlaqueGrid, ASingleRowTakesEveryPoint) {
  // y spans 0.6 % of x: one row, whose height would be y / 0.
  const std::vector<PlaquePoint> points = {{0, 0, 0}, {500, 3, 0}, {1000, 6, 0}};
  PlaqueGrid grid(1, 100);
  grid.Bin(points, 0, 0, 1000, 6);
  EXPECT_EQ(grid.At(0, 0).points.size(), 1u);
  EXPECT_EQ(grid.At(0, 49).points.size() + grid.At(0, 50).points.size(), 1u);
  EXPECT_EQ(grid.At(0, 99).points.size(), 1u);
}

TEST(PlaqueGrid, TheExtremePointsStayInsideTheGridWhateverTheRounding) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> origin(-1e6f, 1e6f), span(1e-3f, 1e6f);
  for (int trial = 0; trial < 2000; ++trial) {
    const float minX = origin(random), minY = origin(random);
    const float maxX = minX + span(random), maxY = minY + span(random);
    const float xr = maxX - minX, yr = maxY - minY;
    if (!(xr > 0 && yr > 0)) continue;
    const PlaqueGridSize size = ComputePlaqueGridSize(xr, yr);
    if (size.rows == 0 || size.cols == 0) continue;
    PlaqueGrid grid(size.rows, size.cols);
    grid.Bin({{minX, minY, 0}, {maxX, maxY, 0}}, minX, minY, xr, yr);
    ASSERT_EQ(grid.At(0, 0).points.size(), 1u) << minX << " " << maxX << " " << minY << " " << maxY;
    // The far corner lands on the last row and column, or one before them
    // where the cell size rounded up.
    int found = 0;
    for (int r = std::max(0, size.rows - 2); r < size.rows; ++r)
      for (int c = std::max(0, size.cols - 2); c < size.cols; ++c)
        if (r > 0 || c > 0 || size.rows == 1 || size.cols == 1)
          found += static_cast<int>(grid.At(r, c).points.size());
    EXPECT_GE(found, 1) << minX << " " << maxX << " " << minY << " " << maxY;
  }
}
