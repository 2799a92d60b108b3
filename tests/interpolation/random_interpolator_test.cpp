// The scattered-point interpolator's model and driver: extents, grid size,
// duplicate removal and the method table.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "interpolation/random_interpolator.h"

namespace {

// Fills an interpolator with a few samples and checks what it derives from them: the extents, the
// grid size, the samples that remain and the node grid. The helper numbers each sample by its
// place in the list. The steps build on each other: samples come first, then the line count, then
// ComputeGridSize, and InitGridNodes lays out the nodes from that size.
void Add(CRandomInterpolator& s, double x, double y, double z) {
  s.AddSample(CRandomPoint(x, y, z, static_cast<int>(s.samples.size())));
}

}  // namespace

TEST(RandomInterpolator, ExtentsOnlyWiden) {
  CRandomInterpolator s(1, nullptr);
  EXPECT_FALSE(s.HasArea());
  Add(s, 3e9, 5e9, -4e9);  // beyond any 32-bit start value
  EXPECT_EQ(s.xMin, 3e9);
  EXPECT_EQ(s.xMax, 3e9);
  EXPECT_EQ(s.zMin, -4e9);
  EXPECT_FALSE(s.HasArea()) << "one position";
  // Both samples have the same y; a range along one axis is enough.
  Add(s, 4e9, 5e9, 1);
  EXPECT_TRUE(s.HasArea());

  s.ExtendExtents(3.5e9f, 3.6e9f, 5e9f, 5e9f);  // inside
  EXPECT_EQ(s.xMin, 3e9);
  EXPECT_EQ(s.xMax, 4e9);
  // NaN bounds must leave the extents as they were.
  s.ExtendExtents(NAN, NAN, NAN, NAN);
  EXPECT_EQ(s.xMin, 3e9);
  EXPECT_EQ(s.yMax, 5e9);
  s.ExtendExtents(0, 8e9f, 0, 8e9f);
  EXPECT_EQ(s.xMin, 0);
  EXPECT_EQ(s.yMax, static_cast<double>(8e9f));
}

TEST(RandomInterpolator, SizesTheRegularGridByTheLongerSide) {
  // The longer side gets the full line count, and its step serves both axes: 100 x 50 with 11
  // lines gives 100 / 10 = 10, so 50 / 10 + 1 = 6 rows. A side without range keeps one line.
  struct Case {
    double xRange, yRange;
    int lines, rows, cols;
    double cellSize;
  } cases[] = {
      {0, 50, 100, 100, 1, 50.0 / 99},  // a vertical line
      {10, 10, 5, 5, 5, 2.5},           // equal ranges
      {100, 50, 11, 6, 11, 10},
      {50, 100, 11, 11, 6, 10},
  };
  for (const Case& c : cases) {
    CRandomInterpolator s(1, nullptr);
    Add(s, 0, 0, 0);
    Add(s, c.xRange, c.yRange, 0);
    s.insertLineCount = c.lines;
    s.ComputeGridSize();
    EXPECT_EQ(s.rowCount, c.rows) << c.xRange << " x " << c.yRange;
    EXPECT_EQ(s.colCount, c.cols) << c.xRange << " x " << c.yRange;
    EXPECT_DOUBLE_EQ(s.cellSize, c.cellSize);
  }
}

TEST(RandomInterpolator, DuplicatesOnANodeLeaveTheLastAdded) {
  CRandomInterpolator s(1, nullptr);
  // Eleven lines over 100 give a step of 10, so (50.2, 20) and (49.9, 20.3) both round to row 2,
  // column 5.
  s.SetGridParameters(11, 8, -1);
  Add(s, 0, 0, 1);
  Add(s, 50.2, 20, 2);
  Add(s, 49.9, 20.3, 3);  // the node of the one before
  Add(s, 100, 50, 4);
  EXPECT_EQ(s.RemoveDuplicateSamples(), 6);
  ASSERT_EQ(s.samples.size(), 3u);
  EXPECT_EQ(s.samples[1]->z, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.samples[static_cast<size_t>(i)]->index, i);
  EXPECT_EQ(s.nearPointCount, 3) << "lowered to the samples that remain";
  EXPECT_EQ(s.xMax, 100) << "the extents stay";
}

TEST(RandomInterpolator, NoCornerSampleIsLostWhateverTheRatio) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> range(1.0, 200.0);
  for (int trial = 0; trial < 2000; ++trial) {
    CRandomInterpolator s(1, nullptr);
    s.SetGridParameters(2 + trial % 300, 8, -1);
    const double w = range(random), h = range(random);
    for (const double x : {0.0, w})
      for (const double y : {0.0, h}) Add(s, x, y, 0);
    s.RemoveDuplicateSamples();
    // If the shorter side shrinks to a single line, the two corners across it share a node and one
    // of each pair goes, which leaves 2 of the 4.
    ASSERT_EQ(s.samples.size(), s.rowCount > 1 && s.colCount > 1 ? 4u : 2u) << w << " x " << h;
  }
}

TEST(RandomInterpolator, InitGridNodesLaysARegularGrid) {
  CRandomInterpolator s(1, nullptr);
  Add(s, 10, 20, 0);
  Add(s, 30, 30, 0);
  // Three lines over the longer range of 20 give a step of 10, hence 2 rows for the range of 10.
  s.insertLineCount = 3;
  s.ComputeGridSize();
  s.InitGridNodes();
  ASSERT_EQ(s.nodeRows.Rows(), 2);
  ASSERT_EQ(s.nodeRows.Cols(), 3);
  EXPECT_EQ(s.nodeRows(1, 2).x, 30);
  EXPECT_EQ(s.nodeRows(1, 2).y, 30);
  EXPECT_EQ(s.nodeRows(1, 2).z, 0);
  EXPECT_DOUBLE_EQ(s.nodeRows(0, 1).z, 0.01) << "row 0 moved off the step";
  // Detaching hands the grid over and leaves the interpolator without nodes.
  EXPECT_EQ(s.DetachGrid().Rows(), 2);
  EXPECT_TRUE(s.nodeRows.Empty());
}

TEST(RandomInterpolator, KnowsEveryMethodCodeAndRunsAllButTheTriangulation) {
  // The loop runs one code past each end of the table, and 10 and 11 are gaps inside it. The
  // triangulation has a name but cannot be gridded.
  for (int code = -1; code <= 14; ++code) {
    const bool hasMethod = code >= 0 && code <= 13 && code != 10 && code != 11;
    EXPECT_EQ(CRandomInterpolator::MethodName(code) != nullptr, hasMethod) << code;
    EXPECT_EQ(CRandomInterpolator::CanGrid(code), hasMethod && code != CRandomInterpolator::kTIN) << code;
  }
  EXPECT_STREQ(CRandomInterpolator::MethodName(7), "Cressman");

  CRandomInterpolator s(1, nullptr);
  Add(s, 0, 0, 1);
  Add(s, 10, 10, 2);
  s.methodCode = CRandomInterpolator::kTIN;
  EXPECT_TRUE(s.GridSamples().Empty()) << "a method this build cannot run makes no grid";
  s.methodCode = CRandomInterpolator::kIIDW;
  EXPECT_FALSE(s.GridSamples().Empty());
}
