#include "interpolation/local_search_methods.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "interpolation/circle_cell_table.h"
#include "interpolation/lagrange_2d.h"
#include "interpolation/point_bin_grid.h"
#include "interpolation/random_interpolator.h"
#include "interpolation/ring_neighbours.h"
#include "platform/framework/parallel_for.h"

namespace {

constexpr int kMaxCorrectionPasses = 1000;

// Node rows per chunk of the threaded node loops: the estimates go column
// after column, so a chunk fills whole cache lines of each column.
constexpr size_t kRowsPerChunk = 16;

struct WeighedValue {
  float weight;
  float value;
};

// The first count sample nodes that the walk of the rings meets, weighed
// by their cell offsets.
std::vector<WeighedValue> RingNeighbours(const PointGrid& nodes, const SampleNodeIndex& index,
                                         const RingWalkOrder& walk, int row, int col, int count) {
  std::vector<WeighedValue> found;
  for (const RingNeighbour& n :
       FirstRingNeighbours(index, walk, nodes.Rows(), nodes.Cols(), row, col, count)) {
    const int dr = n.row - row, dc = n.col - col;
    const float q = static_cast<float>(dr * dr + dc * dc);
    found.push_back({1.0f / (q * q + 1.0f), static_cast<float>(nodes(n.row, n.col).z)});
  }
  return found;
}

}  // namespace

float CorrectionAtNode(const PointGrid& nodes, const SampleNodeIndex& index, const RingWalkOrder& walk,
                       int row, int col, int nearPointCount, float esp) {
  const std::vector<WeighedValue> neighbours = RingNeighbours(nodes, index, walk, row, col, nearPointCount);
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
  AttachCompactBinGrid();
  InterpolateUnknownNodes(nearCount);
  return true;
}

void CRandomInterpolator::InterpolateUnknownNodes(int nearCount) {
  const int rows = rowCount, cols = colCount;
  // The values column after column, as the Lagrange evaluation reads them:
  // row c of this grid is column c of the nodes.
  Grid<double> columns(cols, rows);
  const SampleNodeIndex index(nodeCells);
  std::optional<RingWalkOrder> walk;
  if (methodCode == kCressman) walk.emplace(CircleCellTable());
  // Every node's estimate reads only the sample nodes and writes only its
  // own place, so rows of nodes go to threads.
  zfw::ParallelFor(static_cast<size_t>(rows), kRowsPerChunk, [&](size_t first, size_t end) {
    SpiralScratch spiral;
    for (int r = static_cast<int>(first); r < static_cast<int>(end); ++r)
      for (int c = 0; c < cols; ++c) {
        double v = nodeRows(r, c).z;
        if (nodeCells(r, c).kind != NodeCell::kSample) {
          v = methodCode == kIDW2 ? IDWInWindow(r, c)
              : walk              ? CorrectionAtNode(nodeRows, index, *walk, r, c, nearCount, Esp)
                                  : SpiralIDWAtNode(nodeRows, index, r, c, nearCount, spiral);
          if (!std::isfinite(v)) v = NearestSampleNodeValue(nodeRows, index, r, c);
        }
        columns(c, r) = v;
      }
  });

  SetNodesByLagrange(columns);
}

void CRandomInterpolator::SetNodesByLagrange(const Grid<double>& columns) {
  const int rows = rowCount, cols = colCount;
  const std::vector<double> xs = NodeColumnXs(), ys = NodeRowYs();
  // Every node lies on the axes (the grid is rectilinear), so the windows
  // of a column and of a row serve all of its nodes.
  std::vector<LagrangeWindow> columnWindows, rowWindows;
  for (double x : xs) columnWindows.push_back(LagrangeWindowAt(xs, x));
  for (double y : ys) rowWindows.push_back(LagrangeWindowAt(ys, y));
  zfw::ParallelFor(static_cast<size_t>(rows), kRowsPerChunk, [&](size_t first, size_t end) {
    for (int r = static_cast<int>(first); r < static_cast<int>(end); ++r)
      for (int c = 0; c < cols; ++c)
        nodeRows(r, c).z = LagrangeEvaluate(columnWindows[c], rowWindows[r], columns.Cells(), rows);
  });
}
