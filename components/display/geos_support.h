// Thin ownership and conversion helpers over the GEOS C API: one context per
// user, geometries owned by unique pointers, rings as plain point lists.
#pragma once

#include <geos_c.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace display {

struct XY {
  double x, y;
  bool operator==(const XY&) const = default;
};
using Ring = std::vector<XY>;  // closed: the first point repeated at the end

// A point whose coordinates are 4-byte reals, in half the room of XY. It is
// read only as an XY, into which it converts exactly, so that no arithmetic
// runs on its coordinates in 4-byte reals by mistake.
struct FloatXY {
  float fx, fy;
  constexpr operator XY() const { return {fx, fy}; }
  bool operator==(const FloatXY&) const = default;
  // The nearest such point to one within their range; p itself when both
  // its coordinates are 4-byte reals.
  static constexpr FloatXY Nearest(XY p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }
  static bool Holds(double v) { return std::abs(v) <= FLT_MAX && static_cast<float>(v) == v; }
  static bool Holds(XY p) { return Holds(p.x) && Holds(p.y); }
};

struct GridRectangle {
  double x0, x1, y0, y1;
};

// Points and segments as keys of hash maps, compared exactly.
struct SegmentKey {
  XY a, b;
  bool operator==(const SegmentKey&) const = default;
};
struct SegmentKeyHash {
  size_t operator()(const SegmentKey& k) const {
    uint64_t bits[4];
    std::memcpy(bits, &k, sizeof bits);
    uint64_t h = 1469598103934665603ull;
    for (uint64_t b : bits) h = (h ^ b) * 1099511628211ull;
    return h ^ (h >> 29);
  }
};
struct PointHash {
  size_t operator()(const XY& p) const { return SegmentKeyHash()({p, p}); }
};
inline bool Before(XY a, XY b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }
// The same key for both directions of a segment.
inline SegmentKey Unordered(XY a, XY b) { return Before(a, b) ? SegmentKey{a, b} : SegmentKey{b, a}; }

// The bounding box of points.
struct Box {
  XY low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
  Box() = default;
  explicit Box(std::span<const XY> points) {
    for (const XY& p : points) Add(p);
  }
  void Add(XY p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  bool Holds(XY p) const { return p.x >= low.x && p.y >= low.y && p.x <= high.x && p.y <= high.y; }
  bool Holds(const Box& b) const { return Holds(b.low) && Holds(b.high); }
};

// Twice the signed area (positive counter-clockwise with y up) and the area.
template <class Points>
double SignedArea2(const Points& ring) {
  if (ring.size() == 0) return 0;
  const XY o = ring[0];
  double sum = 0;
  for (size_t i = 1; i < ring.size(); ++i) {
    const XY a = ring[i - 1], b = ring[i];
    sum += (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
  }
  return sum;
}
template <class Points>
double RingArea(const Points& ring) {
  return 0.5 * std::abs(SignedArea2(ring));
}
// Reverses the ring when its turn is not the one asked for.
void Orient(Ring& ring, bool clockwise);
// Ray crossing test; points on the ring may go either way.
template <class Points>
bool RingContains(const Points& ring, XY p) {
  bool inside = false;
  for (size_t i = 1; i < ring.size(); ++i) {
    const XY a = ring[i - 1], b = ring[i];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

class GeosContext {
 public:
  GeosContext();
  ~GeosContext();
  GeosContext(const GeosContext&) = delete;
  GeosContext& operator=(const GeosContext&) = delete;
  GEOSContextHandle_t get() const { return handle_; }

 private:
  GEOSContextHandle_t handle_;
};

struct GeometryDeleter {
  GEOSContextHandle_t context;
  void operator()(GEOSGeometry* g) const {
    if (g) GEOSGeom_destroy_r(context, g);
  }
};
using Geometry = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

struct PreparedDeleter {
  GEOSContextHandle_t context;
  void operator()(const GEOSPreparedGeometry* g) const {
    if (g) GEOSPreparedGeom_destroy_r(context, g);
  }
};
using Prepared = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

inline Geometry Own(GEOSContextHandle_t h, GEOSGeometry* g) { return Geometry(g, GeometryDeleter{h}); }

GEOSGeometry* NewLineString(GEOSContextHandle_t h, std::span<const XY> points);
GEOSGeometry* NewPolygon(GEOSContextHandle_t h, const Ring& outer, const std::vector<const Ring*>& holes);
GEOSGeometry* NewPolygon(GEOSContextHandle_t h, const Ring& outer, const std::vector<Ring>& holes);
std::vector<const Ring*> Pointers(const std::vector<Ring>& rings);
GEOSGeometry* NewPoint(GEOSContextHandle_t h, XY p);
// A collection that takes over the parts.
GEOSGeometry* NewCollection(GEOSContextHandle_t h, int type, std::vector<GEOSGeometry*>& parts);
std::vector<XY> PointsOf(GEOSContextHandle_t h, const GEOSGeometry* curve);
// The polygons of any geometry (a polygon, a multipolygon or a collection).
std::vector<const GEOSGeometry*> PolygonsOf(GEOSContextHandle_t h, const GEOSGeometry* g);
std::vector<const GEOSGeometry*> LineStringsOf(GEOSContextHandle_t h, const GEOSGeometry* g);

// Nodes the lines by snap rounding to a grid of step `grid`, a power of two,
// so that the noded points are 4-byte reals when grid is at least their
// 4-byte resolution. The lines must lie inside the rectangle. With withSides
// the rectangle's boundary is noded with them; points on it stay on it, and
// the edges that run along it are left out of the result.
std::vector<std::vector<XY>> SnapRoundNode(GEOSContextHandle_t h,
                                           const std::vector<std::span<const XY>>& lines,
                                           const GridRectangle& r, double grid, bool withSides);

// The faces that noded edges enclose: shells clockwise and holes
// counter-clockwise (y up), so that the face lies right of every ring.
struct PolygonizedFace {
  Ring shell;
  std::vector<Ring> holes;
  double area = 0;  // of the shell
};
std::vector<PolygonizedFace> Polygonize(GEOSContextHandle_t h, const std::vector<std::span<const XY>>& edges);

// The union of two faces that share edges, when it is one face.
std::optional<PolygonizedFace> Merged(GEOSContextHandle_t h, const PolygonizedFace& a,
                                      const PolygonizedFace& b);

// A point inside the polygon, away from its rings.
XY InteriorPoint(GEOSContextHandle_t h, const Ring& shell, const std::vector<Ring>& holes);

}  // namespace display
