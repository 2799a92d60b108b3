// IIDW and Cressman through the interpolator's local-search driver, on bin
// grids small enough to check by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "interpolation/circle_cell_table.h"
#include "interpolation/local_search_methods.h"
#include "interpolation/random_interpolator.h"
#include "platform/framework/control_module.h"
#include "sample_grid_fixture.h"

namespace {

class LocalSearch : public testing::Test {
 protected:
  void SetUp() override {
    if (CircleCellTable().Empty()) {
      ASSERT_TRUE(CircleCellTable().LoadFile(zfw::ThisModule().ModuleFolder() + "/../lib/calpre.zvx"));
    }
  }
  void TearDown() override { CircleCellTable().Clear(); }

  // Bins of one unit over 0..4: the samples fill bin rows and columns 0, 2
  // and 4, which become a 3 × 3 node grid two units apart.
  void Corners(int method, int nearCount) {
    s_.methodCode = method;
    s_.SetGridParameters(4, nearCount, -1);
    Add(0, 0, 10);
    Add(4, 0, 20);
    Add(0, 4, 30);
    Add(4, 4, 40);
    Add(2, 2, 25);
    ASSERT_TRUE(s_.GridByLocalSearch(nearCount));
    ASSERT_EQ(s_.rowCount, 3);
    ASSERT_EQ(s_.colCount, 3);
  }
  void Add(double x, double y, double z) {
    s_.AddSample(CRandomPoint(x, y, z, static_cast<int>(s_.samples.size())));
  }
  double Z(int row, int col) const { return s_.nodeRows(row, col).z; }

  CRandomInterpolator s_{1, nullptr};
};

// The Cressman estimate as it is stated: the rings walked offset by offset
// until the count is met, then the corrections.
float StatedCorrection(const SampleGrid& g, int row, int col, int nearPointCount, float esp) {
  std::vector<std::pair<float, float>> found;  // weight, value
  const CCircleCellTable& table = CircleCellTable();
  for (int k = 0; k < table.RingCount() && static_cast<int>(found.size()) < nearPointCount; ++k)
    for (int m = 0; m < table.Ring(k).Count() && static_cast<int>(found.size()) < nearPointCount; ++m) {
      const CellOffset o = table.Ring(k).Offset(m);
      const int i = row + o.row, j = col + o.col;
      if (!g.cells.Contains(i, j) || g.cells(i, j).kind == NodeCell::kEmpty) continue;
      const float q = static_cast<float>(o.row * o.row + o.col * o.col);
      found.push_back({1.0f / (q * q + 1.0f), static_cast<float>(g.nodes(i, j).z)});
    }
  if (found.empty()) return std::numeric_limits<float>::quiet_NaN();
  float estimate = 0;
  for (int pass = 0; pass < 1000; ++pass) {
    float weights = 0, corrections = 0;
    for (const auto& [w, v] : found) {
      weights += w;
      corrections += w * (v - estimate);
    }
    const float next = estimate + corrections / weights;
    const bool done = esp > std::fabs(next - estimate);
    estimate = next;
    if (done) break;
  }
  return estimate;
}

// A table of rings of exact distances up to reach, each ring's offsets in
// ascending order as in the built file, or descending.
std::vector<unsigned char> ExactRings(int reach, bool descending) {
  std::vector<std::vector<std::pair<int, int>>> rings(static_cast<size_t>(2 * reach * reach + 1));
  for (int r = -reach; r <= reach; ++r)
    for (int c = -reach; c <= reach; ++c)
      if (r * r + c * c <= reach * reach) rings[static_cast<size_t>(r * r + c * c)].push_back({r, c});
  if (descending)
    for (auto& ring : rings) std::reverse(ring.begin(), ring.end());
  std::vector<unsigned char> image;
  const auto put16 = [&image](int v) {
    image.push_back(static_cast<unsigned char>(v & 0xFF));
    image.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  };
  for (size_t d2 = 0; d2 < rings.size(); ++d2) {
    if (rings[d2].empty()) continue;
    put16(static_cast<int>(rings[d2].size()));
    const float radius = std::sqrt(static_cast<float>(d2));
    unsigned char bytes[4];
    std::memcpy(bytes, &radius, 4);
    image.insert(image.end(), bytes, bytes + 4);
    for (const auto& [r, c] : rings[d2]) {
      put16(r);
      put16(c);
    }
  }
  return image;
}

}  // namespace

TEST_F(LocalSearch, IIDWWeighsTheSampleNodesAroundAnEmptyNode) {
  Corners(CRandomInterpolator::kIIDW, 2);
  // Sample nodes keep their values, moved off the step on row 0 and column 0.
  EXPECT_DOUBLE_EQ(Z(0, 0), 10.01);
  EXPECT_DOUBLE_EQ(Z(0, 2), 20.01);
  EXPECT_DOUBLE_EQ(Z(2, 2), 40);
  EXPECT_DOUBLE_EQ(Z(1, 1), 25);
  // Ring 1 of node (0, 1) holds three sample nodes at distance 2: the count
  // of 2 is passed after its axis nodes, each of weight 1/16.
  EXPECT_NEAR(Z(0, 1), (10.01 + 25 + 20.01) / 3, 1e-5);
  EXPECT_NEAR(Z(1, 0), (10.01 + 30.01 + 25) / 3, 1e-5);
}

TEST_F(LocalSearch, CressmanWeighsByCellOffsetsInRingOrder) {
  s_.Esp = 0;  // every one of the 1000 passes runs
  Corners(CRandomInterpolator::kCressman, 4);
  // From node (0, 1): three sample nodes at offset 1 (q = 1, weight 1/2),
  // then, at offset √5, (2, 0) comes before (2, 2) in the ring's order.
  const double expected = (0.5 * (10.01 + 20.01 + 25) + 30.01 / 26) / (1.5 + 1.0 / 26);
  EXPECT_NEAR(Z(0, 1), expected, 1e-4);
  EXPECT_DOUBLE_EQ(Z(1, 1), 25);
}

TEST_F(LocalSearch, CressmanConvergesOnTheWeightedMean) {
  s_.Esp = 0.001f;
  Corners(CRandomInterpolator::kCressman, 3);
  EXPECT_NEAR(Z(0, 1), (10.01 + 20.01 + 25) / 3, 1e-4);
}

TEST_F(LocalSearch, NodesWithoutAnEstimateTakeTheNearestSample) {
  // Samples at two far corners of a 6 × 6 compact grid, and searches that
  // find nothing: no sample wanted, or no ring table.
  struct Case {
    int method, nearCount;
    bool ringTable;
  } cases[] = {{CRandomInterpolator::kIIDW, 0, true},
               {CRandomInterpolator::kCressman, 0, true},
               {CRandomInterpolator::kCressman, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << ", near " << c.nearCount);
    CRandomInterpolator s(1, nullptr);
    s.methodCode = c.method;
    s.SetGridParameters(10, c.nearCount, -1);
    s.AddSample(CRandomPoint(0, 0, 10, 0));
    s.AddSample(CRandomPoint(10, 10, 20, 1));
    if (!c.ringTable) CircleCellTable().Clear();
    ASSERT_TRUE(s.GridByLocalSearch(c.nearCount));
    ASSERT_EQ(s.rowCount, 6);
    for (const CGridNode& node : s.nodeRows.Cells()) {
      const double toFirst = std::hypot(node.x, node.y), toSecond = std::hypot(node.x - 10, node.y - 10);
      const bool tie = toFirst == toSecond;
      const double expected = tie ? (node.z < 15 ? 10.01 : 20) : toFirst < toSecond ? 10.01 : 20;
      EXPECT_NEAR(node.z, expected, 1e-5) << node.x << ", " << node.y;
    }
    SetUp();
  }
}

TEST_F(LocalSearch, CressmanTakesWhatTheStatedRingWalkTakes) {
  // The search lists only sample nodes and ranks them by their places in
  // the walk; its estimates must come out bit for bit as the stated walk's,
  // whatever the order within the rings, and when the rings run out.
  std::mt19937 random(5);
  for (const int reach : {12, 45}) {
    SCOPED_TRACE(reach);
    ASSERT_TRUE(CircleCellTable().LoadImage(ExactRings(reach, reach == 12)));
    const RingWalkOrder walk(CircleCellTable());
    for (int trial = 0; trial < 25; ++trial) {
      SampleGrid g = RandomSampleGrid(random, 30, 40);
      const SampleNodeIndex index(g.cells);
      for (int r = 0; r < g.nodes.Rows(); ++r)
        for (int c = 0; c < g.nodes.Cols(); ++c) {
          if (g.cells(r, c).kind == NodeCell::kSample) continue;
          const int nearCount = static_cast<int>(random() % 20);
          const float esp = random() % 8 ? 0.001f : 0.0f;  // 0: every pass runs
          ASSERT_TRUE(SameEstimate(CorrectionAtNode(g.nodes, index, walk, r, c, nearCount, esp),
                                   StatedCorrection(g, r, c, nearCount, esp)))
              << trial << ": " << r << ", " << c << " near " << nearCount;
        }
    }
  }
}

// Every node of a grid of many rows, estimated on one thread and on
// several: the same values, bit for bit.
TEST_F(LocalSearch, TheThreadCountChangesNoNode) {
  for (int method : {CRandomInterpolator::kIIDW, CRandomInterpolator::kCressman}) {
    auto grid = [&](const char* threads) {
      CRandomInterpolator s{1, nullptr};
      s.methodCode = method;
      s.SetGridParameters(120, 6, -1);
      for (int i = 0; i < 600; ++i)
        s.AddSample(CRandomPoint((i * 7919) % 1000 / 10.0, (i * 104729) % 997 / 10.0, (i * 31) % 50, i));
      setenv("ZARVO_THREADS", threads, 1);
      EXPECT_TRUE(s.GridByLocalSearch(6));
      unsetenv("ZARVO_THREADS");
      std::vector<double> z;
      for (const CGridNode& node : s.nodeRows.Cells()) z.push_back(node.z);
      return z;
    };
    const std::vector<double> serial = grid("1"), threaded = grid("4");
    ASSERT_GT(serial.size(), 10000u) << method;
    ASSERT_EQ(serial.size(), threaded.size()) << method;
    EXPECT_EQ(std::memcmp(serial.data(), threaded.data(), serial.size() * sizeof(double)), 0) << method;
  }
}
