#include "components/display/geos_support.h"

#include <algorithm>
#include <new>

namespace display {

double SignedArea2(const Ring& ring) {
  double sum = 0;
  for (size_t i = 1; i < ring.size(); ++i)
    sum += (ring[i - 1].x - ring[0].x) * (ring[i].y - ring[0].y) -
           (ring[i].x - ring[0].x) * (ring[i - 1].y - ring[0].y);
  return sum;
}

void Orient(Ring& ring, bool clockwise) {
  if ((SignedArea2(ring) < 0) != clockwise) std::reverse(ring.begin(), ring.end());
}

bool RingContains(const Ring& ring, XY p) {
  bool inside = false;
  for (size_t i = 1; i < ring.size(); ++i) {
    const XY& a = ring[i - 1];
    const XY& b = ring[i];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
      inside = !inside;
  }
  return inside;
}

GeosContext::GeosContext() : handle_(GEOS_init_r()) {
  if (!handle_) throw std::bad_alloc();
}
GeosContext::~GeosContext() { GEOS_finish_r(handle_); }

namespace {
GEOSCoordSequence* Sequence(GEOSContextHandle_t h, const std::vector<XY>& points) {
  static_assert(sizeof(XY) == 2 * sizeof(double));
  GEOSCoordSequence* s = GEOSCoordSeq_copyFromBuffer_r(
      h, reinterpret_cast<const double*>(points.data()), static_cast<unsigned>(points.size()), 0, 0);
  if (!s) throw std::bad_alloc();
  return s;
}
GEOSGeometry* Checked(GEOSGeometry* g) {
  if (!g) throw std::bad_alloc();
  return g;
}
}  // namespace

GEOSGeometry* NewLineString(GEOSContextHandle_t h, const std::vector<XY>& points) {
  return Checked(GEOSGeom_createLineString_r(h, Sequence(h, points)));
}

GEOSGeometry* NewPolygon(GEOSContextHandle_t h, const Ring& outer, const std::vector<Ring>& holes) {
  GEOSGeometry* shell = Checked(GEOSGeom_createLinearRing_r(h, Sequence(h, outer)));
  std::vector<GEOSGeometry*> inner;
  inner.reserve(holes.size());
  for (const Ring& hole : holes) inner.push_back(Checked(GEOSGeom_createLinearRing_r(h, Sequence(h, hole))));
  return Checked(GEOSGeom_createPolygon_r(h, shell, inner.data(), static_cast<unsigned>(inner.size())));
}

GEOSGeometry* NewPoint(GEOSContextHandle_t h, XY p) {
  return Checked(GEOSGeom_createPointFromXY_r(h, p.x, p.y));
}

GEOSGeometry* NewCollection(GEOSContextHandle_t h, int type, std::vector<GEOSGeometry*>& parts) {
  GEOSGeometry* g =
      Checked(GEOSGeom_createCollection_r(h, type, parts.data(), static_cast<unsigned>(parts.size())));
  parts.clear();
  return g;
}

std::vector<XY> PointsOf(GEOSContextHandle_t h, const GEOSGeometry* curve) {
  const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(h, curve);
  unsigned size = 0;
  if (!s || !GEOSCoordSeq_getSize_r(h, s, &size)) return {};
  std::vector<XY> points(size);
  GEOSCoordSeq_copyToBuffer_r(h, s, reinterpret_cast<double*>(points.data()), 0, 0);
  return points;
}

namespace {
template <int... Types>
void Collect(GEOSContextHandle_t h, const GEOSGeometry* g, std::vector<const GEOSGeometry*>& out) {
  const int type = GEOSGeomTypeId_r(h, g);
  if (((type == Types) || ...)) {
    if (!GEOSisEmpty_r(h, g)) out.push_back(g);
    return;
  }
  if (type == GEOS_MULTIPOLYGON || type == GEOS_MULTILINESTRING || type == GEOS_GEOMETRYCOLLECTION)
    for (int i = 0, n = GEOSGetNumGeometries_r(h, g); i < n; ++i)
      Collect<Types...>(h, GEOSGetGeometryN_r(h, g, i), out);
}
}  // namespace

std::vector<const GEOSGeometry*> PolygonsOf(GEOSContextHandle_t h, const GEOSGeometry* g) {
  std::vector<const GEOSGeometry*> out;
  if (g) Collect<GEOS_POLYGON>(h, g, out);
  return out;
}

std::vector<const GEOSGeometry*> LineStringsOf(GEOSContextHandle_t h, const GEOSGeometry* g) {
  std::vector<const GEOSGeometry*> out;
  if (g) Collect<GEOS_LINESTRING, GEOS_LINEARRING>(h, g, out);
  return out;
}

BoxTree::BoxTree(GEOSContextHandle_t h) : h_(h), tree_(GEOSSTRtree_create_r(h, 10)) {
  if (!tree_) throw std::bad_alloc();
}
BoxTree::~BoxTree() { GEOSSTRtree_destroy_r(h_, tree_); }

void BoxTree::Insert(XY low, XY high, int32_t item) {
  boxes_.push_back(Own(h_, Checked(GEOSGeom_createRectangle_r(h_, low.x, low.y, high.x, high.y))));
  GEOSSTRtree_insert_r(h_, tree_, boxes_.back().get(),
                       reinterpret_cast<void*>(static_cast<intptr_t>(item)));
}

std::vector<int32_t> BoxTree::Query(XY p) const {
  std::vector<int32_t> items;
  Geometry point = Own(h_, NewPoint(h_, p));
  GEOSSTRtree_query_r(
      h_, tree_, point.get(),
      [](void* item, void* found) {
        static_cast<std::vector<int32_t>*>(found)->push_back(
            static_cast<int32_t>(reinterpret_cast<intptr_t>(item)));
      },
      &items);
  return items;
}

}  // namespace display
