// Preparing keeps the lines that can bound a face in their given order,
// however the lines are split among threads, and drops the others.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "components/display/line_components.h"

namespace {

using namespace display;

// Line i is a small ring around its own spot; every third line has no
// finite level, and every fifth is open and ends inside the grid.
std::vector<ContourLine> Rings(int count) {
  std::vector<ContourLine> lines(count);
  for (int i = 0; i < count; ++i) {
    ContourLine& line = lines[i];
    line.level = i % 3 == 0 ? NAN : static_cast<float>(i % 4);
    line.closed = i % 5 != 0;
    const float x = 1 + static_cast<float>(i % 40) * 2, y = 1 + static_cast<float>(i / 40) * 2;
    for (const auto& [dx, dy] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}})
      line.points.push_back({x + dx, y + dy});
  }
  return lines;
}

class PrepareLinesOnThreads : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { setenv("ZARVO_THREADS", GetParam(), 1); }
  void TearDown() override { unsetenv("ZARVO_THREADS"); }
};

TEST_P(PrepareLinesOnThreads, KeepsTheRingsInOrderAcrossChunks) {
  const PolygonScale scale(GridRectangle{0, 100, 0, 100});
  const std::vector<float> levels{0, 1, 2, 3};
  for (const int count : {0, 1, 3 * static_cast<int>(kLinesPerTask) + 7}) {
    const std::vector<ContourLine> source = Rings(count);
    const std::vector<PreparedLine> kept = PrepareLines(scale, source, levels, 0);
    size_t k = 0;
    for (int i = 0; i < count; ++i) {
      if (i % 3 == 0 || i % 5 == 0) continue;
      ASSERT_LT(k, kept.size()) << "line " << i;
      const PreparedLine& line = kept[k++];
      EXPECT_TRUE(line.closed);
      EXPECT_EQ(line.level, i % 4);
      ASSERT_EQ(line.points.size(), 5u) << "line " << i;
      EXPECT_EQ(line.points.front(), source[i].points.front()) << "line " << i;
      EXPECT_EQ(line.points.back(), line.points.front());
    }
    EXPECT_EQ(k, kept.size()) << count << " lines";
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, PrepareLinesOnThreads, testing::Values("1", "4"));

}  // namespace
