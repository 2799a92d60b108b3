/*
 * Clips contour lines and polygons to the frame area with GEOS, one shape at a time against an
 * area prepared once per call. Cut drops a shape, passes it on unchanged or intersects it, and
 * hands each resulting part to a callback that copies its points and the source's values and
 * colours. One source can give several parts or none, so an index into the result is no index into
 * the source. Without a frame area the result is empty.
 */
#include "components/display/cutting.h"

namespace display {

namespace {

// Calls keep(part) for each part of `shape` inside the area: the shape
// itself when it lies wholly inside, else the pieces of the intersection.
template <class Keep>
void Cut(GEOSContextHandle_t h, const GEOSGeometry* area, const GEOSPreparedGeometry* prepared,
         const GEOSGeometry* shape, bool polygonal, Keep&& keep) {
  // The prepared tests are cheap and spare the costly intersection for shapes wholly outside or
  // wholly inside. An answer other than 1, GEOS's error value 2 included, drops the shape.
  if (GEOSPreparedIntersects_r(h, prepared, shape) != 1) return;
  if (GEOSPreparedContains_r(h, prepared, shape) == 1) {
    keep(shape);
    return;
  }
  Geometry inside = Own(h, GEOSIntersection_r(h, area, shape));
  if (!inside) return;
  // An intersection can leave one stretch of line in several pieces; merging joins those that meet
  // end to end.
  if (!polygonal) inside = Own(h, GEOSLineMerge_r(h, inside.get()));
  if (!inside) return;
  for (const GEOSGeometry* part : polygonal ? PolygonsOf(h, inside.get()) : LineStringsOf(h, inside.get()))
    keep(part);
}

}  // namespace

std::vector<CutLine> CutLinesAlongFrames(GEOSContextHandle_t h, const std::vector<ContourLine>& lines,
                                         FrameSet& frames) {
  std::vector<CutLine> cut;
  const GEOSGeometry* area = frames.Area();
  if (!area) return cut;
  Prepared prepared(GEOSPrepare_r(h, area), PreparedDeleter{h});
  for (const ContourLine& line : lines) {
    // A line string needs two points; shorter lines are passed over.
    if (line.points.size() < 2) continue;
    Geometry shape = Own(h, NewLineString(h, std::vector<XY>(line.points.begin(), line.points.end())));
    Cut(h, area, prepared.get(), shape.get(), false, [&](const GEOSGeometry* part) {
      cut.push_back({line.level, line.colour, line.size, PointsOf(h, part)});
    });
  }
  return cut;
}

std::vector<CutPolygon> CutPolygonsAlongFrames(GEOSContextHandle_t h,
                                               const std::vector<ContourPolygon>& polygons,
                                               FrameSet& frames) {
  std::vector<CutPolygon> cut;
  const GEOSGeometry* area = frames.Area();
  if (!area) return cut;
  Prepared prepared(GEOSPrepare_r(h, area), PreparedDeleter{h});
  for (const ContourPolygon& polygon : polygons) {
    std::vector<Ring> holes;
    for (const PolygonRing* hole : HoleRingsOf(polygon, polygons)) holes.push_back(hole->Points());
    Geometry shape = Own(h, NewPolygon(h, polygon.outer.Points(), holes));
    Cut(h, area, prepared.get(), shape.get(), true, [&](const GEOSGeometry* part) {
      CutPolygon piece{PointsOf(h, GEOSGetExteriorRing_r(h, part)),
                       {},
                       polygon.minValue,
                       polygon.maxValue,
                       polygon.fill,
                       polygon.border,
                       polygon.hatch};
      // Outer rings and holes are turned opposite ways, whatever direction the intersection left
      // them in.
      Orient(piece.outer, true);
      for (int k = 0, n = GEOSGetNumInteriorRings_r(h, part); k < n; ++k) {
        piece.holeRings.push_back(PointsOf(h, GEOSGetInteriorRingN_r(h, part, k)));
        Orient(piece.holeRings.back(), false);
      }
      cut.push_back(std::move(piece));
    });
  }
  return cut;
}

}  // namespace display
