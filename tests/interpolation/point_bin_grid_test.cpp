// The point bin grid, its spiral inverse-distance search and the nearest
// sample node, on small grids checked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "interpolation/point_bin_grid.h"
#include "sample_grid_fixture.h"

namespace {

void Add(SampleList& samples, double x, double y, double z) {
  samples.push_back(std::make_unique<CRandomPoint>(x, y, z, static_cast<int>(samples.size())));
}

std::vector<double> NodeXs(const CPointBinGrid& g) {
  std::vector<double> xs;
  for (int c = 0; c < g.colCount; ++c) xs.push_back(g.nodeRows(0, c).x);
  return xs;
}

std::vector<double> NodeYs(const CPointBinGrid& g) {
  std::vector<double> ys;
  for (int r = 0; r < g.rowCount; ++r) ys.push_back(g.nodeRows(r, 0).y);
  return ys;
}

// The spiral search as it is stated: every node of each ring visited in
// turn, the count tested at the three check points.
float StatedSpiral(const SampleGrid& g, int row, int col, int nearPointCount) {
  const CGridNode& centre = g.nodes(row, col);
  float weightSum = 0, valueSum = 0;
  int count = 0;
  const auto visit = [&](int i, int j) {
    if (!g.cells.Contains(i, j) || g.cells(i, j).kind != NodeCell::kSample) return;
    const double dx = g.nodes(i, j).x - centre.x, dy = g.nodes(i, j).y - centre.y;
    const float d2 = static_cast<float>(dx * dx + dy * dy);
    const float w = 1.0f / (d2 * d2);
    weightSum += w;
    valueSum += w * static_cast<float>(g.nodes(i, j).z);
    ++count;
  };
  for (int k = 1; k <= std::max(g.nodes.Rows(), g.nodes.Cols()); ++k) {
    visit(row - k, col);
    visit(row, col - k);
    visit(row + k, col);
    visit(row, col + k);
    if (count >= nearPointCount) break;
    for (int m = 1; m <= k - 1; ++m) {
      for (const int offset : {-m, m})
        for (const int t : {-k, k}) {
          visit(row + t, col + offset);
          visit(row + offset, col + t);
        }
      if (count >= nearPointCount) break;
    }
    visit(row - k, col - k);
    visit(row - k, col + k);
    visit(row + k, col - k);
    visit(row + k, col + k);
    if (count >= nearPointCount) break;
  }
  return count == 0 ? std::numeric_limits<float>::quiet_NaN() : valueSum / weightSum;
}

}  // namespace

TEST(PointBinGrid, SizesItsBinsByTheLongerSide) {
  SampleList samples;
  Add(samples, 0, 0, 1);
  Add(samples, 100, 50, 2);
  CPointBinGrid bins(samples, 0, 0, 100, 50, 1, 10, CPointBinGrid::kAll);
  EXPECT_EQ(bins.cellSize, 10);
  EXPECT_EQ(bins.binCols, 11);
  EXPECT_EQ(bins.binRows, 6);
  EXPECT_EQ(bins.rowCount, 6);
  EXPECT_EQ(bins.colCount, 11);
}

TEST(PointBinGrid, KeepsTheFirstSampleOfABinAndRenumbersTheRest) {
  SampleList samples;
  Add(samples, 0, 0, 1);
  Add(samples, 51, 0, 2);
  Add(samples, 52, 0, 3);  // the bin of the one before
  Add(samples, 100, 50, 4);
  CPointBinGrid bins(samples, 0, 0, 100, 50, 1, 10, CPointBinGrid::kAll);
  ASSERT_EQ(samples.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(samples[static_cast<size_t>(i)]->index, i);
  EXPECT_EQ(samples[1]->z, 2);
  EXPECT_EQ(samples[2]->z, 4);
  for (const auto& s : samples) {
    const NodeCell& cell = bins.nodeCells(s->binRow, s->binCol);
    EXPECT_EQ(cell.kind, NodeCell::kSample);
    EXPECT_EQ(cell.sample, s.get());
  }
}

TEST(PointBinGrid, ChoosesOccupiedLinesAndEverySecondOfAnEmptyRun) {
  SampleList samples;
  Add(samples, 0, 0, 10);
  Add(samples, 100, 40, 7.5);
  // Bin rows 0 and 4 are occupied, 1-3 empty; columns 0 and 10, 1-9 empty.
  CPointBinGrid compact(samples, 0, 0, 100, 40, 1, 10, CPointBinGrid::kCompact);
  EXPECT_EQ(NodeYs(compact), (std::vector<double>{0, 20, 40}));
  EXPECT_EQ(NodeXs(compact), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  // Values: samples on their nodes, the rest 0; row 0 and column 0 are
  // moved off the multiples of the step.
  EXPECT_DOUBLE_EQ(compact.nodeRows(0, 0).z, 10.01);
  EXPECT_DOUBLE_EQ(compact.nodeRows(2, 5).z, 7.5);
  EXPECT_DOUBLE_EQ(compact.nodeRows(0, 3).z, 0.01);
  EXPECT_EQ(compact.nodeRows(1, 3).z, 0);
  EXPECT_EQ(compact.nodeCells(1, 3).kind, NodeCell::kEmpty);
  EXPECT_EQ(compact.nodeRows(1, 3).flag, 1);

  CPointBinGrid all(samples, 0, 0, 100, 40, 1, 10, CPointBinGrid::kAll);
  EXPECT_EQ(all.rowCount, 5);
  EXPECT_EQ(all.colCount, 11);

  // One empty row between two occupied ones is not chosen.
  SampleList pair;
  Add(pair, 0, 0, 1);
  Add(pair, 100, 20, 2);
  CPointBinGrid single(pair, 0, 0, 100, 20, 1, 10, CPointBinGrid::kCompact);
  EXPECT_EQ(NodeYs(single), (std::vector<double>{0, 20}));
}

TEST(PointBinGrid, BinsASampleThatRoundsPastTheLastBin) {
  // The extents are 4-byte reals: 44.999996 gives 5 bin rows, while the
  // sample at 45 rounds to a sixth. It goes into the last row.
  SampleList samples;
  Add(samples, 0, 0, 1);
  Add(samples, 100, 45.0, 2);
  CPointBinGrid bins(samples, 0, 0, 100, 44.999996f, 1, 10, CPointBinGrid::kCompact);
  EXPECT_EQ(bins.binRows, 5);
  ASSERT_EQ(samples.size(), 2u);
  const CRandomPoint& top = *samples[1];
  ASSERT_TRUE(bins.nodeCells.Contains(top.binRow, top.binCol));
  EXPECT_EQ(bins.nodeCells(top.binRow, top.binCol).sample, &top);
  EXPECT_EQ(bins.nodeRows(top.binRow, top.binCol).y, 40);
}

TEST(SpiralIDW, StopsAfterTheAxisNodesThatReachTheCount) {
  SpiralScratch scratch;
  SampleGrid g(5, 5);
  g.PutSample(1, 2, 1);
  g.PutSample(2, 1, 2);
  g.PutSample(3, 2, 3);
  g.PutSample(2, 3, 6);
  g.PutSample(1, 1, 100);  // a corner of ring 1, not reached
  EXPECT_EQ(SpiralIDWAtNode(g.nodes, SampleNodeIndex(g.cells), 2, 2, 4, scratch), 3.0f);
}

TEST(SpiralIDW, SkipsTheRestOfARingsMiddleButStillWeighsItsCorners) {
  SpiralScratch scratch;
  SampleGrid g(7, 7);
  g.PutSample(2, 3, 1);
  g.PutSample(3, 2, 2);
  g.PutSample(4, 3, 3);
  g.PutSample(3, 4, 4);
  g.PutSample(0, 2, 10);                        // ring 3, middle offset 1: the fifth
  g.PutSample(0, 1, 1000);                      // ring 3, middle offset 2: skipped
  g.PutSample(0, 0, 20);                        // ring 3's corner: weighed
  const double w5 = 1.0 / 100, w6 = 1.0 / 324;  // 1 / d⁴ at d² = 10 and 18
  const double expected = (1 + 2 + 3 + 4 + 10 * w5 + 20 * w6) / (4 + w5 + w6);
  EXPECT_NEAR(SpiralIDWAtNode(g.nodes, SampleNodeIndex(g.cells), 3, 3, 5, scratch), expected, 1e-5);
}

TEST(SpiralIDW, WithoutSampleNodesThereIsNoEstimate) {
  SpiralScratch scratch;
  SampleGrid g(3, 3);
  EXPECT_TRUE(std::isnan(SpiralIDWAtNode(g.nodes, SampleNodeIndex(g.cells), 1, 1, 4, scratch)));
  EXPECT_EQ(NearestSampleNodeValue(g.nodes, SampleNodeIndex(g.cells), 1, 1), 0.0);
}

TEST(SpiralIDW, WeighsAFarRowInOrderOfDistance) {
  // On one row the spiral meets the samples to the right of node 0 by
  // distance. Cases: rings past 23,169, whose places in the walk no longer
  // fit in 32 bits (wrapping would weigh the far two first); and a long
  // list on rings far more than it has nodes.
  struct Case {
    int cols;
    std::vector<int> sampleCols;
  };
  std::vector<int> crowded;
  for (int c = 1930; c < 2000; ++c) crowded.push_back(c);
  for (const Case& t : {Case{24003, {23000, 24000, 24001}}, Case{2000, crowded}}) {
    SpiralScratch scratch;
    SampleGrid g(1, t.cols);
    for (size_t i = 0; i < t.sampleCols.size(); ++i)
      g.PutSample(0, t.sampleCols[i], i % 2 ? 1e7 / static_cast<double>(i + 1) : -static_cast<double>(i));
    float weightSum = 0, valueSum = 0;
    for (const int col : t.sampleCols) {
      const float d2 = static_cast<float>(static_cast<double>(col) * col);
      const float w = 1.0f / (d2 * d2);
      weightSum += w;
      valueSum += w * static_cast<float>(g.nodes(0, col).z);
    }
    const int count = static_cast<int>(t.sampleCols.size());
    EXPECT_TRUE(SameEstimate(SpiralIDWAtNode(g.nodes, SampleNodeIndex(g.cells), 0, 0, count, scratch),
                             valueSum / weightSum))
        << t.cols;
  }
}

TEST(NearestSampleNode, IsNearestInWorldDistanceOnAnUnevenGrid) {
  // From node (1, 0) at y = 100 the sample of ring 1 lies 100 away, the
  // one of ring 2 only 2.
  SampleGrid g({0, 1, 2, 3}, {0, 100, 200});
  g.PutSample(0, 0, 5);
  g.PutSample(1, 2, 7);
  EXPECT_EQ(NearestSampleNodeValue(g.nodes, SampleNodeIndex(g.cells), 1, 0), 7.0);
  EXPECT_EQ(NearestSampleNodeValue(g.nodes, SampleNodeIndex(g.cells), 0, 1), 5.0);
}

TEST(SpiralIDW, WeighsExactlyWhatTheStatedSpiralWeighs) {
  // The search visits only the sample nodes of each ring; on uneven grids
  // of every density its sums must come out bit for bit as the stated one's.
  // One scratch serves every grid, as one thread's serves its nodes.
  SpiralScratch scratch;
  std::mt19937 random(11);
  for (int trial = 0; trial < 60; ++trial) {
    SampleGrid g = RandomSampleGrid(random, 25, 60);
    const SampleNodeIndex index(g.cells);
    for (int r = 0; r < g.nodes.Rows(); ++r)
      for (int c = 0; c < g.nodes.Cols(); ++c) {
        if (g.cells(r, c).kind == NodeCell::kSample) continue;
        const int nearCount = static_cast<int>(random() % 48);  // long lists too
        ASSERT_TRUE(SameEstimate(SpiralIDWAtNode(g.nodes, index, r, c, nearCount, scratch),
                                 StatedSpiral(g, r, c, nearCount)))
            << trial << ": " << r << ", " << c << " near " << nearCount;
      }
  }
}
