// Grid refinement by Lagrange interpolation in index space, and grid
// smoothing around the nodes that carry samples.
#include <gtest/gtest.h>

#include "contour/grid_refinement.h"
#include "contour/grid_smoothing.h"
#include "interpolation/random_interpolator.h"
#include "tests/contour/engine_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

// Tests refinement from its parts up to the whole engine, then the smoothing of a grid around its
// samples. An axis is first split into samples, each new value is interpolated and clamped to its
// cell, and RefineGrid replaces the nodes with the result, reading the coordinate arrays that
// BuildCoordinateArrays made beforehand. Smoothing has two steps in fixed order: MarkDataNodes
// marks the node nearest each sample, and SmoothGridPass then works from those marks. Coords picks
// out the positions so that whole axes can be compared at once.
std::vector<float> Coords(const std::vector<AxisSample>& samples) {
  std::vector<float> coords;
  for (const AxisSample& s : samples) coords.push_back(s.coord);
  return coords;
}

// z = x + 2y + 10.5 on a grid of nodes at x = c, y = r.
Values Plane(int rows, int cols) {
  // Interpolation reproduces a plane up to rounding, so the expected value is known at any refined
  // position. The half in 10.5 keeps the nodes off whole steps; node (1, 1) is 1 + 2 + 10.5 =
  // 13.5.
  Values z(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(cols)));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) z[static_cast<size_t>(r)][static_cast<size_t>(c)] = c + 2 * r + 10.5;
  return z;
}

}  // namespace

TEST(GridRefinement, AxisSamplesSplitIntervalsByTheirShareOfTheWidest) {
  struct Case {
    int n;
    std::vector<double> axis;
    std::vector<float> coords;
  };
  // A count of n splits the widest gap into n - 1 pieces and a narrower one in proportion, but
  // never into fewer than one. On the axis 0, 1, 3 a count of 5 gives the gap of 2 four pieces and
  // the gap of 1 two. Counts of 2 or less add nothing.
  const Case cases[] = {
      {3, {0, 1, 2}, {0, 0.5f, 1, 1.5f, 2}},
      {3, {0, 1, 3}, {0, 1, 2, 3}},
      {5, {0, 1, 3}, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3}},
      {1, {0, 1, 3}, {0, 1, 3}},
      {2, {0, 1, 3}, {0, 1, 3}},
      {-7, {0, 1, 3}, {0, 1, 3}},
      {4, {5}, {5}},
  };
  for (const Case& c : cases) {
    const std::vector<AxisSample> samples = AxisSamples(c.n, c.axis, MaxGap(c.axis));
    EXPECT_EQ(Coords(samples), c.coords) << "count " << c.n;
    // The predicted count must match the samples really made, also for counts below 1 and for an
    // axis of one position.
    EXPECT_EQ(AxisSampleCount(c.n, c.axis, MaxGap(c.axis)), static_cast<int64_t>(c.coords.size()));
  }
  const std::vector<double> axis = {0, 1, 2};
  const std::vector<AxisSample> thirds = AxisSamples(4, axis, MaxGap(axis));
  ASSERT_EQ(thirds.size(), 7u);
  // Each gap has three pieces. The field frac holds the whole position in index space, not the
  // remainder within the gap, so sample 4 has 1.3333334.
  EXPECT_EQ(thirds[1].frac, 0.33333334f);
  EXPECT_EQ(thirds[1].index, 0);
  EXPECT_EQ(thirds[4].frac, 1.3333334f);
  EXPECT_EQ(thirds[6].index, 2);
  // An axis with one position has no gap, and the search returns its negative starting value.
  EXPECT_EQ(MaxGap(std::vector<double>{4}), -1000000.0);
}

TEST(GridRefinement, ClampingKeepsANewValueWithinItsCell) {
  const std::vector<double> zs = {1, 3, 2, 10};  // nodes (0,0)=1, (1,0)=3, (0,1)=2, (1,1)=10
  const IndexSpaceGrid grid{zs, 2, 2};
  const AxisSample s{0, 0.5f, 0.5f};
  // The corners of the cell span 1 to 10, so an overshoot of 10.7 is cut to 10 and an undershoot
  // of 0.5 is raised to 1.
  EXPECT_EQ(ClampToCell(grid, s, s, 10.7f), 10.0f);
  EXPECT_EQ(ClampToCell(grid, s, s, 0.5f), 1.0f);
  EXPECT_EQ(ClampToCell(grid, s, s, 4.25f), 4.25f);
}

TEST(GridRefinement, CountOneKeepsTheNodesAsFourByteValues) {
  auto engine = EngineWith({{0, 2, 0}, {1, 0.1, 5}, {0, 7, 0}}, 1.0);
  engine->BuildCoordinateArrays();
  ASSERT_TRUE(engine->RefineGrid(1, false));
  ASSERT_EQ(engine->rows, 3);
  ASSERT_EQ(engine->cols, 3);
  EXPECT_EQ(engine->nodes(1, 1).z, static_cast<double>(0.1f));
  EXPECT_EQ(engine->nodes(0, 1).z, 2.01) << "the first row is moved off the step again";
  // The 7 is also a multiple of the step but lies in the last row, so it is not moved.
  EXPECT_EQ(engine->nodes(2, 1).z, 7.0);
  EXPECT_EQ(engine->nodes(2, 1).x, 1.0);
  EXPECT_EQ(engine->nodes(2, 1).y, 2.0);
  EXPECT_EQ(engine->nodes(2, 1).flag, 1);
}

TEST(GridRefinement, RefiningTwiceRefinesTheRefinedGrid) {
  // The step of 100 keeps the plane's values away from its multiples, so no node is nudged and the
  // plane stays exact enough to compare.
  auto engine = EngineWith(Plane(3, 3), 100.0);
  for (int pass = 0; pass < 2; ++pass) {
    // Refinement reads these arrays, so they must be rebuilt before each pass. The sides then grow
    // from 3 to 2 * 2 + 1 = 5 and from 5 to 2 * 4 + 1 = 9.
    engine->BuildCoordinateArrays();
    ASSERT_TRUE(engine->RefineGrid(3, false));
  }
  ASSERT_EQ(engine->rows, 9);
  ASSERT_EQ(engine->cols, 9);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) {
      const CGridNode& node = engine->nodes(r, c);
      ASSERT_DOUBLE_EQ(node.x, 0.25 * c);
      ASSERT_DOUBLE_EQ(node.y, 0.25 * r);
      ASSERT_NEAR(node.z, node.x + 2 * node.y + 10.5, 1e-5) << r << "," << c;
    }
  // The coordinate arrays of the second pass described the 5 × 5 grid.
  EXPECT_EQ(engine->DataRows(), 5);
  EXPECT_NEAR(engine->ValueAt(0.75, 1.25), 0.75 + 2.5 + 10.5, 1e-5);
}

TEST(GridRefinement, ATooLargeRefinementIsRefused) {
  MessageRecorder boxes;
  auto engine = EngineWith(Plane(3, 3), 1.0);
  engine->BuildCoordinateArrays();
  // Each axis would need 2 * 1999999999 + 1 = 3999999999 samples, more than a 32-bit int holds.
  // The refusal must come before the nodes are touched.
  EXPECT_FALSE(engine->RefineGrid(2000000000, false));
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(engine->rows, 3);
  EXPECT_EQ(engine->nodes(1, 1).z, 13.5);
}

TEST(GridSmoothing, SamplesAreMarkedAtTheirNearestNode) {
  CGridContour engine(-1, -1, 1.0, nullptr);
  PointGrid grid(3, 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) grid(r, c).Set(r, c, c, r, 0, 1, 1.0);
  engine.InstallNodeGrid(std::move(grid));
  // One sample halfway between two columns, one beyond the last column, and one outside on both
  // axes, which is pulled back to the nearest corner.
  for (auto [x, y] : {std::pair{0.5, 0.2}, {7.0, 1.6}, {-3.0, 9.0}})
    engine.interpolator->samples.push_back(std::make_unique<CRandomPoint>(x, y, 1.0, 0));
  ByteGrid marks(3, 4);
  engine.MarkDataNodes(marks);
  const auto& samples = engine.interpolator->samples;
  EXPECT_EQ(samples[0]->binCol, 1) << "a tie goes to the later column";
  EXPECT_EQ(samples[0]->binRow, 0);
  EXPECT_EQ(samples[1]->binCol, 3) << "beyond the last column";
  EXPECT_EQ(samples[1]->binRow, 2);
  EXPECT_EQ(samples[2]->binCol, 0);
  EXPECT_EQ(samples[2]->binRow, 2);
  // Marks are 0 or 1, so their sum counts the marked nodes; the three samples fall on three
  // different ones.
  int marked = 0;
  for (unsigned char m : marks.Cells()) marked += m;
  EXPECT_EQ(marked, 3);
  EXPECT_EQ(marks(0, 1), 1);
}

TEST(GridSmoothing, APassDrawsTheNeighboursTowardsTheSample) {
  CGridContour engine(-1, -1, 100.0, nullptr);
  PointGrid grid(5, 5);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) grid(r, c).x = c, grid(r, c).y = r;
  grid(2, 2).z = 16;
  engine.InstallNodeGrid(std::move(grid));
  engine.interpolator->samples.push_back(std::make_unique<CRandomPoint>(2.0, 2.0, 16.0, 0));
  ByteGrid marks(5, 5);
  // The marks must be set before the pass, which works around the nodes they name.
  engine.MarkDataNodes(marks);
  engine.SmoothGridPass(marks);
  // The marked node keeps its 16, its side neighbours rise to 7 and the diagonal ones to 5. The
  // values are the same on every side, so the result may not lean in the direction in which the
  // nodes are visited.
  const double expected[5][5] = {
      {0, 0, 0, 0, 0}, {0, 5, 7, 5, 0}, {0, 7, 16, 7, 0}, {0, 5, 7, 5, 0}, {0, 0, 0, 0, 0}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(engine.nodes(r, c).z, expected[r][c]) << r << "," << c;

  // An engine made for a regular grid has no samples: nothing changes.
  auto regular = EngineWith(Plane(4, 4), 100.0);
  ByteGrid none(4, 4);
  regular->MarkDataNodes(none);
  regular->SmoothGridPass(none);
  EXPECT_EQ(regular->nodes(1, 1).z, 13.5);
}
