#include "core/plane_geometry.h"

#include <cmath>
#include <limits>

LineEquation LineThroughPoints(double x1, double y1, double x2, double y2) {
  LineEquation line;
  if (std::fabs(x1 - x2) > 0.0001) {
    line.slope = (y1 - y2) / (x1 - x2);
    line.intercept = y1 - line.slope * x1;
  } else {
    line.vertical = 1;
    line.xVertical = x1;
  }
  return line;
}

namespace {

// The line through (x, y) perpendicular to line, vertical when line counts
// as horizontal (flat).
LineEquation PerpendicularThrough(const LineEquation& line, double x, double y, bool flat) {
  LineEquation result;
  if (line.vertical) {
    result.intercept = y;
  } else if (flat) {
    result.vertical = 1;
    result.xVertical = x;
  } else {
    result.slope = -1.0 / line.slope;
    result.intercept = y - result.slope * x;
  }
  return result;
}

}  // namespace

LineEquation PerpendicularLine(const LineEquation& line, double x, double y) {
  return PerpendicularThrough(line, x, y, std::fabs(line.slope) < 0.0001);
}

LineEquation PerpendicularBisector(double t, double x1, double y1, double x2, double y2) {
  const double xm = x1 + t * (x2 - x1);
  const double ym = y1 + t * (y2 - y1);
  const LineEquation segment = LineThroughPoints(x1, y1, x2, y2);
  return PerpendicularThrough(segment, xm, ym, std::fabs(static_cast<float>(segment.slope)) < 0.0001f);
}

LinePoint IntersectLines(double slope1, double intercept1, double slope2, double intercept2,
                         uint8_t vertical1, double xVertical1, uint8_t vertical2, double xVertical2) {
  LinePoint p;
  if (vertical1 && vertical2) {
    p.x = p.y = std::numeric_limits<double>::quiet_NaN();
  } else if (vertical1) {
    p.x = xVertical1;
    p.y = slope2 * p.x + intercept2;
  } else if (vertical2) {
    p.x = xVertical2;
    p.y = slope1 * p.x + intercept1;
  } else {
    p.x = (intercept2 - intercept1) / (slope1 - slope2);
    p.y = slope1 * p.x + intercept1;
  }
  return p;
}

LinePoint IntersectLineEquations(const LineEquation& a, const LineEquation& b) {
  return IntersectLines(a.slope, a.intercept, b.slope, b.intercept, a.vertical, a.xVertical, b.vertical,
                        b.xVertical);
}

LinePoint GetCrossPoint(const LinePoint& p1, const LinePoint& p2, const LinePoint& p3, const LinePoint& p4) {
  return IntersectLineEquations(LineThroughPoints(p1.x, p1.y, p2.x, p2.y),
                                LineThroughPoints(p3.x, p3.y, p4.x, p4.y));
}

float TrapezoidArea(float x1, float y1, float x2, float y2) { return (y1 + y2) * (x2 - x1) / 2.0f; }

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
  if (parallel) return 99999997952.0f;
  // The centre and the squared distance are computed in doubles and the
  // result narrowed once.
  const LinePoint centre = IntersectLineEquations(l1, l2);
  const double dx = centre.x - bx, dy = centre.y - by;
  return static_cast<float>(dx * dx + dy * dy);
}
