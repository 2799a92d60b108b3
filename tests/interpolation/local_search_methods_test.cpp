// IIDW and Cressman through the interpolator's local-search driver, on bin
// grids small enough to check by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "interpolation/circle_cell_table.h"
#include "interpolation/local_search_methods.h"
#include "interpolation/random_interpolator.h"
#include "platform/framework/control_module.h"

namespace {

class LocalSearch : public testing::Test {
 protected:
  void SetUp() override {
    if (CircleCellTable().Empty())
      ASSERT_TRUE(CircleCellTable().LoadFile(zfw::ThisModule().ModuleFolder() + "/../lib/calpre.zvx"));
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
      if (tie || toFirst < toSecond) EXPECT_NEAR(node.z, tie ? (node.z < 15 ? 10.01 : 20) : 10.01, 1e-5);
      if (!tie && toSecond < toFirst) EXPECT_NEAR(node.z, 20, 1e-5);
    }
    SetUp();
  }
}
