/*
 * Builds the linear system of a spline and evaluates the spline from the solved weights. The
 * weights fit an evaluation only with the same points in the same order, and the same minimum,
 * range and kernel, as the system was built with.
 */
#include "interpolation/thin_plate_spline.h"

#include <cmath>

namespace {

float RelativeDistance(float x1, float y1, float x2, float y2, float range) {
  const float dx = (x1 - x2) / range, dy = (y1 - y2) / range;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

float TPSKernel(float r, float) {
  // The shift keeps the logarithm finite: at r = 0 the value is about -0.0000069.
  const float s = r + 0.001f;
  return s * s * std::log(s);
}

SplineKernelFunction HostKernel(const SplineKernelEvent& event, float smoothing, bool& customised) {
  if (!event) return [smoothing](float r) { return TPSKernel(r, smoothing); };
  // The event and the flag are held by reference, so both must outlive the returned function.
  return [&event, smoothing, &customised](float r) {
    const float standard = TPSKernel(r, smoothing);
    float result = standard;
    int customed = 0;
    event(r, &result, &customed);
    // A result the host wrote without setting customed is dropped.
    if (!customed) return standard;
    customised = true;
    return result;
  };
}

float NormalizeCoordinate(float v, float minimum, float range) { return (v - minimum) / range; }

void BuildTPSSystem(std::span<const SplinePoint> points, std::vector<float>& matrix, std::vector<float>& rhs,
                    float xMin, float yMin, float range, const SplineKernelFunction& kernel) {
  const size_t m = points.size(), n = m + 3;
  matrix.assign(n * n, 0.0f);
  rhs.assign(n, 0.0f);
  for (size_t i = 0; i < m; ++i) {
    const SplinePoint& p = points[i];
    rhs[i] = p.z;
    // Each pair is evaluated once and mirrored, so a host event runs once a pair and the matrix
    // stays symmetric.
    for (size_t j = i + 1; j < m; ++j)
      matrix[i * n + j] = matrix[j * n + i] =
          kernel(RelativeDistance(p.x, p.y, points[j].x, points[j].y, range));
    const float trend[3] = {1.0f, NormalizeCoordinate(p.x, xMin, range),
                            NormalizeCoordinate(p.y, yMin, range)};
    // With m = 4 the trend fills columns and rows 4 to 6.
    for (size_t t = 0; t < 3; ++t) matrix[i * n + m + t] = matrix[(m + t) * n + i] = trend[t];
  }
}

float EvaluateTPSAt(std::span<const float> weights, float x, float y, std::span<const SplinePoint> points,
                    float xMin, float yMin, float range, const SplineKernelFunction& kernel) {
  const size_t m = points.size();
  float s = 0.0f;
  for (size_t i = 0; i < m; ++i)
    s += weights[i] * kernel(RelativeDistance(points[i].x, points[i].y, x, y, range));
  return weights[m] + weights[m + 1] * NormalizeCoordinate(x, xMin, range) +
         weights[m + 2] * NormalizeCoordinate(y, yMin, range) + s;
}
