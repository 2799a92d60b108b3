/*
 * Stateless helpers for rounding, angles, text filtering, interpolation, export and sorting. Many
 * take 4-byte reals and widen to doubles just where noted, so changing a type changes results. The
 * angle cosine builds on the distance function, and the others work alone.
 */
#include "core/numeric_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/framework/message_box.h"

// Adding in floats would turn 0.49999997 into 1; in doubles the sum stays below 1 and the result
// is 0.
float RoundHalfUp(float v) { return static_cast<float>(std::floor(static_cast<double>(v) + 0.5)); }

int64_t RoundAwayFromZero(double v) {
  if (std::isnan(v)) return 0;
  // Negative values are mirrored, so -2.5 gives -floor(3.0) = -3.
  const double r = v >= 0.0 ? std::floor(v + 0.5) : -std::floor(0.5 - v);
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  // 2^63 itself does not fit in int64_t, hence >= here, while -2^63 does fit, hence the strict <
  // below.
  if (r >= kLimit) return std::numeric_limits<int64_t>::max();
  if (r < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

int32_t TruncateToInt32(double v) {
  if (std::isnan(v)) return 0;
  // Clamping comes before the cast because converting an out-of-range double to an integer is
  // undefined.
  return static_cast<int32_t>(std::clamp(std::trunc(v), double{INT32_MIN}, double{INT32_MAX}));
}

double MaxDouble(double a, double b) { return a > b ? a : b; }
// With a NaN argument the comparison fails, so this returns a, whereas MaxDouble returns b.
double MinDouble(double a, double b) { return a >= b ? b : a; }
bool NearlyEqual(float a, float b, float eps) { return std::fabs(a - b) < eps; }
bool InGrid(int i, int j, int rows, int cols) { return i >= 0 && i < rows && j >= 0 && j < cols; }

float CosAngleAtVertex(const LinePoint& a, const LinePoint& b, const LinePoint& c) {
  const float ax = static_cast<float>(a.x), ay = static_cast<float>(a.y);
  const float bx = static_cast<float>(b.x), by = static_cast<float>(b.y);
  const float cx = static_cast<float>(c.x), cy = static_cast<float>(c.y);
  const float ab = PointDistance(ax, ay, bx, by, true);
  const float bc = PointDistance(bx, by, cx, cy, true);
  const float ac2 = PointDistance(ax, ay, cx, cy, false);
  if (ab == 0.0f || bc == 0.0f) return 1.0f;
  // Law of cosines: sides 3 and 4 with a squared opposite side of 25 give (16 + 9 - 25) / 24 = 0,
  // a right angle.
  return (bc * bc + ab * ab - ac2) / (2.0f * ab * bc);
}

float PointDistance(float x1, float y1, float x2, float y2, bool root) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float square = dx * dx + dy * dy;
  return root ? std::sqrt(square) : square;
}

float DirectionAngle(float x1, float y1, float x2, float y2) {
  // Near-vertical steps are settled first, which keeps the division below away from zero;
  // coincident points also end here and give 3π/2.
  if (std::fabs(x1 - x2) < 0.0001f) return y2 > y1 ? 1.5707964f : 4.712389f;
  if (std::fabs(y2 - y1) < 0.0001f) return x2 - x1 > 0.0f ? 0.0f : 3.1415927f;
  // The arc tangent and the two corrections are taken in doubles.
  double angle = std::atan(static_cast<double>((y2 - y1) / (x2 - x1)));
  // The arc tangent covers just the right half-plane. A step of (-1, -1) gives 0.785 + π = 3.927,
  // and (1, -1) gives -0.785 + 2π = 5.498.
  if (x2 - x1 < 0.0f) angle += 3.1415926535;
  if (angle < 0.0) angle += 6.283185307;
  return static_cast<float>(angle);
}

float ClampLength(float dx, float dy, float min, float max) {
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length > max) return max;
  if (length >= min) return length;
  return min;
}

bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

void BlankNonNumericChars(std::string& text) {
  for (char& c : text) {
    if (c == '\0') break;
    if (!IsNumberChar(c)) c = ' ';
  }
}

float LevelPointOnEdge(float p1, float value1, float p2, float value2, float level) {
  const bool between = (value1 < level && level < value2) || (value2 < level && level < value1);
  // The message does not end the call: a level outside the values is still extrapolated, and one
  // equal to an end value also triggers it.
  if (!between) AfxMessageBox("not mid value");
  if (value1 == value2) return p1;
  return p1 + (level - value1) / (value2 - value1) * (p2 - p1);
}

void ExportNodeValues(const PointGrid& nodes, std::span<double> out) {
  const size_t rows = static_cast<size_t>(nodes.Rows());
  // A longer span is accepted and its tail left untouched. With 3 rows, node (1, 2) lands at 1 +
  // 2·3 = 7.
  if (out.size() < nodes.Cells().size()) return;
  for (int i = 0; i < nodes.Rows(); ++i)
    for (int j = 0; j < nodes.Cols(); ++j)
      out[static_cast<size_t>(i) + static_cast<size_t>(j) * rows] = nodes(i, j).z;
}

void SortPointsByAxis(std::span<PointF*> points, int key) {
  // Also keeps size() - 1 from wrapping on an empty span.
  if (points.size() < 2) return;
  auto keyOf = [key](const PointF* p) { return key == 0 ? p->x : p->y; };
  size_t low = 0, high = points.size() - 1;
  while (low < high) {
    size_t lastExchange = low;
    for (size_t i = low; i < high; ++i)
      if (keyOf(points[i]) > keyOf(points[i + 1])) {
        std::swap(points[i], points[i + 1]);
        lastExchange = i;
      }
    // Everything past the last exchange is already in order. high drops on each forward pass, so
    // the loop ends whatever the comparisons say, and a pass without exchanges sets high to low
    // and stops it.
    high = lastExchange;
    lastExchange = high;
    for (size_t i = high; i > low; --i)
      if (keyOf(points[i - 1]) > keyOf(points[i])) {
        std::swap(points[i - 1], points[i]);
        lastExchange = i;
      }
    low = lastExchange;
  }
}
