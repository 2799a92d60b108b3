// A DisplayServer created as the control creates it, the control's order of
// handing lines over, and the checks that every set of contour polygons
// must pass: closed clockwise outer rings, valid polygons with their holes,
// no overlap, and net areas that add up to the grid rectangle.
#pragma once

#include <geos_c.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "components/display/display_server.h"
#include "platform/com/runtime.h"

struct Pt {
  double x, y;
};

struct TestLine {
  float level;
  bool closed;
  std::vector<Pt> points;
  int32_t colour = 0;
  int32_t size = 1;
};

// Both x bounds come first, then both y bounds: {0, 10, 0, 10} is a square of side 10.
struct Rect {
  float x0, x1, y0, y1;
};

inline ComPtr<IDisplayServer> NewDisplay() {
  ComPtr<IDisplayServer> display;
  // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so can't stand
  // in a function that returns one.
  EXPECT_EQ(
      CoCreateInstance(CLSID_DisplayServer, nullptr, CLSCTX_ALL, IID_IDisplayServer, display.ReceiveVoid()),
      S_OK)
      << ZcomLastError();
  return display;
}

// The steps of the control's full hand-over with grid bounds.
inline void HandOver(IDisplayServer& d, const std::vector<TestLine>& lines, const std::vector<float>& levels,
                     Rect r, std::array<float, 4> corners) {
  ASSERT_EQ(d.Clear(), S_OK);
  ASSERT_EQ(d.SetLevels(levels.data(), static_cast<int32_t>(levels.size())), S_OK);
  ASSERT_EQ(d.SetLineCount(static_cast<int32_t>(lines.size())), S_OK);
  for (int32_t i = 0; i < static_cast<int32_t>(lines.size()); ++i) {
    ASSERT_EQ(d.SetLineValue(i, lines[i].level, lines[i].closed ? 1 : 0), S_OK);
    ASSERT_EQ(d.SetLineStyle(i, lines[i].colour, lines[i].size), S_OK);
    ASSERT_EQ(d.SetLinePointCount(i, static_cast<int32_t>(lines[i].points.size())), S_OK);
    for (int32_t j = 0; j < static_cast<int32_t>(lines[i].points.size()); ++j)
      ASSERT_EQ(d.SetLinePoint(i, j, static_cast<float>(lines[i].points[j].x),
                               static_cast<float>(lines[i].points[j].y)),
                S_OK);
  }
  // The corners go round the rectangle: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
  ASSERT_EQ(d.SetCornerValues(corners[0], corners[1], corners[2], corners[3]), S_OK);
  ASSERT_EQ(d.SetShowProgress(1), S_OK);
  ASSERT_EQ(d.SetGridBounds(r.x0, r.x1, r.y0, r.y1), S_OK);
}

// The holes are indices into the same list of polygons, not rings of their own. The area is that
// of the outer ring alone, the net area is what remains without the holes.
struct ReadPolygon {
  std::vector<Pt> outer;
  std::vector<int32_t> holes;
  float minValue, maxValue, area, netArea;
};

inline std::vector<ReadPolygon> ReadPolygons(IDisplayServer& d) {
  // If the call fails and leaves the count at −1, the list is empty and the loop doesn't run.
  int32_t count = -1;
  EXPECT_EQ(d.GetPolygonCount(&count), S_OK);
  std::vector<ReadPolygon> polygons(static_cast<size_t>(std::max(count, 0)));
  for (int32_t p = 0; p < count; ++p) {
    ReadPolygon& polygon = polygons[p];
    int32_t n = 0, holes = 0;
    EXPECT_EQ(d.GetPolygonInfo(p, &n, &polygon.minValue, &polygon.maxValue, &polygon.area, &polygon.netArea),
              S_OK);
    for (int32_t i = 0; i < n; ++i) {
      float x, y;
      d.GetPolygonPoint(p, i, &x, &y);
      polygon.outer.push_back({x, y});
    }
    d.GetPolygonHoleCount(p, &holes);
    for (int32_t h = 0; h < holes; ++h) {
      // An index that the call leaves unset stays −1, which PolygonGeometries skips.
      int32_t index = -1;
      d.GetHolePolygonIndex(p, h, &index);
      polygon.holes.push_back(index);
    }
  }
  return polygons;
}

// Every value a caller can read equal, to the last bit.
inline void ExpectSamePolygons(const std::vector<ReadPolygon>& got,
                               const std::vector<ReadPolygon>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t p = 0; p < got.size(); ++p) {
    SCOPED_TRACE(testing::Message() << "polygon " << p);
    EXPECT_EQ(got[p].holes, expected[p].holes);
    EXPECT_EQ(got[p].minValue, expected[p].minValue);
    EXPECT_EQ(got[p].maxValue, expected[p].maxValue);
    EXPECT_EQ(got[p].area, expected[p].area);
    EXPECT_EQ(got[p].netArea, expected[p].netArea);
    ASSERT_EQ(got[p].outer.size(), expected[p].outer.size());
    for (size_t i = 0; i < got[p].outer.size(); ++i) {
      EXPECT_EQ(got[p].outer[i].x, expected[p].outer[i].x);
      EXPECT_EQ(got[p].outer[i].y, expected[p].outer[i].y);
    }
  }
}

// Shoelace sum over a ring whose last point repeats its first; no closing edge is added. Clockwise
// with y up comes out negative: (0,0), (0,1), (1,1), (1,0), (0,0) sums to −2 and gives −1.
inline double SignedArea(const std::vector<Pt>& ring) {
  double sum = 0;
  for (size_t i = 1; i < ring.size(); ++i) sum += ring[i - 1].x * ring[i].y - ring[i].x * ring[i - 1].y;
  return sum / 2;
}

// GEOS geometry of each polygon: its outer ring less its hole polygons.
class PolygonGeometries {
 public:
  explicit PolygonGeometries(const std::vector<ReadPolygon>& polygons) : h_(GEOS_init_r()) {
    for (const ReadPolygon& p : polygons) {
      std::vector<GEOSGeometry*> holes;
      for (int32_t hole : p.holes)
        if (hole >= 0 && hole < static_cast<int32_t>(polygons.size()))
          holes.push_back(Ring(polygons[hole].outer));
      // The new polygon takes ownership of its shell and hole rings. That is why each hole is
      // built afresh from the other polygon's outer ring, and why only the polygons are kept for
      // the destructor.
      geometries_.push_back(
          GEOSGeom_createPolygon_r(h_, Ring(p.outer), holes.data(), static_cast<unsigned>(holes.size())));
    }
  }
  ~PolygonGeometries() {
    // The geometries must go before the context they were made in.
    for (GEOSGeometry* g : geometries_) GEOSGeom_destroy_r(h_, g);
    GEOS_finish_r(h_);
  }
  GEOSContextHandle_t h() const { return h_; }
  const std::vector<GEOSGeometry*>& geometries() const { return geometries_; }
  // The polygon that holds (x, y) strictly inside, or −1.
  int Locate(double x, double y) const {
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h_, x, y);
    int found = -1;
    // GEOS answers 0 for a point on the boundary and 2 for an error, so only 1 counts as a hit.
    // The first hit ends the search.
    for (size_t i = 0; i < geometries_.size() && found < 0; ++i)
      if (GEOSContains_r(h_, geometries_[i], point) == 1) found = static_cast<int>(i);
    GEOSGeom_destroy_r(h_, point);
    return found;
  }

 private:
  GEOSGeometry* Ring(const std::vector<Pt>& points) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(points.size()), 2);
    for (unsigned i = 0; i < points.size(); ++i) GEOSCoordSeq_setXY_r(h_, s, i, points[i].x, points[i].y);
    // The ring takes over the coordinate sequence, which is therefore not destroyed here.
    return GEOSGeom_createLinearRing_r(h_, s);
  }
  GEOSContextHandle_t h_;
  std::vector<GEOSGeometry*> geometries_;
};

// Closed clockwise rings, valid polygons, areas as reported, no overlap, and
// a tiling of the rectangle.
inline void ExpectTiling(const std::vector<ReadPolygon>& polygons, Rect r) {
  ASSERT_FALSE(polygons.empty());
  PolygonGeometries g(polygons);
  // Widened before subtracting: bounds of −3e38 and 3e38 are 6e38 apart, which a float can't hold.
  const double rectangle = (static_cast<double>(r.x1) - r.x0) * (static_cast<double>(r.y1) - r.y0);
  double net = 0;
  for (size_t p = 0; p < polygons.size(); ++p) {
    SCOPED_TRACE(testing::Message() << "polygon " << p);
    const ReadPolygon& polygon = polygons[p];
    ASSERT_GE(polygon.outer.size(), 4u);
    EXPECT_EQ(polygon.outer.front().x, polygon.outer.back().x);
    EXPECT_EQ(polygon.outer.front().y, polygon.outer.back().y);
    EXPECT_LT(SignedArea(polygon.outer), 0) << "clockwise with y up";
    // The tolerance grows with the rectangle: 10 by 10 allows a difference of 0.01.
    EXPECT_NEAR(polygon.area, -SignedArea(polygon.outer), 1e-4 * rectangle);
    EXPECT_EQ(GEOSisValid_r(g.h(), g.geometries()[p]), 1) << GEOSisValidReason_r(g.h(), g.geometries()[p]);
    double area = 0;
    GEOSArea_r(g.h(), g.geometries()[p], &area);
    EXPECT_NEAR(polygon.netArea, area, 1e-4 * rectangle);
    EXPECT_LE(polygon.minValue, polygon.maxValue);
    // Net areas count the ground in a hole once, through the polygons that fill it: a face of 10
    // with a hole of 3 adds 7, and its filling adds the other 3.
    net += polygon.netArea;
  }
  EXPECT_NEAR(net, rectangle, 1e-5 * rectangle) << "the polygons tile the rectangle";
  GEOSGeometry* all = GEOSGeom_createCollection_r(g.h(), GEOS_GEOMETRYCOLLECTION, nullptr, 0);
  std::vector<GEOSGeometry*> clones;
  // A collection owns its members, and g destroys its own geometries, so clones go in; otherwise
  // each polygon would be destroyed twice.
  for (GEOSGeometry* p : g.geometries()) clones.push_back(GEOSGeom_clone_r(g.h(), p));
  GEOSGeom_destroy_r(g.h(), all);
  all = GEOSGeom_createCollection_r(g.h(), GEOS_GEOMETRYCOLLECTION, clones.data(),
                                    static_cast<unsigned>(clones.size()));
  // The union counts shared ground once: two unit squares that overlap by 0.2 sum to 2 but unite
  // to 1.8. The sum alone would miss an overlap made up for by an equal gap.
  GEOSGeometry* united = GEOSUnaryUnion_r(g.h(), all);
  double unionArea = 0;
  GEOSArea_r(g.h(), united, &unionArea);
  EXPECT_NEAR(unionArea, net, 1e-5 * rectangle) << "no polygon overlaps another";
  // Both go before g's destructor ends the context; destroying the collection also frees the
  // clones.
  GEOSGeom_destroy_r(g.h(), united);
  GEOSGeom_destroy_r(g.h(), all);
}
