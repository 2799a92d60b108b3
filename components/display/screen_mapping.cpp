/*
 * Every ToScreen overload ends in PixelsOf, which maps point by point through RealToScreen, so
 * pixel i of a ring belongs to point i and none is dropped or merged.
 */
#include "components/display/screen_mapping.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {

int32_t ToPixel(double v) {
  constexpr double kLimit = 1073741824.0;  // 2^30
  if (!std::isfinite(v)) return 0;
  // Clamped before the cast, since converting a double outside int32_t's range is undefined: 3e9
  // gives 1073741824.
  return static_cast<int32_t>(std::round(std::clamp(v, -kLimit, kLimit)));
}

}  // namespace

POINT RealToScreen(double x, double y, const ViewMapping& m) {
  const double w = m.width, h = m.height;
  const double dx = static_cast<double>(m.x2) - m.x1, dy = static_cast<double>(m.y2) - m.y1;
  // Only an exact zero span is refused; x2 below x1 passes and mirrors the axis.
  if (m.width == 0 || m.height == 0 || dx == 0 || dy == 0 || !std::isfinite(dx) || !std::isfinite(dy))
    return {0, 0};
  const double sx = (x - m.x1) * w / dx;
  // World y grows upwards, pixel y downwards: with h = 100, y1 = 0, y2 = 50, y = 10 gives 80.
  const double sy = h - (y - m.y1) * h / dy;
  // One coordinate that is not finite, or overflows above, sends the whole point to (0, 0).
  if (!std::isfinite(sx) || !std::isfinite(sy)) return {0, 0};
  return {ToPixel(sx), ToPixel(sy)};
}

template <class Points>
PixelRing PixelsOf(const Points& points, const ViewMapping& mapping) {
  PixelRing pixels;
  pixels.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const XY p = points[i];
    pixels.push_back(RealToScreen(p.x, p.y, mapping));
  }
  return pixels;
}

template <class Points>
std::vector<PixelRing> RingsToScreen(const Points& outer, const std::vector<const Points*>& holes,
                                     const ViewMapping& mapping) {
  std::vector<PixelRing> rings{PixelsOf(outer, mapping)};
  // Hole k becomes ring k + 1; the pointers must not be null.
  for (const Points* hole : holes) rings.push_back(PixelsOf(*hole, mapping));
  return rings;
}

PixelRing ToScreen(const std::vector<XY>& points, const ViewMapping& mapping) {
  return PixelsOf(points, mapping);
}

PixelRing ToScreen(std::span<const FloatXY> points, const ViewMapping& mapping) {
  return PixelsOf(points, mapping);
}

std::vector<PixelRing> ToScreen(const Ring& outer, const std::vector<const Ring*>& holes,
                                const ViewMapping& mapping) {
  return RingsToScreen(outer, holes, mapping);
}

std::vector<PixelRing> ToScreen(const PolygonRing& outer, const std::vector<const PolygonRing*>& holes,
                                const ViewMapping& mapping) {
  return RingsToScreen(outer, holes, mapping);
}

}  // namespace display
