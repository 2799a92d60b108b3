// The global radial-basis methods: CFWAI (weighted distances to every
// sample) and the thin-plate spline, each one system over all samples
// evaluated at every node of a fresh regular grid.
#include <algorithm>
#include <cmath>
#include <vector>

#include "interpolation/lu_solver.h"
#include "interpolation/random_interpolator.h"
#include "interpolation/thin_plate_spline.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// Every diagonal entry becomes 0.001 × the smaller of 10⁶ and the smallest
// off-diagonal entry of its row.
void RegularizeDiagonal(std::vector<float>& matrix, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // With no other sample in the row the start value stands, and the diagonal becomes about 1000;
    // distances 3 and 5 give 0.003.
    float smallest = 1000000.0f;
    for (size_t j = 0; j < n; ++j)
      if (j != i) smallest = std::min(smallest, matrix[i * n + j]);
    matrix[i * n + i] = 0.001f * smallest;
  }
}

void ShowSingular(const char* method, size_t n) {
  AfxMessageBox(FormatC("%s: the system of the %zu samples is singular; nothing is gridded.", method, n));
}

}  // namespace

bool CRandomInterpolator::GridByCFWAI() {
  const size_t n = samples.size();
  if (!DenseSystemFits(n, "CFWAI")) return false;
  // The matrix takes n² floats, 400 MB for 10000 samples, so the size check has to come before
  // this allocation.
  std::vector<float> a(n * n, 0.0f), z(n);
  for (size_t i = 0; i < n; ++i) {
    z[i] = static_cast<float>(samples[i]->z);
    for (size_t j = i + 1; j < n; ++j) {
      const double dx = samples[i]->x - samples[j]->x, dy = samples[i]->y - samples[j]->y;
      a[i * n + j] = a[j * n + i] = static_cast<float>(std::sqrt(dy * dy + dx * dx));
    }
  }
  std::vector<float> w = SolveByLU<float>(a, z);
  // An empty result counts as a singular system. The second try replaces the zero diagonal, after
  // which the surface need no longer pass exactly through the samples.
  if (w.empty()) {
    RegularizeDiagonal(a, n);
    w = SolveByLU<float>(a, z);
  }
  if (w.empty()) {
    ShowSingular("CFWAI", n);
    return false;
  }
  // The nodes are replaced only once the weights are known, so a failed solve leaves nodeRows as
  // it was.
  InitGridNodes();
  for (CGridNode& node : nodeRows.Cells()) {
    double value = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double dx = samples[i]->x - node.x, dy = samples[i]->y - node.y;
      value += w[i] * std::sqrt(dy * dy + dx * dx);
    }
    node.z = value;
  }
  return true;
}

bool CRandomInterpolator::GridByTPSpline() {
  const size_t m = samples.size();
  if (!DenseSystemFits(m + 3, "thin-plate spline")) return false;
  // The build and the evaluation must get the same range and origin, since the weights belong to
  // the system built with them.
  const float range =
      std::sqrt(static_cast<float>((xMax - xMin) * (xMax - xMin) + (yMax - yMin) * (yMax - yMin)));
  const float x0 = static_cast<float>(xMin), y0 = static_cast<float>(yMin);
  std::vector<SplinePoint> points;
  for (const std::unique_ptr<CRandomPoint>& s : samples)
    points.push_back({static_cast<float>(s->x), static_cast<float>(s->y), static_cast<float>(s->z)});
  std::vector<float> matrix, rhs, w;
  bool customised = false;
  for (int attempt = 0; attempt <= kMaxSplineRetries; ++attempt) {
    customised = false;
    BuildTPSSystem(points, matrix, rhs, x0, y0, range,
                   HostKernel(splineDistanceEvent, SplineFai, customised));
    w = SolveByLU<float>(matrix, rhs);
    // A failed solve is tried again only if customised was set while the system was built.
    if (!w.empty() || !customised) break;
    // The raise stays in the member: three of them from 0 leave 0.06 for the evaluation and for
    // later runs.
    SplineFai += 0.02f;
  }
  if (w.empty()) {
    ShowSingular("thin-plate spline", m);
    return false;
  }
  InitGridNodes();
  // Made anew after the loop, so that the kernel takes the SplineFai with which the weights were
  // solved.
  const SplineKernelFunction kernel = HostKernel(splineDistanceEvent, SplineFai, customised);
  for (CGridNode& node : nodeRows.Cells())
    node.z = EvaluateTPSAt(w, static_cast<float>(node.x), static_cast<float>(node.y), points, x0, y0, range,
                           kernel);
  return true;
}
