// The compensation's inverse-distance fill of the nodes without a value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "components/compensation/idw_fill.h"

namespace {

using compensation::kNoValue;
using compensation::NodeGrid;

// The fill as plainly stated: every square ring around a blank node, out to
// the grid's size until `wanted` valued nodes are found and then to √2 times
// that ring, and the nearest of them by distance.
void PlainFill(NodeGrid& g, int wanted) {
  struct Candidate {
    double distance2;
    float value;
  };
  // Neighbours are read from this copy, so a node filled earlier in the walk never serves as a
  // source for a later one.
  const std::vector<float> source = g.values;
  std::vector<Candidate> found;
  for (int32_t row = 0; row < g.rows; ++row)
    for (int32_t col = 0; col < g.cols; ++col) {
      if (source[static_cast<size_t>(row) * g.cols + col] != kNoValue) continue;
      found.clear();
      const int32_t maxRing = std::max(g.rows, g.cols);
      int32_t stopAt = maxRing;
      for (int32_t ring = 1; ring <= stopAt; ++ring) {
        for (int32_t r = row - ring; r <= row + ring; ++r) {
          if (r < 0 || r >= g.rows) continue;
          const bool edgeRow = r == row - ring || r == row + ring;
          // The ring's top and bottom rows are walked column by column, the rows between them only
          // at their two ends. Ring 2 around column 5 reads columns 3 to 7 on an edge row, and
          // just 3 and 7 on the others.
          for (int32_t c = col - ring; c <= col + ring; c += edgeRow ? 1 : 2 * ring) {
            if (c < 0 || c >= g.cols) continue;
            const float v = source[static_cast<size_t>(r) * g.cols + c];
            if (v == kNoValue) continue;
            const double ddx = (c - col) * g.dx, ddy = (r - row) * g.dy;
            found.push_back({ddx * ddx + ddy * ddy, v});
          }
        }
        // A corner of ring k lies k·√2 steps away, so on equal spacing a node some rings further
        // out can still be nearer than one already found. Enough values at ring 3 give ceil(4.24)
        // + 1 = 6. Once the limit is below maxRing, the first condition keeps later rings from
        // pushing it out again.
        if (stopAt == maxRing && static_cast<int>(found.size()) >= wanted)
          stopAt = std::min(maxRing, static_cast<int32_t>(std::ceil(ring * 1.4142135623730951)) + 1);
      }
      const size_t keep = std::min(found.size(), static_cast<size_t>(wanted));
      std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep), found.end(),
                        [](const Candidate& a, const Candidate& b) { return a.distance2 < b.distance2; });
      // Rings start at 1, so the blank node itself never enters with distance 0. Values 4 and 0 at
      // distances 1 and 2 weigh 1 and 0.25 and give 4 / 1.25 = 3.2.
      double weights = 0, sum = 0;
      for (size_t i = 0; i < keep; ++i) {
        weights += 1.0 / found[i].distance2;
        sum += 1.0 / found[i].distance2 * found[i].value;
      }
      g.values[static_cast<size_t>(row) * g.cols + col] = static_cast<float>(sum / weights);
    }
}

// A blank node takes one random draw and a valued one two, the second giving a whole number from 0
// to 4.
NodeGrid RandomGrid(int32_t rows, int32_t cols, double dx, double dy, double valuedShare, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  NodeGrid g{rows, cols, dx, dy, {}};
  for (int32_t i = 0; i < rows * cols; ++i)
    // Few distinct values, so that ties in distance meet different values.
    g.values.push_back(unit(random) < valuedShare ? static_cast<float>(std::floor(unit(random) * 5))
                                                  : kNoValue);
  return g;
}

}  // namespace

TEST(CompensationFill, GivesTheValuesOfThePlainRingWalk) {
  const struct {
    int32_t rows, cols;
    double dx, dy, valuedShare;
    int wanted;
  } cases[] = {
      {17, 23, 1, 1, 0.3, 8},   {17, 23, 1, 1, 0.02, 8},  {30, 9, 2.5, 0.5, 0.1, 4},
      {9, 30, 0.5, 3, 0.6, 12}, {25, 25, 1, 1, 0.005, 1}, {12, 12, 1, 1, 0.9, 30},
  };
  for (const auto& c : cases)
    for (unsigned seed = 1; seed <= 4; ++seed) {
      NodeGrid fast = RandomGrid(c.rows, c.cols, c.dx, c.dy, c.valuedShare, seed);
      NodeGrid plain = fast;
      compensation::FillBlanks(fast, c.wanted);
      PlainFill(plain, c.wanted);
      // There is no tolerance: both fills must keep the same neighbours where distances tie, and
      // arrive at the same float in every node.
      ASSERT_EQ(fast.values, plain.values) << c.rows << " x " << c.cols << ", share " << c.valuedShare
                                           << ", seed " << seed << ", " << c.wanted << " neighbours";
    }
}

// The 8 wanted neighbours can't be found here, so the search has to go on to the far edge: column
// 299 is 254 rings from the value.
TEST(CompensationFill, ALargeBlankGridWithOneValueTakesItEverywhere) {
  NodeGrid g{300, 300, 1, 1, std::vector<float>(300 * 300, kNoValue)};
  g.values[123 * 300 + 45] = 7.25f;
  compensation::FillBlanks(g, 8);
  EXPECT_TRUE(std::all_of(g.values.begin(), g.values.end(), [](float v) { return v == 7.25f; }));
}

TEST(CompensationFill, AGridWithoutValuesStaysBlank) {
  NodeGrid g{4, 5, 1, 1, std::vector<float>(20, kNoValue)};
  compensation::FillBlanks(g, 8);
  EXPECT_TRUE(std::all_of(g.values.begin(), g.values.end(), [](float v) { return v == kNoValue; }));
}
