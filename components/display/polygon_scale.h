// The rectangle that the contour polygons tile, and the distances by which
// the polygon builder tells points and lines apart.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "components/display/geos_support.h"

namespace display {

struct PolygonScale {
  GridRectangle r;
  // Points closer than merge are one point to 4-byte coordinates, and
  // lines closer than near are noded. The points handed over are 4-byte
  // reals, and so are those of the snapping grid: the step of 4-byte reals
  // at the largest coordinates. Read back as 4-byte reals, lines that keep
  // near apart, and noded lines, stay as they were; snapping moves lines by
  // less than near, so noded lines do not reach clean ones.
  double merge, near, grid;

  explicit PolygonScale(const GridRectangle& rectangle) : r(rectangle) {
    const double magnitude =
        std::max({std::abs(r.x0), std::abs(r.x1), std::abs(r.y0), std::abs(r.y1), r.x1 - r.x0, r.y1 - r.y0});
    merge = 2 * FLT_EPSILON * magnitude;
    near = 2 * FLT_EPSILON * magnitude;
    grid = std::ldexp(1.0, std::ilogb(magnitude) - (FLT_MANT_DIG - 1));
  }

  bool OnSides(XY p) const { return p.x == r.x0 || p.x == r.x1 || p.y == r.y0 || p.y == r.y1; }
};

// The distances above are the same along both axes, but 4-byte reals
// resolve each axis by its own magnitude: a strip 0.01 wide and 10⁶ tall
// needs steps of 10⁻⁹ across and 0.06 along it. Scaling y by 2^k, which is
// exact, gives both axes the same magnitude; this is that k.
inline int AxisBalance(const GridRectangle& r) {
  const double x = std::max({std::abs(r.x0), std::abs(r.x1), r.x1 - r.x0});
  const double y = std::max({std::abs(r.y0), std::abs(r.y1), r.y1 - r.y0});
  return std::ilogb(x) - std::ilogb(y);
}

}  // namespace display
