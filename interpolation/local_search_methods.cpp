#include "interpolation/local_search_methods.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "interpolation/circle_cell_table.h"
#include "interpolation/lagrange_2d.h"
#include "interpolation/point_bin_grid.h"
#include "interpolation/random_interpolator.h"

namespace {

constexpr int kMaxCorrectionPasses = 1000;

struct WeighedValue {
  float weight;
  float value;
};

// The sample nodes along the rings, up to count of them. Rings farther out
// than the grid's diagonal hold no node of the grid, so the walk ends there.
std::vector<WeighedValue> RingNeighbours(const PointGrid& nodes, const NodeCellGrid& cells, int row,
                                         int col, int count) {
  std::vector<WeighedValue> found;
  const CCircleCellTable& table = CircleCellTable();
  const double diagonal = std::hypot(nodes.Rows() - 1, nodes.Cols() - 1);
  const size_t wanted = static_cast<size_t>(std::max(count, 0));
  for (int k = 0; k < table.RingCount() && found.size() < wanted; ++k) {
    const CircleRing& ring = table.Ring(k);
    if (ring.Radius() > diagonal + 1.0) break;
    for (int m = 0; m < ring.Count() && found.size() < wanted; ++m) {
      const CellOffset o = ring.Offset(m);
      const int i = row + o.row, j = col + o.col;
      if (!cells.Contains(i, j) || cells(i, j).kind == NodeCell::kEmpty) continue;
      const float q = static_cast<float>(o.row * o.row + o.col * o.col);
      found.push_back({1.0f / (q * q + 1.0f), static_cast<float>(nodes(i, j).z)});
    }
  }
  return found;
}

}  // namespace

float CorrectionAtNode(const PointGrid& nodes, const NodeCellGrid& cells, int row, int col,
                       int nearPointCount, float esp) {
  const std::vector<WeighedValue> neighbours = RingNeighbours(nodes, cells, row, col, nearPointCount);
  if (neighbours.empty()) return std::numeric_limits<float>::quiet_NaN();
  float estimate = 0.0f;
  for (int pass = 0; pass < kMaxCorrectionPasses; ++pass) {
    float weightSum = 0.0f, correctionSum = 0.0f;
    for (const WeighedValue& n : neighbours) {
      weightSum += n.weight;
      correctionSum += n.weight * (n.value - estimate);
    }
    const float next = estimate + correctionSum / weightSum;
    const bool converged = esp > std::fabs(next - estimate);
    estimate = next;
    if (converged) break;
  }
  return estimate;
}

bool CRandomInterpolator::GridByLocalSearch(int nearCount) {
  CPointBinGrid bins(samples, static_cast<float>(xMin), static_cast<float>(yMin), static_cast<float>(xMax),
                     static_cast<float>(yMax), step, insertLineCount, CPointBinGrid::kCompact);
  AttachGrid(bins);
  InterpolateUnknownNodes(nearCount);
  return true;
}

void CRandomInterpolator::InterpolateUnknownNodes(int nearCount) {
  const int rows = rowCount, cols = colCount;
  std::vector<double> xs(static_cast<size_t>(cols)), ys(static_cast<size_t>(rows));
  for (int c = 0; c < cols; ++c) xs[static_cast<size_t>(c)] = nodeRows(0, c).x;
  for (int r = 0; r < rows; ++r) ys[static_cast<size_t>(r)] = nodeRows(r, 0).y;

  // Node (r, c) at c · rows + r.
  std::vector<double> values(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      double v = nodeRows(r, c).z;
      if (nodeCells(r, c).kind != NodeCell::kSample) {
        v = methodCode == kCressman ? CorrectionAtNode(nodeRows, nodeCells, r, c, nearCount, Esp)
                                    : SpiralIDWAtNode(nodeRows, nodeCells, r, c, nearCount);
        if (!std::isfinite(v)) v = NearestSampleNodeValue(nodeRows, nodeCells, r, c);
      }
      values[static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r)] = v;
    }

  // Every node lies on the axes (the grid is rectilinear), so the windows
  // of a column and of a row serve all of its nodes.
  std::vector<LagrangeWindow> columnWindows(static_cast<size_t>(cols)), rowWindows(static_cast<size_t>(rows));
  for (int c = 0; c < cols; ++c) columnWindows[static_cast<size_t>(c)] = LagrangeWindowAt(xs, xs[static_cast<size_t>(c)]);
  for (int r = 0; r < rows; ++r) rowWindows[static_cast<size_t>(r)] = LagrangeWindowAt(ys, ys[static_cast<size_t>(r)]);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      nodeRows(r, c).z = LagrangeEvaluate(columnWindows[static_cast<size_t>(c)], rowWindows[static_cast<size_t>(r)],
                                          values, rows);
}
