// Tracing of stream lines: the Runge–Kutta step and its fallbacks, the turn
// and revisit limits, cell owners, seeding, and fields that cannot be traced.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "analysis/stream_line_field.h"
#include "core/line_point.h"
#include "core/numeric_helpers.h"
#include "message_recorder.h"

namespace {

using Vector = std::function<std::pair<double, double>(double x, double y)>;

// A field of n × n nodes over [lo, hi]², one unit per cell when n − 1 equals
// the width, with the vectors of f at the nodes.
void MakeField(CStreamLineField& field, int n, float lo, float hi, float step, const Vector& f) {
  field.xmin = field.xmax = 0;
  field.maxWhirlIndex = 50;
  field.Initialize(n, n, lo, hi, lo, hi, step, 30);
  for (int i = 0; i < n; ++i) {
    const double p = lo + (hi - lo) * i / (n - 1);
    field.xAxis[static_cast<size_t>(i)] = p;
    field.yAxis[static_cast<size_t>(i)] = p;
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const auto [u, v] = f(field.xAxis[static_cast<size_t>(c)], field.yAxis[static_cast<size_t>(r)]);
      field.u[static_cast<size_t>(r + c * n)] = u;
      field.v[static_cast<size_t>(r + c * n)] = v;
    }
}

const Vector kDiagonal = [](double, double) { return std::pair{1.0, 1.0}; };
const Vector kAlongX = [](double, double) { return std::pair{1.0, 0.0}; };
const Vector kVortex = [](double x, double y) { return std::pair{-y, x}; };

// The cell of the node nearest (x, y) on a field of one unit per cell
// starting at lo.
std::pair<int, int> NodeOf(const StreamPoint& p, float lo) {
  return {static_cast<int>(RoundAwayFromZero(p.y - lo)), static_cast<int>(RoundAwayFromZero(p.x - lo))};
}

// The one line traced from a seed at (x, y); empty when it gave none or
// the field held lines before.
std::vector<StreamPoint> TraceOne(CStreamLineField& field, double x, double y) {
  field.customSeeds = {{x, y, 0}};
  field.TraceAll(false, 0);
  return field.lines.size() == 1 ? field.lines[0].points : std::vector<StreamPoint>{};
}

TEST(StreamLineTracing, UniformDiagonalStepsByTheFullStepUntilTheExtentEndsIt) {
  CStreamLineField field;
  MakeField(field, 11, 0, 10, 0.5f, kDiagonal);
  const std::vector<StreamPoint> points = TraceOne(field, 0, 0);
  ASSERT_FALSE(points.empty());
  ASSERT_EQ(points.size(), 21u);  // the seed, then 20 steps to (10, 10); nothing backwards
  for (size_t k = 0; k < points.size(); ++k) {
    EXPECT_NEAR(points[k].x, 0.5 * k, 1e-5) << k;
    EXPECT_NEAR(points[k].y, 0.5 * k, 1e-5) << k;
  }
  EXPECT_NEAR(field.speedMin, std::sqrt(2.0), 1e-5);
  EXPECT_NEAR(field.speedMax, std::sqrt(2.0), 1e-5);
}

TEST(StreamLineTracing, AFieldWithoutOneComponentMovesATenthOfTheStepAlongTheOther) {
  CStreamLineField field;
  MakeField(field, 11, 0, 10, 0.5f, kAlongX);
  const std::vector<StreamPoint> points = TraceOne(field, 5, 5);
  ASSERT_FALSE(points.empty());
  ASSERT_GE(points.size(), 3u);
  for (size_t k = 1; k < points.size(); ++k) {
    EXPECT_NEAR(points[k].x - points[k - 1].x, 0.05, 1e-5) << k;
    EXPECT_EQ(points[k].y, 5.0);
  }
  // Upwards with u = 0: y moves by a tenth of the step in the direction of v
  // times the pass's, so the backward pass walks down.
  MakeField(field, 11, 0, 10, 0.5f, [](double, double) { return std::pair{0.0, 2.0}; });
  const std::vector<StreamPoint> up = TraceOne(field, 5, 5);
  ASSERT_FALSE(up.empty());
  EXPECT_LT(up.front().y, 5.0);
  EXPECT_GT(up.back().y, 5.0);
  EXPECT_NEAR(up[1].y - up[0].y, 0.05, 1e-5);
  EXPECT_EQ(up[1].x, 5.0);
}

TEST(StreamLineTracing, NoAcceptedPointTurnsByMoreThanSixtyDegrees) {
  CStreamLineField field;
  MakeField(field, 21, -10, 10, 2.5f, kVortex);
  field.maxWhirlIndex = 127;
  const std::vector<StreamPoint> p = TraceOne(field, 3, 0);
  ASSERT_FALSE(p.empty());
  size_t seed = 0;
  while (seed < p.size() && !(p[seed].x == 3 && p[seed].y == 0)) ++seed;
  ASSERT_LT(seed, p.size());
  // Within a pass, each point from the third new one on is tested at its
  // predecessor; a turn of more than 60° there would have ended the pass.
  for (size_t k = seed + 3; k < p.size(); ++k)
    EXPECT_LE(CosAngleAtVertex({p[k - 2].x, p[k - 2].y}, {p[k - 1].x, p[k - 1].y}, {p[k].x, p[k].y}), -0.5f)
        << k;
  for (size_t k = 2; k + 3 <= seed; ++k)
    EXPECT_LE(CosAngleAtVertex({p[k - 2].x, p[k - 2].y}, {p[k - 1].x, p[k - 1].y}, {p[k].x, p[k].y}), -0.5f)
        << k;
}

TEST(StreamLineTracing, AClosedOrbitEndsAtTheRevisitLimitWhichStopsAt127) {
  for (const int limit : {1, 3, 50, 1000}) {
    SCOPED_TRACE(limit);
    CStreamLineField field;
    MakeField(field, 21, -10, 10, 0.2f, kVortex);
    field.maxWhirlIndex = limit;
    const std::vector<StreamPoint> points = TraceOne(field, 4, 0);
    ASSERT_FALSE(points.empty());
    std::map<std::pair<int, int>, int> entries;
    for (size_t k = 0; k < points.size(); ++k)
      if (!(points[k].x == 4 && points[k].y == 0)) ++entries[NodeOf(points[k], -10)];
    int most = 0, visits = 0;
    for (const auto& [node, count] : entries) most = std::max(most, count);
    for (int r = 0; r < 21; ++r)
      for (int c = 0; c < 21; ++c) visits = std::max(visits, static_cast<int>(field.Cell(r, c).visits));
    // Accepted steps enter a cell at most the limit times; the failing step
    // of each pass counts one more, and the counter stops at 127.
    EXPECT_LE(most, std::min(limit, 127));
    EXPECT_GE(visits, std::min(limit + 1, 127));
    EXPECT_LE(visits, std::min(limit + 2, 127));
  }
}

TEST(StreamLineTracing, ACellBelongsToTheLineThatEnteredItLastAndAFailedStepTakesItOver) {
  CStreamLineField field;
  MakeField(field, 11, 0, 10, 0.5f, kDiagonal);
  // The second seed's first step lands in a cell of the first line and
  // fails; its one-point line is not kept, and the third line gets number 2.
  field.customSeeds = {{0, 0, 0}, {0, 0.2, 0}, {5, 0, 0}};
  field.TraceAll(false, 0);
  ASSERT_EQ(field.lines.size(), 2u);
  EXPECT_EQ(field.Cell(1, 1).owner, 2);
  EXPECT_EQ(field.Cell(3, 3).owner, 1);
  for (size_t k = 1; k < field.lines[1].points.size(); ++k) {
    const auto [r, c] = NodeOf(field.lines[1].points[k], 0);
    EXPECT_EQ(field.Cell(r, c).owner, 2) << k;
  }
}

TEST(StreamLineTracing, LineNumbersBeyondSixteenBitsStillOwnTheirCells) {
  CStreamLineField field;
  MakeField(field, 11, 0, 10, 0.5f, kDiagonal);
  field.lines.resize(40000);
  field.customSeeds = {{0, 0, 0}};
  field.TraceAll(false, 0);
  ASSERT_EQ(field.lines.size(), 40001u);
  EXPECT_EQ(field.lines.back().points.size(), 21u);  // revisits of its own cells were allowed
  EXPECT_EQ(field.Cell(5, 5).owner, 40001);
}

TEST(StreamLineTracing, RegularSeedsNearVisitedCellsAreSkipped) {
  CStreamLineField field;
  MakeField(field, 11, 0, 10, 0.5f, kAlongX);
  field.DistBetweenLines = 0;
  field.TraceAll(false, 0);
  // Density 30 on 11 nodes seeds every node; each row's first seed runs the
  // whole row, and every other seed of that row lies on a visited cell.
  EXPECT_EQ(field.lines.size(), 11u);
  MakeField(field, 11, 0, 10, 0.5f, kAlongX);
  field.DistBetweenLines = 2;
  field.TraceAll(false, 0);
  EXPECT_EQ(field.lines.size(), 4u);  // rows 0, 3, 6 and 9
}

TEST(StreamLineTracing, SimplificationWithToleranceZeroKeepsEveryPoint) {
  CStreamLineField field;
  MakeField(field, 11, 0, 10, 0.5f, kDiagonal);
  field.customSeeds = {{0, 0, 0}};
  field.TraceAll(true, 0);
  EXPECT_EQ(field.lines[0].points.size(), 21u);
  MakeField(field, 11, 0, 10, 0.5f, kDiagonal);
  field.customSeeds = {{0, 0, 0}};
  field.TraceAll(true, 0.1f);
  EXPECT_EQ(field.lines[0].points.size(), 2u);
}

TEST(StreamLineSeeds, IndicesAlongAnAxis) {
  const struct {
    int n;
    float spacing;
    std::vector<int> first, last;
    size_t count;
  } cases[] = {
      {100, 100.0f / 29, {0, 3, 6, 10, 13, 17, 20}, {89, 93, 96, 99}, 30},
      {100, 100.0f, {0}, {99}, 2},
      {50, 100.0f, {49}, {49}, 1},                                   // a shorter side than the spacing
      {100, std::numeric_limits<float>::infinity(), {99}, {99}, 1},  // density 1
      {5, 0.25f, {0, 1, 2, 3, 4}, {4}, 5},                           // density above the node count
  };
  for (const auto& c : cases) {
    const std::vector<int> list = CStreamLineField::BuildSeedIndices(c.n, c.spacing);
    ASSERT_EQ(list.size(), c.count) << c.n << " " << c.spacing;
    EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), list.begin()));
    EXPECT_TRUE(std::equal(c.last.rbegin(), c.last.rend(), list.rbegin()));
  }
  CStreamLineField field;
  field.Initialize(10, 10, 0, 1, 0, 1, 0.1f, 1);
  EXPECT_EQ(field.seedRows, std::vector<int>{9});
  field.Initialize(10, 10, 0, 1, 0, 1, 0.1f, -3);
  EXPECT_EQ(field.seedCols, std::vector<int>{9});
}

TEST(StreamLineField, FieldsThatCannotBeTracedTraceNothing) {
  CStreamLineField field;
  field.customSeeds = {{0, 0, 0}};
  field.TraceAll(false, 0);  // never initialised
  for (const auto& [rows, cols] : {std::pair{1, 10}, std::pair{10, 1}, std::pair{0, 0}}) {
    field.Initialize(rows, cols, 0, 10, 0, 10, 0.5f, 30);
    EXPECT_EQ(field.rows, 0);
    EXPECT_EQ(field.cols, 0);
    EXPECT_TRUE(field.u.empty() && field.seedRows.empty() && field.seedCols.empty());
    field.TraceAll(false, 0);
  }
  MakeField(field, 11, 0, 10, 0.5f, kDiagonal);
  field.SetExtents(3, 3, 0, 10);  // no width
  field.TraceAll(false, 0);
  field.SetExtents(0, 10, 4, 4);  // no height
  field.TraceAll(false, 0);
  EXPECT_TRUE(field.lines.empty());
}

TEST(StreamLineField, AVGridOfAnotherSizeIsRefusedAndLeavesNoGrid) {
  CStreamLineField field;
  field.SpeadLineDensity = 30;
  field.DeltaH = 0.3f;
  PointGrid uNodes(4, 5), vNodes(5, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) uNodes(r, c).Set(r, c, c, r, 1.0, 1, 1.0);
  field.componentIndex = 0;
  field.PrepareFromNodes(uNodes);
  ASSERT_TRUE(field.HasGrid());
  EXPECT_EQ(field.xmax, 4.0f);
  EXPECT_FLOAT_EQ(field.step, 0.3f);
  EXPECT_EQ(field.u[3 + 4 * 4], 1.0);
  EXPECT_EQ(field.v[3 + 4 * 4], 0.0);  // new arrays start at zero
  MessageRecorder messages;
  field.componentIndex = 1;
  field.PrepareFromNodes(vNodes);
  EXPECT_EQ(messages.Texts().size(), 1u);
  EXPECT_FALSE(field.HasGrid());
}

}  // namespace

namespace {

TEST(StreamLineField, PixelsOfPointsFarOutAreClampedToTheIntRange) {
  CStreamLineField field;
  MakeField(field, 11, 0, 1e10f, 1e9f, kDiagonal);
  field.customSeeds = {{0, 0, 0}};
  field.TraceAll(false, 0);
  ASSERT_EQ(field.lines.size(), 1u);
  EXPECT_EQ(field.lines[0].points.back().screenX, INT32_MAX);
  EXPECT_EQ(field.lines[0].points.front().screenX, 0);
}

}  // namespace
