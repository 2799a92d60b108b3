#include "interpolation/nearest_sample_labels.h"

#include <algorithm>
#include <cmath>

#include "interpolation/point_bin_grid.h"
#include "interpolation/ring_neighbours.h"
#include "interpolation/ring_search.h"
#include "platform/framework/parallel_for.h"

namespace {

constexpr size_t kRowsPerChunk = 8;

}  // namespace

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

// The search lists sample nodes only, so a cell far from every sample costs
// a few square rings instead of every offset up to its sample; the walk
// holds the rings up to the diagonal. Each cell writes its own label only.
void LabelTheRest(LabelGrid& labels, const NodeCellGrid& cells, const CCircleCellTable& table) {
  const auto unlabelled = [](const NearestLabel& l) { return l.distance < 0; };
  if (std::none_of(labels.Cells().begin(), labels.Cells().end(), unlabelled)) return;
  const int rows = labels.Rows(), cols = labels.Cols();
  const RingWalkOrder walk(table, std::hypot(static_cast<double>(rows), static_cast<double>(cols)));
  const SampleNodeIndex index(cells);
  zfw::ParallelFor(static_cast<size_t>(rows), kRowsPerChunk, [&](size_t first, size_t end) {
    for (int r = static_cast<int>(first); r < static_cast<int>(end); ++r)
      for (int c = 0; c < cols; ++c) {
        if (!unlabelled(labels(r, c))) continue;
        const std::vector<RingNeighbour> met = FirstRingNeighbours(index, walk, rows, cols, r, c, 1);
        if (met.empty()) continue;
        if (const CRandomPoint* s = SampleOnNode(cells, met.front().row, met.front().col))
          labels(r, c) = {table.Ring(walk.RingOf(met.front().place)).Radius(), s->index};
      }
  });
}
