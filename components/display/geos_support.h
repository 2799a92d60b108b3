// Thin ownership and conversion helpers over the GEOS C API: one context per
// user, geometries owned by unique pointers, rings as plain point lists.
#pragma once

#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace display {

struct XY {
  double x, y;
  bool operator==(const XY&) const = default;
};
using Ring = std::vector<XY>;  // closed: the first point repeated at the end

// Twice the signed area (positive counter-clockwise with y up) and the area.
double SignedArea2(const Ring& ring);
inline double RingArea(const Ring& ring) { return 0.5 * std::abs(SignedArea2(ring)); }
// Reverses the ring when its turn is not the one asked for.
void Orient(Ring& ring, bool clockwise);
// Ray crossing test; points on the ring may go either way.
bool RingContains(const Ring& ring, XY p);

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

GEOSGeometry* NewLineString(GEOSContextHandle_t h, const std::vector<XY>& points);
GEOSGeometry* NewPolygon(GEOSContextHandle_t h, const Ring& outer, const std::vector<Ring>& holes);
GEOSGeometry* NewPoint(GEOSContextHandle_t h, XY p);
// A collection that takes over the parts.
GEOSGeometry* NewCollection(GEOSContextHandle_t h, int type, std::vector<GEOSGeometry*>& parts);
std::vector<XY> PointsOf(GEOSContextHandle_t h, const GEOSGeometry* curve);
// The polygons of any geometry (a polygon, a multipolygon or a collection).
std::vector<const GEOSGeometry*> PolygonsOf(GEOSContextHandle_t h, const GEOSGeometry* g);
std::vector<const GEOSGeometry*> LineStringsOf(GEOSContextHandle_t h, const GEOSGeometry* g);

// GEOS's STRtree over boxes, each naming an item by number.
class BoxTree {
 public:
  explicit BoxTree(GEOSContextHandle_t h);
  ~BoxTree();
  BoxTree(const BoxTree&) = delete;
  BoxTree& operator=(const BoxTree&) = delete;
  void Insert(XY low, XY high, int32_t item);
  // The items whose boxes hold p.
  std::vector<int32_t> Query(XY p) const;

 private:
  GEOSContextHandle_t h_;
  GEOSSTRtree* tree_;
  std::vector<Geometry> boxes_;  // kept while the tree refers to them
};

}  // namespace display
