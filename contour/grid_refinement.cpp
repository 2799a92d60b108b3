/*
 * Builds a finer node grid from a coarse one in two steps. The axis functions split each interval
 * into pieces by its length relative to the widest gap, giving samples that hold a world
 * coordinate and a position in node numbers. RefinedGrid then crosses the y samples with the x
 * samples and interpolates z at each pair. The interpolation sees node numbers alone, so uneven
 * spacing affects where new nodes lie and how many there are, not the polynomial's axes.
 */
#include "contour/grid_refinement.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "contour/tri_line_mesh.h"
#include "interpolation/lagrange_2d.h"

namespace {

// Pieces of one interval; beyond the largest grid that can be contoured
// the count saturates, so sums of them never overflow.
int64_t PiecesOf(int n, double d, double g) {
  // n is the host's detail and may be any 32-bit value: n − 1 in doubles.
  const float t = static_cast<float>((static_cast<double>(n) - 1.0) * d / g);
  // Catches 0/0 when all coordinates coincide (d and g both 0); such an interval still keeps its
  // one piece.
  if (!std::isfinite(t)) return 1;
  const double k = std::floor(static_cast<double>(t) + 0.5);
  if (k < 1.0) return 1;
  return k > static_cast<double>(kMaxMeshNodes) ? kMaxMeshNodes + 1 : static_cast<int64_t>(k);
}

}  // namespace

std::vector<double> IndexAxis(int n) {
  std::vector<double> axis(static_cast<size_t>(std::max(n, 0)));
  std::iota(axis.begin(), axis.end(), 0.0);
  return axis;
}

double MaxGap(std::span<const double> axis) {
  double gap = -1000000.0;
  for (size_t i = 0; i + 1 < axis.size(); ++i) gap = std::max(gap, axis[i + 1] - axis[i]);
  return gap;
}

// Sums the pieces without building a sample, so a size can be judged before memory is taken for
// it.
int64_t AxisSampleCount(int n, std::span<const double> axis, double g) {
  if (axis.empty()) return 0;
  int64_t count = 1;
  for (size_t i = 0; i + 1 < axis.size(); ++i) count += PiecesOf(n, axis[i + 1] - axis[i], g);
  return count;
}

// With n = 5 and axis 0, 10, 14 the widest gap is 10: the first interval gets 4 pieces, the second
// round(1.6) = 2. The coordinates are 0, 2.5, 5, 7.5, 10, 12, 14 and the fractions 0, 0.25, 0.5,
// 0.75, 1, 1.5, 2.
std::vector<AxisSample> AxisSamples(int n, std::span<const double> axis, double g) {
  std::vector<AxisSample> samples;
  if (axis.empty()) return samples;
  samples.reserve(static_cast<size_t>(AxisSampleCount(n, axis, g)));
  for (size_t i = 0; i + 1 < axis.size(); ++i) {
    const double d = axis[i + 1] - axis[i];
    const int64_t k = PiecesOf(n, d, g);
    // Coordinate and fraction are computed in doubles and rounded once.
    for (int64_t j = 0; j < k; ++j)
      samples.push_back(
          {static_cast<int32_t>(i),
           static_cast<float>(axis[i] + static_cast<double>(j) * d / static_cast<double>(k)),
           static_cast<float>(static_cast<double>(i) + static_cast<double>(j) / static_cast<double>(k))});
  }
  // Each interval emits its start but not its end, so the final node is added here. Its index is
  // that of the node itself, one past the last interval.
  const size_t last = axis.size() - 1;
  samples.push_back({static_cast<int32_t>(last), static_cast<float>(axis[last]), static_cast<float>(last)});
  return samples;
}

float ClampToCell(const IndexSpaceGrid& grid, const AxisSample& sy, const AxisSample& sx, float v) {
  float lo = 3.4028235e38f, hi = -3.4028235e38f;
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b) {
      // The last sample of an axis has no node after it; the minimum makes it use the last row or
      // column twice instead of reading past zs.
      const int r = std::min(sy.index + a, grid.dataRows - 1);
      const int c = std::min(sx.index + b, grid.dataCols - 1);
      const float z = static_cast<float>(
          grid.zs[static_cast<size_t>(c) * static_cast<size_t>(grid.dataRows) + static_cast<size_t>(r)]);
      lo = std::min(lo, z);
      hi = std::max(hi, z);
    }
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

PointGrid RefinedGrid(const IndexSpaceGrid& grid, std::span<const AxisSample> ySamples,
                      std::span<const AxisSample> xSamples, bool clamp, double step) {
  const std::vector<double> cx = IndexAxis(grid.dataCols), cy = IndexAxis(grid.dataRows);
  // Every new column shares its x window, every new row its y window.
  std::vector<LagrangeWindow> xWindows, yWindows;
  xWindows.reserve(xSamples.size());
  yWindows.reserve(ySamples.size());
  for (const AxisSample& s : xSamples) xWindows.push_back(LagrangeWindowAt(cx, s.frac));
  for (const AxisSample& s : ySamples) yWindows.push_back(LagrangeWindowAt(cy, s.frac));

  PointGrid refined(static_cast<int>(ySamples.size()), static_cast<int>(xSamples.size()));
  for (int i = 0; i < refined.Rows(); ++i)
    for (int j = 0; j < refined.Cols(); ++j) {
      const AxisSample& sy = ySamples[static_cast<size_t>(i)];
      const AxisSample& sx = xSamples[static_cast<size_t>(j)];
      float v = static_cast<float>(LagrangeEvaluate(
          xWindows[static_cast<size_t>(j)], yWindows[static_cast<size_t>(i)], grid.zs, grid.dataRows));
      // A Lagrange polynomial can overshoot the nodes it passes through; the clamp keeps such
      // false peaks and pits out of the refined surface.
      if (clamp) v = ClampToCell(grid, sy, sx, v);
      refined(i, j).Set(i, j, sx.coord, sy.coord, v, 1, step);
    }
  return refined;
}
