/*
 * Builds perpendicular bisectors and signed areas on top of the inline line functions. The
 * circumradius takes the bisectors of AB and BC, meets them at the centre and measures from there
 * to B. Tolerance tests narrow slopes to float first, so results near a threshold depend on that
 * cast.
 */
#include "core/plane_geometry.h"

#include <cmath>
#include <limits>

LineEquation PerpendicularBisector(double t, double x1, double y1, double x2, double y2) {
  const double xm = x1 + t * (x2 - x1);
  const double ym = y1 + t * (y2 - y1);
  const LineEquation segment = LineThroughPoints(x1, y1, x2, y2);
  return PerpendicularThrough(segment, xm, ym, std::fabs(static_cast<float>(segment.slope)) < 0.0001f);
}

float TrapezoidArea(float x1, float y1, float x2, float y2) { return (y1 + y2) * (x2 - x1) / 2.0f; }

// Sums the signed trapezoids under CA, AB and BC in a fixed order, since float addition rounds
// differently in another. (0,0), (0,1), (1,0) gives 0 + 0 + 0.5.
float TriangleArea(float ax, float ay, float bx, float by, float cx, float cy) {
  const float ca = TrapezoidArea(cx, cy, ax, ay);
  const float ab = TrapezoidArea(ax, ay, bx, by);
  const float bc = TrapezoidArea(bx, by, cx, cy);
  const float firstTwo = ca + ab;
  return firstTwo + bc;
}

float CircumRadiusSquared(float ax, float ay, float bx, float by, float cx, float cy) {
  const LineEquation l1 = PerpendicularBisector(0.5, ax, ay, bx, by);
  const LineEquation l2 = PerpendicularBisector(0.5, bx, by, cx, cy);
  const bool parallel = (l1.vertical && l2.vertical) ||
                        (!l1.vertical && !l2.vertical &&
                         std::fabs(static_cast<float>(l1.slope) - static_cast<float>(l2.slope)) < 0.001f);
  // Collinear points end here, before the intersection would divide by a slope difference near
  // zero.
  if (parallel) return 99999997952.0f;
  // The centre and the squared distance are computed in doubles and the
  // result narrowed once.
  const LinePoint centre = IntersectLineEquations(l1, l2);
  const double dx = centre.x - bx, dy = centre.y - by;
  return static_cast<float>(dx * dx + dy * dy);
}
