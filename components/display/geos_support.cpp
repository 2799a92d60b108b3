/*
 * Passes point lists to GEOS and brings the results back as point lists. The New functions copy
 * points into raw geometries that the caller must own, usually through Own, while PointsOf copies
 * coordinates out again. PolygonsOf and LineStringsOf return pointers borrowed from the geometry
 * they walk, so that geometry must outlive them. On top of these, SnapRoundNode cuts lines at
 * their crossings, Polygonize turns such edges into faces, and Merged joins two faces into one. A
 * null from a constructor becomes std::bad_alloc, and a null from a computation becomes
 * std::runtime_error.
 */
#include "components/display/geos_support.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace display {

void Orient(Ring& ring, bool clockwise) {
  // A negative area means clockwise. A ring of zero area counts as counter-clockwise, so it is
  // reversed when clockwise is asked for. Reversing keeps a closed ring closed, since its first
  // and last points are equal.
  if ((SignedArea2(ring) < 0) != clockwise) std::reverse(ring.begin(), ring.end());
}

GeosContext::GeosContext() : handle_(GEOS_init_r()) {
  if (!handle_) throw std::bad_alloc();
}
// Every Geometry keeps this handle in its deleter, so all of them must be destroyed before the
// context.
GeosContext::~GeosContext() { GEOS_finish_r(handle_); }

namespace {
GEOSCoordSequence* Sequence(GEOSContextHandle_t h, std::span<const XY> points) {
  // The points are read as one run of doubles, x then y, which holds only while XY has no padding
  // or further members.
  static_assert(sizeof(XY) == 2 * sizeof(double));
  GEOSCoordSequence* s = GEOSCoordSeq_copyFromBuffer_r(h, reinterpret_cast<const double*>(points.data()),
                                                       static_cast<unsigned>(points.size()), 0, 0);
  if (!s) throw std::bad_alloc();
  return s;
}
GEOSGeometry* Checked(GEOSGeometry* g) {
  if (!g) throw std::bad_alloc();
  return g;
}
// GEOS answers null for an operation that failed.
GEOSGeometry* Computed(GEOSGeometry* g) {
  if (!g) throw std::runtime_error("a GEOS operation failed");
  return g;
}
}  // namespace

GEOSGeometry* NewLineString(GEOSContextHandle_t h, std::span<const XY> points) {
  // The line string takes over the sequence, so the sequence is not destroyed here.
  return Checked(GEOSGeom_createLineString_r(h, Sequence(h, points)));
}

std::vector<const Ring*> Pointers(const std::vector<Ring>& rings) {
  std::vector<const Ring*> pointers;
  pointers.reserve(rings.size());
  // The pointers lead into rings and hold only while that vector lives and is not resized.
  for (const Ring& ring : rings) pointers.push_back(&ring);
  return pointers;
}

GEOSGeometry* NewPolygon(GEOSContextHandle_t h, const Ring& outer, const std::vector<Ring>& holes) {
  return NewPolygon(h, outer, Pointers(holes));
}

GEOSGeometry* NewPolygon(GEOSContextHandle_t h, const Ring& outer, const std::vector<const Ring*>& holes) {
  GEOSGeometry* shell = Checked(GEOSGeom_createLinearRing_r(h, Sequence(h, outer)));
  std::vector<GEOSGeometry*> inner;
  inner.reserve(holes.size());
  for (const Ring* hole : holes) inner.push_back(Checked(GEOSGeom_createLinearRing_r(h, Sequence(h, *hole))));
  // The polygon takes over the shell and the holes, but not the array that lists them, which inner
  // frees.
  return Checked(GEOSGeom_createPolygon_r(h, shell, inner.data(), static_cast<unsigned>(inner.size())));
}

GEOSGeometry* NewPoint(GEOSContextHandle_t h, XY p) {
  return Checked(GEOSGeom_createPointFromXY_r(h, p.x, p.y));
}

GEOSGeometry* NewCollection(GEOSContextHandle_t h, int type, std::vector<GEOSGeometry*>& parts) {
  GEOSGeometry* g =
      Checked(GEOSGeom_createCollection_r(h, type, parts.data(), static_cast<unsigned>(parts.size())));
  // The collection now owns the parts; emptying the list keeps the caller from using or destroying
  // them a second time.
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
  // Collections are searched to any depth. A geometry of another type, such as a point, adds
  // nothing.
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

namespace {

Ring ExteriorRingOf(GEOSContextHandle_t h, const GEOSGeometry* polygon) {
  return PointsOf(h, GEOSGetExteriorRing_r(h, polygon));
}

// Moves points on the snapped sides of the rectangle onto its true sides.
struct SideRemap {
  double from, to;
  void Apply(double& v) const {
    if (v == from) v = to;
  }
};

}  // namespace

std::vector<std::vector<XY>> SnapRoundNode(GEOSContextHandle_t h,
                                           const std::vector<std::span<const XY>>& lines,
                                           const GridRectangle& r, double grid, bool withSides) {
  std::vector<GEOSGeometry*> parts;
  parts.reserve(lines.size() + 1);
  for (std::span<const XY> line : lines) parts.push_back(NewLineString(h, line));
  if (withSides)
    parts.push_back(NewLineString(
        h, std::vector<XY>{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}, {r.x0, r.y0}}));
  Geometry all = Own(h, NewCollection(h, GEOS_MULTILINESTRING, parts));
  // The union splits the lines where they meet and keeps stretches that several lines share only
  // once, with all coordinates on the grid.
  Geometry noded = Own(h, Computed(GEOSUnaryUnionPrec_r(h, all.get(), grid)));
  // Snapping moves every point by less than half a grid step and keeps
  // their order, so the points on a snapped side are those on the side.
  auto snapped = [grid](double v) { return std::round(v / grid) * grid; };
  // With grid 0.25, a side at 10.4 snaps to round(41.6) * 0.25 = 10.5, so a noded x of 10.5 is put
  // back to 10.4. The match is exact, with no tolerance.
  const SideRemap xs[2] = {{snapped(r.x0), r.x0}, {snapped(r.x1), r.x1}};
  const SideRemap ys[2] = {{snapped(r.y0), r.y0}, {snapped(r.y1), r.y1}};
  auto alongSide = [&r](XY p, XY q) {
    return (p.x == q.x && (p.x == r.x0 || p.x == r.x1)) || (p.y == q.y && (p.y == r.y0 || p.y == r.y1));
  };
  std::vector<std::vector<XY>> edges;
  for (const GEOSGeometry* edge : LineStringsOf(h, noded.get())) {
    std::vector<XY> e = PointsOf(h, edge);
    if (e.size() < 2) continue;
    if (!withSides) {
      edges.push_back(std::move(e));
      continue;
    }
    // This must come before alongSide, which compares with the true sides and would miss points
    // still on the snapped ones.
    for (XY& p : e)
      for (int k = 0; k < 2; ++k) xs[k].Apply(p.x), ys[k].Apply(p.y);
    // The stretches along the sides are left out: the sides are added whole.
    for (size_t k = 0; k + 1 < e.size();) {
      if (alongSide(e[k], e[k + 1])) {
        ++k;
        continue;
      }
      size_t end = k + 1;
      while (end + 1 < e.size() && !alongSide(e[end], e[end + 1])) ++end;
      // For points 0 to 5 with only segment 2-3 along a side, the first run ends at point 2, the
      // segment is skipped, and the second run covers points 3 to 5.
      edges.emplace_back(e.begin() + k, e.begin() + end + 1);
      k = end;
    }
  }
  return edges;
}

namespace {
PolygonizedFace FaceOf(GEOSContextHandle_t h, const GEOSGeometry* polygon) {
  PolygonizedFace face;
  face.shell = ExteriorRingOf(h, polygon);
  Orient(face.shell, true);
  // Only the shell is measured; the holes are not subtracted.
  face.area = RingArea(face.shell);
  for (int k = 0, n = GEOSGetNumInteriorRings_r(h, polygon); k < n; ++k) {
    face.holes.push_back(PointsOf(h, GEOSGetInteriorRingN_r(h, polygon, k)));
    Orient(face.holes.back(), false);
  }
  return face;
}
}  // namespace

std::vector<PolygonizedFace> Polygonize(GEOSContextHandle_t h,
                                        const std::vector<std::span<const XY>>& edges) {
  std::vector<Geometry> lines;
  std::vector<const GEOSGeometry*> parts;
  lines.reserve(edges.size());
  parts.reserve(edges.size());
  for (std::span<const XY> e : edges) {
    lines.push_back(Own(h, NewLineString(h, e)));
    // GEOSPolygonize_r only borrows its inputs, so lines keeps ownership and frees them on return.
    parts.push_back(lines.back().get());
  }
  Geometry faces = Own(h, Computed(GEOSPolygonize_r(h, parts.data(), static_cast<unsigned>(parts.size()))));
  std::vector<PolygonizedFace> result;
  // FaceOf copies the coordinates, so the result stays valid after faces is destroyed.
  for (const GEOSGeometry* polygon : PolygonsOf(h, faces.get())) result.push_back(FaceOf(h, polygon));
  return result;
}

std::optional<PolygonizedFace> Merged(GEOSContextHandle_t h, const PolygonizedFace& a,
                                      const PolygonizedFace& b) {
  Geometry first = Own(h, NewPolygon(h, a.shell, a.holes));
  Geometry second = Own(h, NewPolygon(h, b.shell, b.holes));
  Geometry both = Own(h, Computed(GEOSUnion_r(h, first.get(), second.get())));
  const std::vector<const GEOSGeometry*> polygons = PolygonsOf(h, both.get());
  // Faces that touch only at a point, or not at all, stay two polygons in the union and give no
  // result.
  if (polygons.size() != 1) return std::nullopt;
  return FaceOf(h, polygons[0]);
}

XY InteriorPoint(GEOSContextHandle_t h, const Ring& shell, const std::vector<Ring>& holes) {
  Geometry polygon = Own(h, NewPolygon(h, shell, holes));
  Geometry point = Own(h, Computed(GEOSPointOnSurface_r(h, polygon.get())));
  // The shell must not be empty, as its first point is read here before GEOS overwrites the
  // coordinates.
  XY p = shell.front();
  GEOSGeomGetX_r(h, point.get(), &p.x);
  GEOSGeomGetY_r(h, point.get(), &p.y);
  return p;
}

}  // namespace display
