// A prepared line that had to copy its points gives the copy back when it
// is released: the polygon builder releases most lines before it makes the
// polygons, so that their memory lies under nothing that comes after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "components/display/line_preparation.h"

namespace {

using display::ContourLine;
using display::FloatXY;
using display::GridRectangle;
using display::PreparedLine;

TEST(LinePreparation, ReleasingGivesTheCopyBack) {
  // A closed ring of many points with one point repeated: preparing merges
  // it, so the prepared line owns a copy.
  ContourLine source;
  source.closed = true;
  // Rows of 64 points one unit apart, from (0, 0) to (63, 63), all different and far beyond the
  // tolerance of 1e-6, so only the point inserted below gets merged.
  for (int i = 0; i < 4096; ++i)
    source.points.push_back(FloatXY{static_cast<float>(i % 64), static_cast<float>(i / 64)});
  source.points.insert(source.points.begin() + 10, source.points[10]);
  source.points.push_back(source.points.front());
  const GridRectangle r{0, 100, 0, 100};
  std::vector<FloatXY> room;
  std::optional<PreparedLine> line = display::PrepareLineIn(room, source, 0, r, 1e-6, 1e-3, 0);
  ASSERT_TRUE(line);
  ASSERT_FALSE(line->owned.empty());
  // The line reads its points through a view into its own copy, so Release must empty the view as
  // well as free the copy, or the view would point at freed memory.
  EXPECT_EQ(line->points.data(), line->owned.data());
  line->Release();
  EXPECT_TRUE(line->points.empty());
  // The capacity is what counts: a vector that was merely cleared is empty too, but keeps its
  // memory.
  EXPECT_EQ(line->owned.capacity(), 0u);
}

}  // namespace

namespace {

using display::XY;

// Preparing as a plain rule: every point made into a vector of its own,
// which the line views when it equals the source's points.
std::optional<PreparedLine> PreparedByRule(const ContourLine& source, int32_t level, const GridRectangle& r,
                                           double tol, double snap, int yScale) {
  std::vector<FloatXY> points;
  for (const XY given : source.points) {
    // The rectangle is given in scaled units, so y is scaled before it is clamped: with yScale 3,
    // y = 50 becomes 400 in a rectangle up to 800.
    const XY raw{given.x, yScale == 0 ? given.y : std::ldexp(given.y, yScale)};
    // This must come before the clamp, which would turn an infinite x into a point on the side and
    // let a NaN through.
    if (!std::isfinite(raw.x) || !std::isfinite(raw.y)) continue;
    const FloatXY p = FloatXY::Nearest({std::clamp(raw.x, r.x0, r.x1), std::clamp(raw.y, r.y0, r.y1)});
    // Measured from the last point kept, not the last one given, so many tiny steps in one
    // direction do not all vanish: once they add up to more than tol, a point is kept again.
    if (!points.empty() && display::Within(p, points.back(), tol)) continue;
    points.push_back(p);
  }
  bool closed = source.closed;
  // Captures by reference, so it sees the points and the closed flag as they stand when it is
  // called, after the steps below. A line that views the source's points is valid only as long as
  // the source is.
  auto prepared = [&] {
    if (std::ranges::equal(points, source.points)) return PreparedLine::Viewing(source.points, closed, level);
    return PreparedLine::Owning(points, closed, level);
  };
  // An open line whose ends meet inside the rectangle is a ring. One that meets itself at a side
  // stays open here, so that its ends are snapped first.
  if (!closed && points.size() > 3 && display::Within(points.front(), points.back(), tol) &&
      display::DistanceToSides(r, points.front()) > snap)
    closed = true;
  if (closed) {
    display::DropRetracedStart(points, tol);
    while (points.size() > 1 && display::Within(points.back(), points.front(), tol)) points.pop_back();
    // A ring needs three points besides the repeated end: (5, 5), (6, 6), (5, 5) leaves two and is
    // dropped.
    if (points.size() < 3) return std::nullopt;
    // The ends taken off were only within tol of the first point; an exact copy of it makes the
    // ring close bit for bit.
    points.push_back(points.front());
    return prepared();
  }
  if (points.size() < 2) return std::nullopt;
  const XY first = points.front(), last = points.back();
  if (display::DistanceToSides(r, first) > snap || display::DistanceToSides(r, last) > snap)
    return std::nullopt;
  points.front() = FloatXY::Nearest(display::SnapToSides(r, first));
  points.back() = FloatXY::Nearest(display::SnapToSides(r, last));
  // Snapping can put an end onto its neighbour: with a snap of 0.05, (0.01, 10) becomes (0, 10),
  // which may be the next point already.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 2) return std::nullopt;
  // A loop that leaves a side and returns to the same spot is closed as it stands. With fewer than
  // four points, its end included, it only runs out and back, and is dropped.
  if (points.front() == points.back()) {
    if (points.size() < 4) return std::nullopt;
    closed = true;
  }
  return prepared();
}

// The level is left alone, because PrepareLineIn takes the level as an argument of its own.
ContourLine LineOf(std::vector<FloatXY> points, bool closed) {
  ContourLine line;
  line.closed = closed;
  line.points.assign(points.begin(), points.end());
  return line;
}

// A ring of n points around (50, 50), its first point repeated at the end.
std::vector<FloatXY> Ring(int n, float radius = 20) {
  std::vector<FloatXY> points;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    points.push_back(
        {static_cast<float>(50 + radius * std::cos(a)), static_cast<float>(50 + radius * std::sin(a))});
  }
  // A copy, not a point computed at the full angle, whose rounding could differ: the ring must
  // close exactly to count as clean. Ring(40) thus has 41 points.
  points.push_back(points.front());
  return points;
}

void ExpectPreparedAsByRule(const ContourLine& source, const GridRectangle& r, int yScale, const char* what) {
  constexpr double kTol = 1e-3, kSnap = 0.05;
  // The old points must not show up in the result, so the room is deliberately not empty.
  std::vector<FloatXY> room{{7, 7}, {8, 8}};  // left over from a line before
  const std::optional<PreparedLine> got = display::PrepareLineIn(room, source, 3, r, kTol, kSnap, yScale);
  const std::optional<PreparedLine> expected = PreparedByRule(source, 3, r, kTol, kSnap, yScale);
  // A mismatch ends this helper only, and the caller goes on with its next line. Past the return
  // below, both results hold a line and may be read.
  ASSERT_EQ(got.has_value(), expected.has_value()) << what;
  if (!got) return;
  EXPECT_EQ(got->closed, expected->closed) << what;
  EXPECT_EQ(got->level, 3) << what;
  // Views the source exactly when the rule does, and holds its points bit for bit.
  EXPECT_EQ(got->owned.empty(), expected->owned.empty()) << what;
  EXPECT_EQ(got->points.data() == source.points.data(), expected->owned.empty()) << what;
  // The sizes must agree before the bytes are compared, or memcmp could read past the shorter
  // line. Comparing bytes also tells −0 from +0, which == does not.
  ASSERT_EQ(got->points.size(), expected->points.size()) << what;
  EXPECT_EQ(std::memcmp(got->points.data(), expected->points.data(), got->points.size() * sizeof(FloatXY)), 0)
      << what;
}

TEST(LinePreparation, PreparesAsThePlainRule) {
  const GridRectangle r{0, 100, 0, 100};
  const float nan = NAN, inf = INFINITY;
  auto ringWith = [](int at, FloatXY p, bool insert = false) {
    std::vector<FloatXY> ring = Ring(40);
    if (insert)
      ring.insert(ring.begin() + at, p);
    else
      ring[at] = p;
    return ring;
  };
  std::vector<FloatXY> unclosed = Ring(40);
  unclosed.pop_back();
  std::vector<FloatXY> retraced = Ring(40);
  // The ring runs on past its closing point over its second and third points again. The braces
  // copy both before the vector grows, so the references into it do no harm.
  retraced.insert(retraced.end(), {retraced[1], retraced[2]});
  std::vector<FloatXY> endsOnSides{{0, 10}, {20, 20}, {40, 30}, {60, 20}, {100, 15}};
  std::vector<FloatXY> endsNearSides{{0.01f, 10}, {20, 20}, {40, 30}, {60, 20}, {99.98f, 15}};
  std::vector<FloatXY> negativeZero{{-0.0f, 10}, {20, 20}, {40, 30}, {60, 20}, {100, -0.0f}};
  const struct {
    const char* what;
    ContourLine line;
  } cases[] = {
      {"a clean ring", LineOf(Ring(40), true)},
      {"a clean ring of 70,000 points", LineOf(Ring(70000, 45), true)},
      {"a ring without its end", LineOf(unclosed, true)},
      {"a ring handed over as open", LineOf(Ring(40), false)},
      {"a repeated point", LineOf(ringWith(10, Ring(40)[10], true), true)},
      {"a point within tol", LineOf(ringWith(10, {Ring(40)[10].fx + 1e-4f, Ring(40)[10].fy}, true), true)},
      {"a point outside", LineOf(ringWith(5, {150, 50}), true)},
      {"a point below", LineOf(ringWith(25, {50, -3}), true)},
      {"a NaN", LineOf(ringWith(7, {nan, 50}), true)},
      {"a NaN first", LineOf(ringWith(0, {50, nan}), true)},
      {"an infinity", LineOf(ringWith(30, {inf, 50}), true)},
      {"a retraced start", LineOf(retraced, true)},
      {"an open line ending on the sides", LineOf(endsOnSides, false)},
      {"an open line ending near the sides", LineOf(endsNearSides, false)},
      {"negative zeros on the sides", LineOf(negativeZero, false)},
      {"an open line ending inside", LineOf({{0, 10}, {20, 20}, {40, 30}}, false)},
      {"a loop from the sides", LineOf({{0, 10}, {20, 20}, {40, 30}, {20, 40}, {0, 10}}, false)},
      {"a short loop from the sides", LineOf({{0, 10}, {20, 20}, {0, 10}}, false)},
      {"ends snapped onto their neighbours",
       LineOf({{0.01f, 10}, {0, 10}, {50, 50}, {100, 20}, {99.99f, 20}}, false)},
      {"one point", LineOf({{5, 5}}, true)},
      {"two points", LineOf({{5, 5}, {6, 6}}, true)},
      {"three points closing", LineOf({{5, 5}, {6, 6}, {5, 5}}, true)},
      {"nothing", LineOf({}, true)},
  };
  for (const auto& c : cases)
    for (int yScale : {0, 3}) {
      // Only the rectangle is scaled here, by 8 for yScale 3; the line is handed over unscaled,
      // and both ways of preparing must scale it themselves.
      const GridRectangle scaled{r.x0, r.x1, std::ldexp(r.y0, yScale), std::ldexp(r.y1, yScale)};
      ExpectPreparedAsByRule(c.line, scaled, yScale, c.what);
    }
}

// Random walks that wander out of the rectangle, double back, repeat and
// lose points, closed and open.
TEST(LinePreparation, PreparesRandomLinesAsThePlainRule) {
  const GridRectangle r{0, 100, 0, 100};
  // The seed is fixed, so a failure comes back on the next run.
  std::mt19937 random(22);
  std::uniform_real_distribution<float> step(-3, 3), unit(0, 1);
  for (int n = 0; n < 600; ++n) {
    std::vector<FloatXY> points;
    FloatXY at{unit(random) * 100, unit(random) * 100};
    const int count = 2 + static_cast<int>(unit(random) * 300);
    for (int i = 0; i < count; ++i) {
      const float roll = unit(random);
      if (roll < 0.02f)
        points.push_back(at);  // repeated
      else if (roll < 0.03f)
        points.push_back({NAN, at.fy});
      else if (roll < 0.04f)
        points.push_back({at.fx + 1e-4f, at.fy});  // within tol
      // Each step is at most 3 either way, but up to 30 in x for every third line, so those often
      // leave the rectangle and get clamped to its sides.
      at = {at.fx + step(random) * (n % 3 == 0 ? 10 : 1), at.fy + step(random)};
      points.push_back(at);
    }
    if (n % 2 == 0 && !points.empty()) points.push_back(points.front());
    // Comes after the closing above and overrides it: every fifth line runs from the left side to
    // the right.
    if (n % 5 == 0) points.front() = {0, points.front().fy}, points.back() = {100, points.back().fy};
    // The closed flag follows n % 4 and the repeated end n % 2, so all four combinations occur: n
    // = 1 is called closed without its end, n = 2 is called open though its ends meet.
    ExpectPreparedAsByRule(LineOf(points, n % 4 < 2), r, 0, "a random line");
  }
}

}  // namespace
