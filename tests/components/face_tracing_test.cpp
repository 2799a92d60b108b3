// The traced faces of edges in the unit square of side 4 must be GEOS's
// polygonized faces, ring for ring, point for point and in order, also where
// parts hang from the rest by one point or by one edge; where that takes
// geometry the tracer leaves the edges to GEOS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "components/display/face_tracing.h"
#include "components/display/polygon_faces.h"

namespace {

using display::GeosContext;
using display::GridRectangle;
using display::Polygonize;
using display::PolygonizedFace;
using display::PolygonRing;
using display::Ring;
using display::TracedEdge;
using display::TracedFace;
using display::TraceFaces;
using display::TraceFacesInFrame;
using display::TracedInFrame;
using display::XY;

struct Fixture {
  std::string name;
  std::vector<std::vector<XY>> lines;  // inside the square, ends on its sides or on each other
};

// The perimeter position of a point on the square's sides, counter-clockwise from (0, 0).
double Around(XY p) {
  if (p.y == 0) return p.x;
  if (p.x == 4) return 4 + p.y;
  if (p.y == 4) return 12 - p.x;
  return 16 - p.y;
}

// The lines, then the square's sides cut at the lines' ends on them.
std::vector<std::vector<XY>> EdgesOf(const Fixture& f) {
  std::vector<std::vector<XY>> edges = f.lines;
  std::vector<XY> stops{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  for (const std::vector<XY>& line : f.lines)
    for (XY end : {line.front(), line.back()})
      if (end.x == 0 || end.x == 4 || end.y == 0 || end.y == 4) stops.push_back(end);
  std::sort(stops.begin(), stops.end(), [](XY a, XY b) { return Around(a) < Around(b); });
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  for (size_t i = 0; i < stops.size(); ++i) edges.push_back({stops[i], stops[(i + 1) % stops.size()]});
  return edges;
}

std::vector<std::span<const XY>> Spans(const std::vector<std::vector<XY>>& edges) {
  return {edges.begin(), edges.end()};
}

size_t HoleCount(const std::vector<TracedFace>& faces) {
  size_t holes = 0;
  for (const TracedFace& f : faces) holes += f.holes.size();
  return holes;
}

std::vector<Ring> PointsOf(const std::vector<PolygonRing>& rings) {
  std::vector<Ring> points;
  for (const PolygonRing& ring : rings) points.push_back(ring.Points());
  return points;
}

// Each segment of each face's rings, with the face.
using FaceSegments = std::multiset<std::tuple<int32_t, double, double, double, double>>;

FaceSegments SegmentsOfRings(const std::vector<TracedFace>& faces) {
  FaceSegments segments;
  for (int32_t f = 0; f < static_cast<int32_t>(faces.size()); ++f) {
    std::vector<Ring> rings{faces[f].shell.Points()};
    for (const PolygonRing& hole : faces[f].holes) rings.push_back(hole.Points());
    for (const Ring& ring : rings)
      for (size_t k = 1; k < ring.size(); ++k)
        segments.insert({f, ring[k - 1].x, ring[k - 1].y, ring[k].x, ring[k].y});
  }
  return segments;
}

FaceSegments SegmentsOfEdges(const std::vector<TracedEdge>& edges) {
  FaceSegments segments;
  for (const TracedEdge& edge : edges)
    for (size_t k = 1; k < edge.points.size(); ++k) {
      const XY a = edge.points[k - 1], b = edge.points[k];
      if (edge.forward >= 0) segments.insert({edge.forward, a.x, a.y, b.x, b.y});
      if (edge.backward >= 0) segments.insert({edge.backward, b.x, b.y, a.x, a.y});
    }
  return segments;
}

TEST(FaceTracing, TracesTheRingsThatGeosPolygonizes) {
  const std::vector<Fixture> fixtures{
      {"a line across", {{{0, 2}, {2, 2.5}, {4, 2}}}},
      // Rings through points that are no 4-byte reals keep their doubles.
      {"a line across through doubles", {{{0, 2.1}, {2, 2.6}, {4, 2.1}}}},
      // GEOS leaves out edges with a loose end, then those that left loose.
      {"a line across with a forked spike",
       {{{0, 2}, {2, 2}}, {{2, 2}, {4, 2}}, {{2, 2}, {2, 3}}, {{2, 3}, {1.5, 3.5}}, {{2, 3}, {2.5, 3.5}}}},
      // The face around the loop touches itself where the loop hangs.
      {"a loop hanging from a side", {{{0, 3}, {4, 3}}, {{2, 0}, {1, 1}, {2, 2}, {3, 1}, {2, 0}}}},
      // A loop hangs from a loop that hangs from a line, and two loops
      // hang from one point of a side, drawn in either direction.
      {"loops hanging from loops and from one point",
       {{{0, 2}, {2, 2}},
        {{4, 2}, {2, 2}},
        {{2, 2}, {1.5, 3}},
        {{1.5, 3}, {2.5, 3}, {2, 2}},
        {{1.5, 3}, {1, 3.5}, {1.5, 3.75}, {1.5, 3}},
        {{3, 0}, {2.5, 0.5}, {3, 1}, {3, 0}},
        {{3, 0}, {3.25, 1}, {3.5, 0.5}, {3, 0}}}},
      // GEOS leaves out an edge with one face on both sides, and the part
      // that hung by it is a hole of the face around it.
      {"a loop hanging by an edge", {{{2, 0}, {2, 1}}, {{2, 1}, {1.5, 1.5}, {2.5, 1.5}, {2, 1}}}},
      {"loops hanging by edges from a line, from a loop and beside a hanging loop",
       {{{0, 2}, {1, 2}},
        {{1, 2}, {3, 2}},
        {{3, 2}, {4, 2}},
        {{1, 2}, {1, 2.5}},
        {{1, 2.5}, {0.5, 3}, {1, 3}},
        {{1, 3}, {1.5, 3}, {1, 2.5}},
        {{1, 3}, {1, 3.25}},
        {{1, 3.25}, {0.75, 3.5}, {1.25, 3.5}, {1, 3.25}},
        {{3, 2}, {2.5, 2.5}, {3.5, 2.5}, {3, 2}},
        {{2, 0}, {2, 0.5}},
        {{2, 0.5}, {1.5, 1}, {2.5, 1}, {2, 0.5}}}},
  };
  GeosContext geos;
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    const std::vector<std::vector<XY>> edges = EdgesOf(f);
    const std::optional<std::vector<TracedFace>> traced = TraceFaces(Spans(edges));
    ASSERT_TRUE(traced.has_value());
    const std::vector<PolygonizedFace> polygonized = Polygonize(geos.get(), Spans(edges));
    ASSERT_EQ(traced->size(), polygonized.size());
    for (size_t i = 0; i < polygonized.size(); ++i) {
      SCOPED_TRACE("face " + std::to_string(i));
      EXPECT_EQ((*traced)[i].shell.Points(), polygonized[i].shell);
      EXPECT_EQ(PointsOf((*traced)[i].holes), polygonized[i].holes);
      EXPECT_EQ((*traced)[i].area, polygonized[i].area);
    }
    if (f.name.rfind("a line across", 0) != 0) {
      EXPECT_GT(HoleCount(*traced), 0u);
    }
    // The traced edges run both ways are the faces' rings, segment for
    // segment, each way with the face it names on its right.
    std::vector<TracedEdge> tracedEdges;
    ASSERT_TRUE(TraceFaces(Spans(edges), &tracedEdges).has_value());
    EXPECT_EQ(SegmentsOfEdges(tracedEdges), SegmentsOfRings(*traced));
  }
}

TEST(FaceTracing, LeavesToGeosWhatTakesGeometry) {
  const std::vector<Fixture> fixtures{
      {"a loop apart", {{{0, 3}, {4, 3}}, {{2, 1}, {1.5, 1.5}, {2.5, 1.5}, {2, 1}}}},
      {"an edge without length", {{{0, 3}, {4, 3}}, {{2, 3}, {2, 3}}}},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    const std::vector<std::vector<XY>> edges = EdgesOf(f);
    EXPECT_FALSE(TraceFaces(Spans(edges)).has_value());
  }
}

// A cluster apart from the rectangle is polygonized inside a frame, after
// its lines are noded. Closed lines that cross themselves, with spikes and
// bridges as snapping leaves them, must give GEOS's faces of the noded
// edges and the frame, ring for ring, point for point and in order.
TEST(FaceTracing, TracesTheFacesInAFrameThatGeosPolygonizes) {
  const std::vector<XY> frame{{-1, -1}, {5, -1}, {5, 5}, {-1, 5}, {-1, -1}};
  const std::vector<XY> bowtie{{1, 1}, {3, 3}, {3, 1}, {1, 3}, {1, 1}};
  const std::vector<XY> low{{0.5, 0.5}, {1.5, 0.5}, {1, 1.5}, {0.5, 0.5}};
  const std::vector<XY> high{{2.5, 2.5}, {3.5, 2.5}, {3, 3.5}, {2.5, 2.5}};
  struct Case {
    std::string name;
    std::vector<std::vector<XY>> lines;  // noded together
    bool traced;
  };
  const std::vector<Case> cases{
      // The ring around the edges touches itself where the line crosses.
      {"a line crossing itself once", {bowtie}, true},
      {"a star", {{{2, 4}, {0.8, 0.3}, {3.9, 2.6}, {0.1, 2.6}, {3.2, 0.3}, {2, 4}}}, true},
      {"a curl inside a loop",
       {{{0.5, 0.5}, {3.5, 0.5}, {3.5, 3.5}, {2.5, 3.5}, {2.5, 1.5}, {1.5, 2.5}, {3, 2.5}, {3, 3.5}, {0.5, 3.5},
         {0.5, 0.5}}},
       true},
      // A spike that forks: its two ends go first, then its stem.
      {"spikes", {bowtie, {{3, 3}, {3.5, 3.5}}, {{3.5, 3.5}, {3.75, 3.5}}, {{3.5, 3.5}, {3.5, 3.9}}, {{1, 1}, {1.5, 0.5}}},
       true},
      // Parts that hung from each other by an edge lie side by side.
      {"loops joined by an edge", {low, high, {{1, 1.5}, {2.5, 2.5}}}, true},
      {"loops apart", {low, high}, false},
  };
  GeosContext geos;
  int32_t facesInside = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<XY>> edges =
        display::SnapRoundNode(geos.get(), Spans(c.lines), GridRectangle{0, 4, 0, 4}, 1.0 / 1024, false);
    const std::optional<TracedInFrame> traced = TraceFacesInFrame(Spans(edges), frame);
    ASSERT_EQ(traced.has_value(), c.traced);
    if (!traced) continue;
    const std::vector<PolygonizedFace>& faces = traced->faces;
    edges.push_back(frame);
    const std::vector<PolygonizedFace> polygonized = Polygonize(geos.get(), Spans(edges));
    ASSERT_EQ(faces.size(), polygonized.size());
    EXPECT_GE(faces.size(), 3u);
    for (size_t i = 0; i < polygonized.size(); ++i) {
      SCOPED_TRACE("face " + std::to_string(i));
      EXPECT_EQ(faces[i].shell, polygonized[i].shell);
      EXPECT_EQ(faces[i].holes, polygonized[i].holes);
      EXPECT_EQ(std::memcmp(&faces[i].area, &polygonized[i].area, sizeof(double)), 0);
    }
    // The faces along the frame's holes, as their shared segments give them.
    const int32_t framed = static_cast<int32_t>(faces.size()) - 1;
    std::vector<int32_t> along;
    for (int32_t f = 0; f < framed; ++f)
      if (traced->alongOutline.at(f)) along.push_back(f);
    EXPECT_EQ(along, display::FacesInHoles(faces, {&framed, 1}, 0)[0]);
    facesInside += framed - static_cast<int32_t>(along.size());
  }
  EXPECT_GT(facesInside, 0);  // a face that no hole of the frame's face touches
}

// Traced faces as the builder adds them: a face's hole lists the faces
// that fill it, numbered after the faces already there and in order,
// whatever lies beside the hole or far from it.
TEST(FaceTracing, AddedFacesListTheFacesThatFillTheirHoles) {
  auto face = [](Ring shell, std::vector<Ring> holes = {}) {
    std::vector<PolygonRing> kept;
    for (Ring& hole : holes) kept.emplace_back(std::move(hole));
    const display::Box box(shell);
    const double area = display::RingArea(shell);
    return TracedFace(box, PolygonRing(std::move(shell)), std::move(kept), area);
  };
  std::vector<TracedFace> faces;
  faces.push_back(face({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
                       {{{4, 4}, {5, 4}, {6, 4}, {6, 6}, {5, 6}, {4, 6}, {4, 4}}}));
  faces.push_back(face({{20, 20}, {20, 30}, {30, 30}, {30, 20}, {20, 20}}));  // far away
  faces.push_back(face({{4, 4}, {4, 6}, {5, 6}, {5, 4}, {4, 4}}));            // the hole's left half
  faces.push_back(face({{6, 6}, {6, 8}, {8, 8}, {8, 6}, {6, 6}}));            // at the hole's corner
  faces.push_back(face({{5, 4}, {5, 6}, {6, 6}, {6, 4}, {5, 4}}));            // its right half
  std::vector<display::Face> all(1);
  display::Component component;
  display::AddFaces(faces, component, all);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[1].holes, (std::vector<int32_t>{3, 5}));
  for (size_t f = 2; f < all.size(); ++f) EXPECT_TRUE(all[f].holes.empty()) << f;
}

}  // namespace
