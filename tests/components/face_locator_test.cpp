// Which face holds a point: the locator's strips of a long ring must give
// the ray-crossing answer of the whole ring, on and between its vertices,
// with the rings kept in doubles or in 4-byte reals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/display/polygon_faces.h"

namespace {

using display::Box;
using display::Face;
using display::FaceLocator;
using display::FloatXY;
using display::kNone;
using display::PolygonRing;
using display::Ring;
using display::RingContains;
using display::XY;

// A closed ring of n points round (cx, cy), its radius wobbling so that
// rays cross it many times; with narrow, rounded to 4-byte reals.
Ring Wobbly(int n, double cx, double cy, double radius, bool clockwise, bool narrow) {
  Ring ring;
  for (int i = 0; i < n; ++i) {
    const double t = (clockwise ? -1 : 1) * 2 * M_PI * i / n;
    const double r = radius * (1 + 0.3 * std::sin(9 * t)) * (i % 2 ? 0.9 : 1.0);
    ring.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    if (narrow) ring.back() = FloatXY::Nearest(ring.back());
  }
  ring.push_back(ring.front());
  return ring;
}

Face FaceOf(Ring shell, std::vector<Ring> holes = {}) {
  Face face;
  face.box = Box(shell);
  face.shell = PolygonRing(std::move(shell));
  for (Ring& hole : holes) face.holeRings.emplace_back(std::move(hole));
  return face;
}

class FaceLocatorTest : public testing::TestWithParam<bool> {};

TEST_P(FaceLocatorTest, AnswersAsTheWholeRingsDo) {
  // Face 0 has a long shell and a long hole; face 1, a short ring, lies in
  // the hole; face 2 overlaps face 0 and comes after it in the list.
  const bool narrow = GetParam();
  std::vector<Face> all;
  all.push_back(FaceOf(Wobbly(400, 0, 0, 10, true, narrow), {Wobbly(300, 0, 0, 4, false, narrow)}));
  all.push_back(FaceOf(Wobbly(16, 0, 0, 2, true, narrow)));
  all.push_back(FaceOf(Wobbly(200, 3, 3, 12, true, narrow)));
  const std::vector<int32_t> order{0, 1, 2};
  auto expected = [&](XY p) {
    for (int32_t f : order) {
      const Face& face = all[f];
      bool holds = RingContains(face.shell.Points(), p);
      for (const PolygonRing& hole : face.holeRings) holds = holds && !RingContains(hole.Points(), p);
      if (holds) return f;
    }
    return kNone;
  };
  FaceLocator locator(all);
  std::vector<XY> points;
  for (double x = -16; x <= 16; x += 0.37)
    for (double y = -16; y <= 16; y += 0.29) points.push_back({x, y});
  // Through vertices and at the ends of the rings' spans in y.
  for (const Face& face : all)
    for (const XY& v : face.shell.Points()) points.push_back(v), points.push_back({v.x - 0.5, v.y});
  points.push_back({0, NAN});
  for (XY p : points) ASSERT_EQ(locator.Holding(order, p), expected(p)) << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(InDoublesAndIn4ByteReals, FaceLocatorTest, testing::Bool());

}  // namespace
