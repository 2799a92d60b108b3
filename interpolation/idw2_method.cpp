// IDW2: inverse-distance weighting of the sample nodes within a fixed
// search distance, with a chosen power and a chosen value for nodes that
// have no sample node in reach.
#include <cmath>

#include "interpolation/random_interpolator.h"
#include "interpolation/ring_search.h"

namespace {

// For every position of a strictly increasing axis the first and last
// positions of the window: those nearer than reach, and one more on each
// side where the axis continues.
std::vector<std::pair<int, int>> AxisWindows(const std::vector<double>& axis, double reach) {
  const int n = static_cast<int>(axis.size());
  std::vector<std::pair<int, int>> windows;
  windows.reserve(axis.size());
  for (int i = 0; i < n; ++i) {
    int first = i, last = i;
    for (int a = i - 1; a >= 0; --a) {
      first = a;
      if (!(reach > axis[static_cast<size_t>(i)] - axis[static_cast<size_t>(a)])) break;
    }
    for (int c = i + 1; c < n; ++c) {
      last = c;
      if (!(reach > axis[static_cast<size_t>(c)] - axis[static_cast<size_t>(i)])) break;
    }
    windows.emplace_back(first, last);
  }
  return windows;
}

}  // namespace

bool CRandomInterpolator::GridByIDW2() {
  AttachCompactBinGrid();
  rowWindows.clear();
  colWindows.clear();
  BuildNeighbourWindows();
  InterpolateUnknownNodes(nearPointCount);
  return true;
}

void CRandomInterpolator::BuildNeighbourWindows() {
  rowWindows = AxisWindows(NodeRowYs(), para1);
  colWindows = AxisWindows(NodeColumnXs(), para1);
}

float CRandomInterpolator::IDWInWindow(int row, int col) const {
  const CGridNode& centre = nodeRows(row, col);
  const auto [firstRow, lastRow] = rowWindows[static_cast<size_t>(row)];
  const auto [firstCol, lastCol] = colWindows[static_cast<size_t>(col)];
  float weighted = 0.0f, weights = 0.0f;
  bool found = false;
  for (int a = firstRow; a <= lastRow; ++a)
    for (int b = firstCol; b <= lastCol; ++b) {
      if (!nodeCells.Contains(a, b) || !SampleOnNode(nodeCells, a, b)) continue;
      const CGridNode& n = nodeRows(a, b);
      const float dx = static_cast<float>(n.x) - static_cast<float>(centre.x);
      const float dy = static_cast<float>(n.y) - static_cast<float>(centre.y);
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d > para1) continue;
      const float w = 1.0f / std::pow(d, DistPowerExponent);
      weighted += w * static_cast<float>(n.z);
      weights += w;
      found = true;
    }
  if (found) {
    // A power that over- or underflows the weights leaves no usable mean.
    const float mean = weighted / weights;
    if (weights > 0.0f && std::isfinite(mean)) return mean;
    return static_cast<float>(NearestSampleValue(centre));
  }
  return AtLeastOnePointFound ? static_cast<float>(NearestSampleValue(centre)) : ValueWhenNoFound;
}

double CRandomInterpolator::NearestSampleValue(const CGridNode& node) const {
  if (samples.empty()) return 0.0;
  float best = 1000000.0f;
  const CRandomPoint* chosen = samples.front().get();
  for (const std::unique_ptr<CRandomPoint>& s : samples) {
    const float dx = static_cast<float>(s->x) - static_cast<float>(node.x);
    const float dy = static_cast<float>(s->y) - static_cast<float>(node.y);
    const float d2 = dx * dx + dy * dy;
    if (std::fabs(d2) < 0.0001f) continue;
    if (d2 < best) {
      best = d2;
      chosen = s.get();
    }
  }
  return chosen->z;
}
