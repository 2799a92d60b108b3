// Contour polygons: the faces of the grid rectangle cut by the contour lines,
// each in the band between the two neighbouring levels that enclose it.
//
// Lines that keep clear of each other (the usual case) are used as they
// are: the faces of the open lines and the rectangle's sides are traced
// around the points where they meet (GEOS polygonizes them where tracing
// cannot), and each closed line is a face of its own, nested by a ray
// towards −x to the first line it meets. Where lines come closer than the 4-byte reals
// can tell apart (next to blank nodes, say, or where smoothing made a line
// cross itself), GEOS snap-rounds the stretches around the spot, and the
// faces there are polygonized from the noded stretches and the untouched
// rest of the lines.
//
// Bands spread from the faces at the grid corners, whose values are known,
// across the lines between faces; a face that nothing clean leads to gets
// its band from the levels that a ray from inside it crosses, counting only
// those crossed an odd number of times.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "components/display/contour_data.h"

namespace display {

struct PolygonSource {
  const std::vector<ContourLine>& lines;
  const std::vector<float>& levels;             // may be empty: then the lines' levels
  std::optional<GridRectangle> bounds;          // else the lines' bounding box
  std::optional<std::array<float, 4>> corners;  // z at (x0, y0), (x1, y0), (x1, y1), (x0, y1)
  float step = 0;  // of the levels when the lines come from a step: the width of the outer bands
};

// The polygons in list order: the faces that touch the rectangle first, then
// the faces inside closed lines, each after the polygon that holds it. Shells
// that are closed lines may read the source lines' points (see PolygonRing):
// the lines must stay as they are while the polygons read them.
std::vector<ContourPolygon> BuildContourPolygons(GEOSContextHandle_t h, const PolygonSource& source);

}  // namespace display
