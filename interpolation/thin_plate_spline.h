// The thin-plate spline shared by the global and the local method: its
// kernel, its system over a set of points and its value at a position, all
// in 4-byte reals. Distances are relative: divided by a range, positions
// offset from a minimum.
#pragma once

#include <functional>
#include <span>
#include <vector>

struct SplinePoint {
  float x;
  float y;
  float z;
};

// (r + 0.001)² · ln(r + 0.001); the smoothing does not enter the value.
float TPSKernel(float r, float smoothing);
// (v − minimum) / range.
float NormalizeCoordinate(float v, float minimum, float range);

// Retries of a spline system that failed: each retry raises the
// smoothing, which enters no entry, so only a host that customises the
// kernel can answer differently; without one there is no retry.
constexpr int kMaxSplineRetries = 3;

// The kernel value of one relative distance.
using SplineKernelFunction = std::function<float(float relativeDistance)>;
// The host's hook for kernel values: called with the relative distance,
// result preset to TPSKernel's value and customed to 0; a non-zero
// customed makes result the kernel value.
using SplineKernelEvent = std::function<void(float relativeDistance, float* result, int* customed)>;
// TPSKernel, or the host's value where its event customises it; customised
// becomes true once it has.
SplineKernelFunction HostKernel(const SplineKernelEvent& event, float smoothing, bool& customised);

// The (m + 3)² system of m points, row by row, and its right-hand side:
// kernel values between the points (0 on the diagonal), the columns and
// rows of 1, x and y of the linear trend, and a zero 3 × 3 corner.
void BuildTPSSystem(std::span<const SplinePoint> points, std::vector<float>& matrix, std::vector<float>& rhs,
                    float xMin, float yMin, float range, const SplineKernelFunction& kernel);

// The spline of weights (m kernel weights, then the trend's three) at
// (x, y).
float EvaluateTPSAt(std::span<const float> weights, float x, float y, std::span<const SplinePoint> points,
                    float xMin, float yMin, float range, const SplineKernelFunction& kernel);
