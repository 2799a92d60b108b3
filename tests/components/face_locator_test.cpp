// Which face holds a point: the locator's strips of a long ring must give
// the ray-crossing answer of the whole ring, on and between its vertices,
// with the rings kept in doubles or in 4-byte reals, when several threads
// ask at once, and for a later locator that the strips serve.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "components/display/polygon_faces.h"

namespace {

using display::Box;
using display::Face;
using display::FaceLocator;
using display::FaceStrips;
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

// Face 0 has a long shell and a long hole; face 1, a short ring, lies in
// the hole; face 2 overlaps face 0 and comes after it in the list. The
// points lie on a lattice over all three, on their vertices and beside them.
struct Scene {
  std::vector<Face> all;
  std::vector<int32_t> order{0, 1, 2};
  std::vector<XY> points;

  explicit Scene(bool narrow) {
    all.push_back(FaceOf(Wobbly(400, 0, 0, 10, true, narrow), {Wobbly(300, 0, 0, 4, false, narrow)}));
    all.push_back(FaceOf(Wobbly(16, 0, 0, 2, true, narrow)));
    all.push_back(FaceOf(Wobbly(200, 3, 3, 12, true, narrow)));
    for (double x = -16; x <= 16; x += 0.37)
      for (double y = -16; y <= 16; y += 0.29) points.push_back({x, y});
    // Through vertices and at the ends of the rings' spans in y.
    for (const Face& face : all)
      for (const XY& v : face.shell.Points()) points.push_back(v), points.push_back({v.x - 0.5, v.y});
    points.push_back({0, NAN});
  }

  int32_t Expected(XY p) const {
    for (int32_t f : order) {
      const Face& face = all[f];
      bool holds = RingContains(face.shell.Points(), p);
      for (const PolygonRing& hole : face.holeRings) holds = holds && !RingContains(hole.Points(), p);
      if (holds) return f;
    }
    return kNone;
  }
};

class FaceLocatorTest : public testing::TestWithParam<bool> {};

TEST_P(FaceLocatorTest, AnswersAsTheWholeRingsDo) {
  const Scene scene(GetParam());
  FaceStrips strips;
  const FaceLocator locator(scene.all, strips);
  for (XY p : scene.points)
    ASSERT_EQ(locator.Holding(scene.order, p), scene.Expected(p)) << p.x << ", " << p.y;
}

// Threads that start together ask about the same rings first, so that one
// builds a ring's strips while the others wait for them or ask about other
// rings.
TEST_P(FaceLocatorTest, AnswersAsTheWholeRingsDoOnSeveralThreadsAtOnce) {
  const Scene scene(GetParam());
  FaceStrips strips;
  const FaceLocator locator(scene.all, strips);
  constexpr int kThreads = 4;
  std::vector<int> wrong(kThreads, 0);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ++ready;
      while (ready < kThreads) std::this_thread::yield();
      for (size_t i = 0; i < scene.points.size(); ++i) {
        const XY p = scene.points[(i + t * scene.points.size() / (2 * kThreads)) % scene.points.size()];
        wrong[t] += locator.Holding(scene.order, p) != scene.Expected(p);
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// A ring of many points, as the rectangle's faces have on busy grids: its
// many strips must each hold every segment that spans them.
TEST_P(FaceLocatorTest, AnswersAsTheWholeRingDoesForAVeryLongRing) {
  const std::vector<Face> all{FaceOf(Wobbly(150000, 0, 0, 10, true, GetParam()))};
  const Ring shell = all[0].shell.Points();
  std::vector<XY> points;
  for (double x = -12; x <= 12; x += 1.7)
    for (double y = -12; y <= 12; y += 1.9) points.push_back({x, y});
  for (size_t k = 0; k < shell.size(); k += 4999)
    points.push_back(shell[k]), points.push_back({shell[k].x - 0.01, shell[k].y});
  FaceStrips strips;
  const FaceLocator locator(all, strips);
  const std::vector<int32_t> only{0};
  int wrong = 0;
  for (XY p : points) wrong += locator.Holding(only, p) != (RingContains(shell, p) ? 0 : kNone);
  EXPECT_EQ(wrong, 0);
}

// The strips are kept by face, not by place in the list asked about, and
// hold no pointer into the faces, which may move as faces are added.
TEST_P(FaceLocatorTest, StripsServeALaterLocatorAfterFacesAreAdded) {
  Scene scene(GetParam());
  FaceStrips strips;
  {
    const FaceLocator first(scene.all, strips);
    for (XY p : scene.points) ASSERT_EQ(first.Holding(scene.order, p), scene.Expected(p));
  }
  scene.all.push_back(FaceOf(Wobbly(500, -2, 1, 9, true, GetParam())));
  scene.order = {3, 0, 1, 2};
  const FaceLocator second(scene.all, strips);
  for (XY p : scene.points) ASSERT_EQ(second.Holding(scene.order, p), scene.Expected(p)) << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(InDoublesAndIn4ByteReals, FaceLocatorTest, testing::Bool());

}  // namespace
