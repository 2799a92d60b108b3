// World positions to pixels under the host's view mapping:
// sx = round((x − x1)·w / (x2 − x1)), sy = round(h − (y − y1)·h / (y2 − y1)),
// rounded half away from zero, in doubles. A degenerate mapping (w or h 0,
// x1 = x2, y1 = y2) and a position that is not finite give (0, 0); pixels
// are held within ±2^30.
#pragma once

#include <span>
#include <vector>

#include "components/display/contour_data.h"
#include "components/display/display_server.h"
#include "components/display/geos_support.h"

namespace display {

POINT RealToScreen(double x, double y, const ViewMapping& mapping);

using PixelRing = std::vector<POINT>;
PixelRing ToScreen(const std::vector<XY>& points, const ViewMapping& mapping);
PixelRing ToScreen(std::span<const FloatXY> points, const ViewMapping& mapping);
// A polygon's rings in pixels: the outer ring first, then the holes.
std::vector<PixelRing> ToScreen(const Ring& outer, const std::vector<const Ring*>& holes,
                                const ViewMapping& mapping);
std::vector<PixelRing> ToScreen(const PolygonRing& outer, const std::vector<const PolygonRing*>& holes,
                                const ViewMapping& mapping);

}  // namespace display
