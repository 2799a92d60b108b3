// Plane lines, their intersections and perpendiculars, and triangle
// measures. Each function works in the precision its arguments name.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/line_point.h"

// y = slope·x + intercept, or x = xVertical when vertical is 1 (slope and
// intercept then mean nothing).
struct LineEquation {
  double slope = 0.0;
  double intercept = 0.0;
  double xVertical = 0.0;
  uint8_t vertical = 0;
};

// The line functions are defined here, so that the corner loops of the
// contour engine, which call them millions of times, inline them.

// Vertical when the two x lie within 0.0001.
inline LineEquation LineThroughPoints(double x1, double y1, double x2, double y2) {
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

// The line through (x, y) perpendicular to line, vertical when line counts
// as horizontal (flat).
inline LineEquation PerpendicularThrough(const LineEquation& line, double x, double y, bool flat) {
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

inline LineEquation PerpendicularLine(const LineEquation& line, double x, double y) {
  return PerpendicularThrough(line, x, y, std::fabs(line.slope) < 0.0001);
}

// Perpendicular to the segment through its point at fraction t.
LineEquation PerpendicularBisector(double t, double x1, double y1, double x2, double y2);

// Where the two lines meet. Two vertical lines give (NaN, NaN); other
// parallel lines divide by zero, so neither gives a usable point.
inline LinePoint IntersectLines(double slope1, double intercept1, double slope2, double intercept2,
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

inline LinePoint IntersectLineEquations(const LineEquation& a, const LineEquation& b) {
  return IntersectLines(a.slope, a.intercept, b.slope, b.intercept, a.vertical, a.xVertical, b.vertical,
                        b.xVertical);
}

// Where line P1P2 meets line P3P4.
inline LinePoint GetCrossPoint(const LinePoint& p1, const LinePoint& p2, const LinePoint& p3,
                               const LinePoint& p4) {
  return IntersectLineEquations(LineThroughPoints(p1.x, p1.y, p2.x, p2.y),
                                LineThroughPoints(p3.x, p3.y, p4.x, p4.y));
}

// (y1 + y2)·(x2 − x1)/2.
float TrapezoidArea(float x1, float y1, float x2, float y2);
// Signed area, positive when A, B, C run clockwise with y pointing up.
float TriangleArea(float ax, float ay, float bx, float by, float cx, float cy);
// Squared distance from the circumcentre to B; 99999997952 when the
// perpendicular bisectors of AB and BC are parallel.
float CircumRadiusSquared(float ax, float ay, float bx, float by, float cx, float cy);
