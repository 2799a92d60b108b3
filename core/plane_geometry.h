// Plane lines, their intersections and perpendiculars, and triangle
// measures. Each function works in the precision its arguments name.
#pragma once

#include <cstdint>

#include "core/line_point.h"

// y = slope·x + intercept, or x = xVertical when vertical is 1 (slope and
// intercept then mean nothing).
struct LineEquation {
  double slope = 0.0;
  double intercept = 0.0;
  double xVertical = 0.0;
  uint8_t vertical = 0;
};

// Vertical when the two x lie within 0.0001.
LineEquation LineThroughPoints(double x1, double y1, double x2, double y2);
LineEquation PerpendicularLine(const LineEquation& line, double x, double y);
// Perpendicular to the segment through its point at fraction t.
LineEquation PerpendicularBisector(double t, double x1, double y1, double x2, double y2);

// Where the two lines meet. Two vertical lines give (NaN, NaN); other
// parallel lines divide by zero, so neither gives a usable point.
LinePoint IntersectLines(double slope1, double intercept1, double slope2, double intercept2,
                         uint8_t vertical1, double xVertical1, uint8_t vertical2, double xVertical2);
LinePoint IntersectLineEquations(const LineEquation& a, const LineEquation& b);
// Where line P1P2 meets line P3P4.
LinePoint GetCrossPoint(const LinePoint& p1, const LinePoint& p2, const LinePoint& p3, const LinePoint& p4);

// (y1 + y2)·(x2 − x1)/2.
float TrapezoidArea(float x1, float y1, float x2, float y2);
// Signed area, positive when A, B, C run clockwise with y pointing up.
float TriangleArea(float ax, float ay, float bx, float by, float cx, float cy);
// Squared distance from the circumcentre to B; 99999997952 when the
// perpendicular bisectors of AB and BC are parallel.
float CircumRadiusSquared(float ax, float ay, float bx, float by, float cx, float cy);
