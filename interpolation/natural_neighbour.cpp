// Natural neighbour: a discrete Sibson interpolation. Every cell of a fine
// bin grid is labelled with its nearest sample in rings of the neighbour
// table; a node is the mean of the labels of the cells whose nearest-sample
// circle holds it, each weighed by 1 / (r + 1).
#include <cmath>

#include "interpolation/point_bin_grid.h"
#include "interpolation/random_interpolator.h"
#include "interpolation/ring_search.h"

namespace {

struct NearestLabel {
  float distance = -1.0f;  // ring radius in cells; below 0 when unlabelled
  int32_t sample = -1;
};

using LabelGrid = Grid<NearestLabel>;

void LabelByRings(LabelGrid& labels, const SampleList& samples, const CCircleCellTable& table, float limit) {
  for (int k = 0; k < table.RingCount(); ++k) {
    const CircleRing ring = table.Ring(k);
    if (ring.Radius() > limit) break;
    for (int m = 0; m < ring.Count(); ++m) {
      const CellOffset o = ring.Offset(m);
      for (const std::unique_ptr<CRandomPoint>& s : samples) {
        const int i = s->binRow + o.row, j = s->binCol + o.col;
        if (!labels.Contains(i, j) || labels(i, j).distance >= 0) continue;
        labels(i, j) = {ring.Radius(), s->index};
      }
    }
  }
}

void LabelTheRest(LabelGrid& labels, const NodeCellGrid& cells, const CCircleCellTable& table) {
  for (int r = 0; r < labels.Rows(); ++r)
    for (int c = 0; c < labels.Cols(); ++c) {
      if (labels(r, c).distance >= 0) continue;
      float radius = table.Ring(0).Radius();
      WalkRings(
          table, r, c, labels.Rows(), labels.Cols(),
          [&](int i, int j) {
            const CRandomPoint* s = SampleOnNode(cells, i, j);
            if (s) labels(r, c) = {radius, s->index};
            return s == nullptr;
          },
          [&](int k) {
            if (k + 1 < table.RingCount()) radius = table.Ring(k + 1).Radius();
            return true;
          });
    }
}

// NaN when no labelled cell's circle holds the node.
float NaturalNeighbourValue(const LabelGrid& labels, const SampleList& samples, const CCircleCellTable& table,
                            int row, int col) {
  float weighted = 0.0f, weights = 0.0f;
  bool contributed = false;
  float radius = table.Empty() ? 0.0f : table.Ring(0).Radius();
  WalkRings(
      table, row, col, labels.Rows(), labels.Cols(),
      [&](int i, int j) {
        const NearestLabel& l = labels(i, j);
        if (l.distance >= 0 && l.distance + 0.001f >= radius) {
          const float w = 1.0f / (radius + 1.0f);
          weighted += static_cast<float>(samples[static_cast<size_t>(l.sample)]->z) * w;
          weights += w;
          contributed = true;
        }
        return true;
      },
      [&](int k) {
        if (!contributed) return false;
        contributed = false;
        if (k + 1 < table.RingCount()) radius = table.Ring(k + 1).Radius();
        return true;
      });
  return weights > 0.0f ? weighted / weights : std::nanf("");
}

}  // namespace

bool CRandomInterpolator::GridByNaturalNeighbour() {
  const size_t n = samples.size();
  const int bins = static_cast<int>(27.798 * std::log(static_cast<double>(n)) + 1) + 50;
  CPointBinGrid grid(samples, static_cast<float>(xMin), static_cast<float>(yMin), static_cast<float>(xMax),
                     static_cast<float>(yMax), step, bins, CPointBinGrid::kAll);
  AttachGrid(grid);
  LabelGrid labels(rowCount, colCount);
  const uint64_t cells = static_cast<uint64_t>(rowCount) * static_cast<uint64_t>(colCount);
  const float limit = std::trunc(2.0f * std::sqrt(static_cast<float>(cells / n)));
  const CCircleCellTable& table = CircleCellTable();
  LabelByRings(labels, samples, table, limit);
  LabelTheRest(labels, nodeCells, table);
  const SampleNodeIndex index(nodeCells);
  for (int r = 0; r < rowCount; ++r)
    for (int c = 0; c < colCount; ++c) {
      const float v = NaturalNeighbourValue(labels, samples, table, r, c);
      nodeRows(r, c).z = std::isfinite(v) ? v : NearestSampleNodeValue(nodeRows, index, r, c);
    }
  return true;
}
