// Contour polygons: the faces of the grid rectangle cut by the contour lines,
// each in the band between the two neighbouring levels that enclose it.
//
// Lines that keep clear of each other (the usual case) are handled as they
// are: closed lines are rings, nested by GEOS STRtree look-ups; open lines
// are polygonized by GEOS with the rectangle, cut at their ends. Lines that
// come closer to another line than the 4-byte reals can tell apart (next to
// blank nodes, say), and the rings around them, are snapped and noded by
// GEOS first. Bands spread from the faces at the grid corners, whose values
// are known, across the lines between faces.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "components/display/contour_data.h"

namespace display {

struct GridRectangle {
  double x0, x1, y0, y1;
};

struct PolygonSource {
  const std::vector<ContourLine>& lines;
  const std::vector<float>& levels;  // may be empty: then the lines' levels
  std::optional<GridRectangle> bounds;  // else the lines' bounding box
  std::optional<std::array<float, 4>> corners;  // z at (x0, y0), (x1, y0), (x1, y1), (x0, y1)
};

// The polygons in list order: the faces that touch the rectangle first, then
// the faces inside closed lines, each after the polygon that holds it.
std::vector<ContourPolygon> BuildContourPolygons(GEOSContextHandle_t h, const PolygonSource& source);

}  // namespace display
