// The segment index files segments by their number among all the lines'
// segments: every answer must name the segment by the right line and index,
// whatever the lengths of the lines before it (lines of one segment, lines
// across several blocks of the line table), on one thread and on several;
// and many rays searched at once without an index cross what it finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "components/display/crowded_windows.h"
#include "components/display/segment_index.h"

namespace display {
bool operator==(SegmentRef a, SegmentRef b) { return a.line == b.line && a.index == b.index; }
bool operator<(SegmentRef a, SegmentRef b) { return std::pair(a.line, a.index) < std::pair(b.line, b.index); }
}  // namespace display

namespace {

using display::CrossesAt;
using display::FloatXY;
using display::GridRectangle;
using display::PreparedLine;
using display::SegmentIndex;
using display::SegmentRef;
using display::XY;

constexpr GridRectangle kPlane{0, 100, 0, 100};

// Open random walks across the plane, of 1, 2, 63, 64, 65 and 130 segments
// in turn, so that lines begin anywhere within the blocks of 64 numbers.
std::vector<PreparedLine> RandomWalks() {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> anywhere(5, 95), step(-3, 3);
  const int lengths[] = {1, 1, 2, 63, 64, 65, 1, 130};
  std::vector<PreparedLine> lines;
  for (int l = 0; l < 240; ++l) {
    std::vector<FloatXY> points{FloatXY::Nearest({anywhere(random), anywhere(random)})};
    for (int i = 0; i < lengths[l % 8]; ++i) {
      const XY p = points.back();
      points.push_back(FloatXY::Nearest({std::clamp(p.x + step(random), 0.0, 100.0),
                                         std::clamp(p.y + step(random), 0.0, 100.0)}));
    }
    lines.push_back(PreparedLine::Owning(std::move(points), false, 0));
  }
  return lines;
}

// The segments that the ray from p towards −x crosses, nearest first, by
// trying every segment.
std::vector<std::pair<double, SegmentRef>> CrossingsLeft(const std::vector<PreparedLine>& lines, XY p) {
  std::vector<std::pair<double, SegmentRef>> found;
  for (int32_t l = 0; l < static_cast<int32_t>(lines.size()); ++l)
    for (int32_t i = 0; i + 1 < static_cast<int32_t>(lines[l].points.size()); ++i) {
      double at;
      if (CrossesAt(lines[l].points[i], lines[l].points[i + 1], p.y, &at) && at < p.x)
        found.push_back({at, {l, i}});
    }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  return found;
}

class SegmentIndexTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { setenv("ZARVO_THREADS", GetParam(), 1); }
  void TearDown() override { unsetenv("ZARVO_THREADS"); }
};

TEST_P(SegmentIndexTest, RaysNameTheSegmentsTheyCross) {
  const std::vector<PreparedLine> lines = RandomWalks();
  const SegmentIndex index(lines, kPlane, 0.01);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> anywhere(0, 100);
  std::vector<XY> points;
  for (int q = 0; q < 300; ++q) points.push_back({anywhere(random), anywhere(random)});
  // All the rays at once, without the index.
  std::vector<std::vector<SegmentRef>> crossedOf(points.size());
  display::ForEachCrossingLeftOf(lines, points, [](int32_t) { return true; },
                                 [&](size_t q, SegmentRef s) { crossedOf[q].push_back(s); });
  for (size_t q = 0; q < points.size(); ++q) {
    const XY p = points[q];
    const auto expected = CrossingsLeft(lines, p);

    std::vector<SegmentRef> visited;
    index.ForEachCrossingLeft(p, [&](SegmentRef s) { visited.push_back(s); });
    std::vector<SegmentRef> crossed;
    for (const auto& [at, s] : expected) crossed.push_back(s);
    std::sort(visited.begin(), visited.end());
    std::sort(crossed.begin(), crossed.end());
    EXPECT_EQ(visited, crossed) << "from " << p.x << ", " << p.y;
    std::sort(crossedOf[q].begin(), crossedOf[q].end());
    EXPECT_EQ(crossedOf[q], crossed) << "from " << p.x << ", " << p.y << ", all rays at once";

    // The first crossing, of any line and of the odd-numbered lines.
    for (const bool oddOnly : {false, true}) {
      auto accept = [&](int32_t line) { return !oddOnly || line % 2 == 1; };
      const auto first = std::find_if(expected.begin(), expected.end(),
                                      [&](const auto& c) { return accept(c.second.line); });
      SegmentRef hit{-1, -1};
      double x = 0;
      const bool found = index.FirstCrossingLeft(p, accept, &hit, &x);
      ASSERT_EQ(found, first != expected.end());
      if (!found) continue;
      EXPECT_TRUE(hit == first->second) << "from " << p.x << ", " << p.y << ": line " << hit.line << " segment "
                                        << hit.index << ", not " << first->second.line << " "
                                        << first->second.index;
      EXPECT_EQ(x, first->first);
    }
  }
}

// A cell holding more segments that the ray takes than are judged at a
// time: two segments from the point the ray passes through, one first and
// one last in the cell, between them many that cross further left. The ray
// meets the one that leans right above the point, wherever it comes, and
// the other when that one's line is not taken.
TEST_P(SegmentIndexTest, RaysThroughAPointOfACrowdedCellMeetTheSegmentAboveIt) {
  const XY from{40, 55};
  const FloatXY right = FloatXY::Nearest({45, 65}), left = FloatXY::Nearest({35, 65});
  for (const bool rightFirst : {true, false}) {
    std::vector<PreparedLine> lines;
    auto add = [&](FloatXY a, FloatXY b) { lines.push_back(PreparedLine::Owning({a, b}, false, 0)); };
    add(FloatXY::Nearest(from), rightFirst ? right : left);
    for (int k = 0; k < 70; ++k) {
      const double x = 38 + 0.02 * k;
      add(FloatXY::Nearest({x, 45}), FloatXY::Nearest({x, 65}));
    }
    add(FloatXY::Nearest(from), rightFirst ? left : right);
    const SegmentIndex index(lines, kPlane, 0.01);
    const int32_t rightLine = rightFirst ? 0 : 71, leftLine = 71 - rightLine;
    for (const bool rightTaken : {true, false}) {
      SegmentRef hit{-1, -1};
      double x = 0;
      ASSERT_TRUE(index.FirstCrossingLeft(
          {44, 55}, [&](int32_t l) { return rightTaken || l != rightLine; }, &hit, &x));
      EXPECT_EQ(hit.line, rightTaken ? rightLine : leftLine) << "right first: " << rightFirst;
      EXPECT_EQ(hit.index, 0);
      EXPECT_EQ(x, 40);
    }
  }
}

// Lines in strips of their own, apart from each other; the line numbered
// first comes near a segment of the last, far on in the numbering.
TEST_P(SegmentIndexTest, CrowdingNamesTheSegmentsThatComeNear) {
  std::vector<PreparedLine> lines;
  const int lengths[] = {1, 2, 63, 64, 65, 130};
  const int count = 60;
  const double last = count - 1;
  // A single segment just below segment 5 of the last line, which runs at
  // y = last from x = 1.5 to 1.8.
  lines.push_back(PreparedLine::Owning({FloatXY::Nearest({1.6, last - 0.004}), FloatXY::Nearest({1.7, last - 0.004})},
                                       false, 0));
  for (int l = 1; l <= count; ++l) {
    const double base = l == count ? last : l - 0.75;
    std::vector<FloatXY> points;
    for (int i = 0; i <= (l == count ? 130 : lengths[l % 6]); ++i)
      points.push_back(FloatXY::Nearest({0.3 * i, base + (l == count ? 0 : 0.4 * (i % 2))}));
    lines.push_back(PreparedLine::Owning(std::move(points), false, 0));
  }
  display::Crowding crowding;
  const SegmentIndex index(lines, {0, 40, 0, 60}, 0.01, &crowding);
  std::vector<SegmentRef> segments = crowding.segments;
  std::sort(segments.begin(), segments.end());
  EXPECT_EQ(segments, (std::vector<SegmentRef>{{0, 0}, {count, 5}}));
  EXPECT_EQ(crowding.linePairs, (std::vector<std::pair<int32_t, int32_t>>{{0, count}}));
}

// The squared distance from p to segment a–b.
double DistanceToSegment2(XY p, XY a, XY b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
  const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return ex * ex + ey * ey;
}

// The crowded segments, by trying every pair: those that cross or come
// within tol of a segment that is not their neighbour, and joined segments
// where the second turns back along the first.
std::vector<SegmentRef> CrowdedByEveryPair(const std::vector<PreparedLine>& lines, double tol) {
  std::vector<SegmentRef> crowded;
  auto side = [](XY o, XY a, XY b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  const int32_t count = static_cast<int32_t>(lines.size());
  for (int32_t l = 0; l < count; ++l)
    for (int32_t i = 0; i + 1 < static_cast<int32_t>(lines[l].points.size()); ++i)
      for (int32_t m = l; m < count; ++m)
        for (int32_t j = m == l ? i + 1 : 0; j + 1 < static_cast<int32_t>(lines[m].points.size()); ++j) {
          const XY a = lines[l].points[i], b = lines[l].points[i + 1];
          const XY c = lines[m].points[j], d = lines[m].points[j + 1];
          bool near;
          if (m == l && j == i + 1) {
            const double dot = (a.x - b.x) * (d.x - b.x) + (a.y - b.y) * (d.y - b.y);
            near = dot > 0 && std::abs(side(b, a, d)) <= tol * std::hypot(a.x - b.x, a.y - b.y);
          } else {
            const bool cross = side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
            near = cross || std::min({DistanceToSegment2(a, c, d), DistanceToSegment2(b, c, d),
                                      DistanceToSegment2(c, a, b), DistanceToSegment2(d, a, b)}) < tol * tol;
          }
          if (near) crowded.push_back({l, i}), crowded.push_back({m, j});
        }
  std::sort(crowded.begin(), crowded.end());
  crowded.erase(std::unique(crowded.begin(), crowded.end()), crowded.end());
  return crowded;
}

std::vector<SegmentRef> CrowdedByIndex(const std::vector<PreparedLine>& lines, double tol) {
  display::Crowding crowding;
  const SegmentIndex index(lines, kPlane, tol, &crowding);
  std::vector<SegmentRef> found = crowding.segments;
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// Random walks crossing each other and themselves across many bands of
// cells.
TEST_P(SegmentIndexTest, CrowdingFindsEveryNearPairAcrossTheCells) {
  std::vector<PreparedLine> lines = RandomWalks();
  lines.erase(lines.begin() + 60, lines.end());
  constexpr double tol = 0.05;
  const std::vector<SegmentRef> expected = CrowdedByEveryPair(lines, tol);
  ASSERT_GT(expected.size(), 100u);
  EXPECT_EQ(CrowdedByIndex(lines, tol), expected);
}

// Cells holding from a few segments to more than a word of them are judged
// by masks up to a word (of boxes in registers, eight a vector, up to
// sixteen where the processor allows) and swept beyond: short walks piled
// inside one cell, away from the long lines that set the cells' size, must
// find every near pair whatever the pile's size.
TEST_P(SegmentIndexTest, CrowdingInACellFindsEveryNearPairWhateverItsCount) {
  for (const int piled : {3, 8, 9, 15, 16, 17, 30, 62, 63, 64, 65, 120}) {
    std::vector<PreparedLine> lines;
    int segments = 0;
    for (int row = 0; row < 20; ++row, segments += 10) {
      std::vector<FloatXY> points;
      for (int k = 0; k <= 10; ++k) points.push_back(FloatXY::Nearest({10.0 * k, 2.0 * row + 1}));
      lines.push_back(PreparedLine::Owning(std::move(points), false, 0));
    }
    // Walks of one segment and then of two, so that neighbours share the
    // cell, within 2.6 of the pile's corner.
    std::mt19937 random(piled);
    std::uniform_real_distribution<double> start(0, 2), step(-0.3, 0.3);
    std::vector<std::vector<XY>> walks;
    for (int filed = 0; filed < piled;) {
      const int length = walks.empty() ? 1 : std::min(2, piled - filed);
      walks.push_back({{start(random), start(random)}});
      for (int i = 0; i < length; ++i)
        walks.back().push_back({walks.back().back().x + step(random), walks.back().back().y + step(random)});
      filed += length, segments += length;
    }
    // The middle of a cell of the index's grid, at least 7.9 wide.
    const double cell = std::sqrt(100.0 * 100.0 * 2 / segments), corner = 6.5 * cell - 1;
    for (const std::vector<XY>& walk : walks) {
      std::vector<FloatXY> points;
      for (const XY p : walk) points.push_back(FloatXY::Nearest({corner + p.x, corner + p.y}));
      lines.push_back(PreparedLine::Owning(std::move(points), false, 0));
    }
    constexpr double tol = 0.02;
    const std::vector<SegmentRef> expected = CrowdedByEveryPair(lines, tol);
    if (piled > 20) {
      ASSERT_GT(expected.size(), 4u) << piled;
    }
    EXPECT_EQ(CrowdedByIndex(lines, tol), expected) << piled;
  }
}

// Lines across a plane much wider than high fill a band of a few rows of
// cells with over a million entries, which are filed and judged a run of
// cells at a time; the same lines with x and y swapped fall in many bands.
// Swapping changes no distance, so both must find the same crowding.
TEST_P(SegmentIndexTest, CrowdingOfAWidePlaneIsThatOfItsTransposedOne) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> along(0, 19000), across(0, 8), step(-0.4, 0.4), ahead(0, 0.8);
  std::vector<PreparedLine> wide, tall;
  // A band of the wide plane holds more entries than one thread gathers at
  // once, so it is walked twice there.
  for (int l = 0; l < 900; ++l) {
    std::vector<FloatXY> points{FloatXY::Nearest({along(random), across(random)})}, swapped;
    for (int i = 0; i < 1100; ++i) {
      const XY p = points.back();
      points.push_back(FloatXY::Nearest({std::clamp(p.x + ahead(random), 0.0, 20000.0),
                                         std::clamp(p.y + step(random) / 4, 0.0, 8.0)}));
    }
    for (const FloatXY& p : points) swapped.push_back({p.fy, p.fx});
    wide.push_back(PreparedLine::Owning(std::move(points), false, 0));
    tall.push_back(PreparedLine::Owning(std::move(swapped), false, 0));
  }
  auto crowdingOf = [](const std::vector<PreparedLine>& lines, const GridRectangle& r) {
    display::Crowding crowding;
    const SegmentIndex index(lines, r, 0.01, &crowding);
    std::sort(crowding.segments.begin(), crowding.segments.end());
    crowding.segments.erase(std::unique(crowding.segments.begin(), crowding.segments.end()), crowding.segments.end());
    for (auto& [a, b] : crowding.linePairs)
      if (a > b) std::swap(a, b);
    std::sort(crowding.linePairs.begin(), crowding.linePairs.end());
    crowding.linePairs.erase(std::unique(crowding.linePairs.begin(), crowding.linePairs.end()),
                             crowding.linePairs.end());
    return crowding;
  };
  const display::Crowding byRows = crowdingOf(wide, {0, 20000, 0, 8});
  const display::Crowding byColumns = crowdingOf(tall, {0, 8, 0, 20000});
  ASSERT_GT(byRows.segments.size(), 1000u);
  EXPECT_EQ(byRows.segments, byColumns.segments);
  EXPECT_EQ(byRows.linePairs, byColumns.linePairs);
}

// Segments that each run the whole height of a tall plane file an entry in
// every row of cells. Some thousands of them are refused when their entries
// are counted; thirty-two thousand reach so many bands that they are refused
// before the bands' lists are made. Both refusals name the entries filing
// would make, eight times as many for eight times the lines.
TEST_P(SegmentIndexTest, LinesFiledTooOftenAreRefusedWithTheirCount) {
  auto refusedCount = [](int lines) -> uint64_t {
    std::vector<PreparedLine> upright;
    for (int l = 0; l < lines; ++l)
      upright.push_back(PreparedLine::Owning({FloatXY::Nearest({0.005, 0}), FloatXY::Nearest({0.005, 8192})}, false, 0));
    try {
      const SegmentIndex index(upright, {0, 0.01, 0, 8192}, 0.001, nullptr);
    } catch (const display::NodingBudgetExceeded& refusal) {
      const std::string text = refusal.what();
      const std::string before = "filed ";
      const size_t at = text.find(before);
      return at == std::string::npos ? 0 : std::stoull(text.substr(at + before.size()));
    }
    return 0;
  };
  const uint64_t few = refusedCount(4000), many = refusedCount(32000);
  EXPECT_GT(few, 32'000'000u);
  EXPECT_EQ(many, 8 * few);
}

// Rings piled onto one spot put some 290 million pairs in a few cells. On
// one thread the bands are filed in turn and the refusal comes as the pairs
// pass their bound; it names all the pairs, as on several threads.
TEST(SegmentIndexRefusal, PiledLinesAreRefusedWithAllTheirPairsOnAnyThreads) {
  std::vector<PreparedLine> piled;
  for (int i = 0; i < 8000; ++i) {
    std::vector<FloatXY> ring;
    for (int k = 0; k <= 3; ++k) {
      const double a = i * 2.0943951 / 8000 + (k % 3) * 2.0943951;
      ring.push_back(FloatXY::Nearest({4.05 + 0.01 * std::cos(a), 4.05 + 0.01 * std::sin(a)}));
    }
    piled.push_back(PreparedLine::Owning(std::move(ring), true, 0));
  }
  // Lines along the plane, so that the spot lies in a band of its own.
  for (int l = 0; l < 50; ++l) {
    std::vector<FloatXY> line;
    for (int i = 0; i <= 400; ++i) line.push_back(FloatXY::Nearest({i * 0.02, 0.1 + l * 0.16}));
    piled.push_back(PreparedLine::Owning(std::move(line), false, 0));
  }
  std::vector<std::string> refusals;
  for (const char* threads : {"1", "4"}) {
    setenv("ZARVO_THREADS", threads, 1);
    display::Crowding crowding;
    try {
      const SegmentIndex index(piled, {0, 8.1, 0, 8.1}, 0.001, &crowding);
      refusals.push_back("not refused");
    } catch (const display::NodingBudgetExceeded& refusal) {
      refusals.push_back(refusal.what());
    }
    unsetenv("ZARVO_THREADS");
  }
  EXPECT_NE(refusals[0].find("pile up so that"), std::string::npos) << refusals[0];
  EXPECT_EQ(refusals[0], refusals[1]);
}

INSTANTIATE_TEST_SUITE_P(Threads, SegmentIndexTest, ::testing::Values("1", "4"));

}  // namespace
