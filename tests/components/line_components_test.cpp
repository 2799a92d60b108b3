// Preparing keeps the lines that can bound a face in their given order,
// however the lines are split among threads, and drops the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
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

// What the components take from each line's points, against plain rules:
// twice the signed area of a closed line bit for bit, the first of its
// leftmost points as the anchor of a ring of its own, and the segments
// near the sides as crowded. Random rings, some with points on or just
// off the sides, and open lines across.
TEST(FindComponents, SummarisesTheLinesAsThePlainRules) {
  const PolygonScale scale(GridRectangle{0, 100, 0, 100});
  std::mt19937 random(22);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<PreparedLine> lines;
  for (int n = 0; n < 400; ++n) {
    std::vector<FloatXY> points;
    const int count = 3 + static_cast<int>(unit(random) * 60);
    const float cx = 5 + unit(random) * 90, cy = 5 + unit(random) * 90, radius = 1 + unit(random) * 4;
    for (int i = 0; i < count; ++i) {
      const double a = 2 * M_PI * (i + 0.3 * unit(random)) / count;
      FloatXY p{static_cast<float>(cx + radius * std::cos(a)), static_cast<float>(cy + radius * std::sin(a))};
      if (n % 5 == 0 && i % 7 == 3)
        p.fx = unit(random) < 0.5f ? 0.0f : 1e-5f;  // on or just off the left side
      if (n % 5 == 1 && i % 9 == 4) p.fy = unit(random) < 0.5f ? 100.0f : 99.99999f;  // the top
      points.push_back(p);
    }
    const bool closed = n % 6 != 5;
    if (closed) {
      points.push_back(points.front());
    } else {
      points.front().fx = 0, points.back().fx = 100;  // across
    }
    lines.push_back(PreparedLine::Owning(std::move(points), closed, 0));
  }
  const LineComponents found = FindComponents(scale, lines, Crowding{});
  auto near = [&](XY p) { return DistanceToSides(scale.r, p) < scale.near; };
  int marked = 0;
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::span<const FloatXY> points = lines[l].points;
    const int32_t segments = static_cast<int32_t>(points.size()) - 1;
    const double area2 = lines[l].closed ? display::SignedArea2(points) : 0;
    EXPECT_EQ(std::memcmp(&found.area2[l], &area2, sizeof area2), 0) << "line " << l;
    std::vector<int32_t> crowded;
    for (int32_t k = 1; k < segments; ++k)
      if (near(points[k])) crowded.insert(crowded.end(), {k, k - 1});
    if (lines[l].closed && near(points[0])) crowded.insert(crowded.end(), {0, segments - 1});
    if (!lines[l].closed)
      for (int32_t k : {0, segments - 1}) {
        const XY a = points[k], b = points[k + 1];
        if (near({(a.x + b.x) / 2, (a.y + b.y) / 2})) crowded.push_back(k);
      }
    std::sort(crowded.begin(), crowded.end());
    crowded.erase(std::unique(crowded.begin(), crowded.end()), crowded.end());
    EXPECT_EQ(found.crowded[l], crowded) << "line " << l;
    marked += !crowded.empty();
    const Component& component = found.components[found.componentOf[l]];
    if (found.componentOf[l] != 0 && component.lines.size() == 1) {
      XY leftmost = points[0];
      for (const XY p : points)
        if (p.x < leftmost.x) leftmost = p;
      EXPECT_EQ(component.anchor, leftmost) << "line " << l;
    } else {
      EXPECT_TRUE(!lines[l].closed || !crowded.empty()) << "line " << l;
    }
  }
  EXPECT_GT(marked, 100);
}

}  // namespace
