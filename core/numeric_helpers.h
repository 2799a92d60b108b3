// Small numeric helpers shared by the engines: rounding, comparisons with
// tolerances, distances and angles, a number-character filter, linear
// interpolation on an edge and the export of node values.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "core/grid.h"
#include "core/line_point.h"

// floor(v + 0.5), the addition in doubles.
float RoundHalfUp(float v);
// Halves away from zero; saturates at the 64-bit range, 0 for NaN.
int64_t RoundAwayFromZero(double v);
// Towards zero; saturates at the 32-bit range, 0 for NaN.
int32_t TruncateToInt32(double v);
// On ties both return their second argument.
double MaxDouble(double a, double b);
double MinDouble(double a, double b);
bool NearlyEqual(float a, float b, float eps);
bool InGrid(int i, int j, int rows, int cols);

// Cosine of the angle ABC in 4-byte reals, from the lengths of the two sides
// at B (squared again) and the squared length of AC; 1 when a side at B has
// zero length.
float CosAngleAtVertex(const LinePoint& a, const LinePoint& b, const LinePoint& c);
// The distance, or its square when root is false.
float PointDistance(float x1, float y1, float x2, float y2, bool root);
// Both coordinates within 0.0001.
inline bool SamePoint(double x1, double y1, double x2, double y2) {
  return std::fabs(x1 - x2) < 0.0001 && std::fabs(y1 - y2) < 0.0001;
}
inline bool SamePoint(const LinePoint& a, const LinePoint& b) { return SamePoint(a.x, a.y, b.x, b.y); }
// Direction of the step from (x1, y1) to (x2, y2) in radians, in [0, 2π).
float DirectionAngle(float x1, float y1, float x2, float y2);
// √(dx² + dy²) clamped to [min, max].
float ClampLength(float dx, float dy, float min, float max);

// 0-9, '+', '-', '.', 'E', 'e'.
bool IsNumberChar(char c);
// Every other character, up to the first NUL, becomes a blank.
void BlankNonNumericChars(std::string& text);

// p1 + (level − value1)/(value2 − value1)·(p2 − p1); shows "not mid value"
// when the level does not lie strictly between the values, and gives p1
// when the values are equal.
float LevelPointOnEdge(float p1, float value1, float p2, float value2, float level);

// out[i + j·rows] = z of node (i, j); nothing when out is too short.
void ExportNodeValues(const PointGrid& nodes, std::span<double> out);

struct PointF {
  float x = 0.0f;
  float y = 0.0f;
};
// Ascending by x (key 0) or y (key 1); points with equal keys keep their
// order. A bidirectional bubble sort, which never misbehaves on NaN keys.
void SortPointsByAxis(std::span<PointF*> points, int key);
