// Natural neighbour: a discrete Sibson interpolation. Every cell of a fine
// bin grid is labelled with its nearest sample in rings of the neighbour
// table; a node is the mean of the labels of the cells whose nearest-sample
// circle holds it, each weighed by 1 / (r + 1).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "interpolation/nearest_sample_labels.h"
#include "interpolation/point_bin_grid.h"
#include "interpolation/random_interpolator.h"
#include "platform/framework/parallel_for.h"

namespace {

// Node rows per chunk of the threaded node loop.
constexpr size_t kRowsPerChunk = 4;

// The labels as the value search reads them, on a grid widened on every
// side by the farthest offset of a ring that the search walks: for each
// cell the radius its label's circle reaches (its distance + 0.001) and the
// label's sample value. The border cells reach no radius, so that a ring's
// offsets are read without bounds tests.
class SibsonField {
 public:
  SibsonField(const LabelGrid& labels, const SampleList& samples, const CCircleCellTable& table) {
    // The walk ends at the first ring beyond the grid's diagonal, and at the
    // latest at the first ring beyond every label's reach, which no cell
    // adds to; an offset lies at most a cell beyond its ring's radius.
    float reach = -1.0f;
    for (const NearestLabel& l : labels.Cells())
      if (l.distance >= 0) reach = std::max(reach, l.distance + 0.001f);
    const double last =
        std::min(std::hypot(static_cast<double>(labels.Rows()), static_cast<double>(labels.Cols())),
                 static_cast<double>(reach));
    border_ = static_cast<int>(std::ceil(std::max(last, 0.0))) + 2;
    stride_ = labels.Cols() + 2 * border_;
    for (int k = 0; k < table.RingCount() && table.Ring(k).Radius() <= last; ++k) {
      const CircleRing ring = table.Ring(k);
      for (int m = 0; m < ring.Count(); ++m) {
        const CellOffset o = ring.Offset(m);
        steps_.push_back(static_cast<size_t>(static_cast<ptrdiff_t>(o.row) * stride_ + o.col));
      }
      rings_.push_back({static_cast<int32_t>(steps_.size()), ring.Radius(), 1.0f / (ring.Radius() + 1.0f)});
    }
    const size_t cells = static_cast<size_t>(labels.Rows() + 2 * border_) * static_cast<size_t>(stride_);
    reach_.assign(cells, -std::numeric_limits<float>::infinity());
    value_.assign(cells, 0.0f);
    for (int r = 0; r < labels.Rows(); ++r)
      for (int c = 0; c < labels.Cols(); ++c) {
        const NearestLabel& l = labels(r, c);
        if (l.distance < 0) continue;
        reach_[Index(r, c)] = l.distance + 0.001f;
        value_[Index(r, c)] = static_cast<float>(samples[static_cast<size_t>(l.sample)]->z);
      }
  }

  // Ring by ring in table order, every cell whose circle reaches the ring's
  // radius adds its value with the ring's weight; the first ring that adds
  // none ends the walk. NaN when nothing was added.
  float ValueAt(int row, int col) const {
    const size_t centre = Index(row, col);
    const size_t* step = steps_.data();
    float weighted = 0.0f, weights = 0.0f;
    for (const Ring& ring : rings_) {
      bool contributed = false;
      for (const size_t* end = steps_.data() + ring.end; step != end; ++step) {
        // An offset up or to the left is a step past SIZE_MAX, which the
        // unsigned sum wraps back into the grid.
        const size_t cell = centre + *step;
        if (reach_[cell] >= ring.radius) {
          weighted += value_[cell] * ring.weight;
          weights += ring.weight;
          contributed = true;
        }
      }
      if (!contributed) break;
    }
    return weights > 0.0f ? weighted / weights : std::nanf("");
  }

 private:
  struct Ring {
    int32_t end;  // one past its last step
    float radius;
    float weight;
  };

  size_t Index(int row, int col) const {
    return static_cast<size_t>(row + border_) * static_cast<size_t>(stride_) +
           static_cast<size_t>(col + border_);
  }

  int border_ = 0;
  int stride_ = 0;
  std::vector<size_t> steps_;  // the offsets of the rings in order, as index steps
  std::vector<Ring> rings_;
  std::vector<float> reach_;
  std::vector<float> value_;
};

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
  // Every value reads the labels only, so rows of nodes go to threads; a
  // node without one then takes the nearest sample node's value as the
  // grid stands at that node, in row order.
  const SibsonField field(labels, samples, table);
  Grid<float> values(rowCount, colCount);
  zfw::ParallelFor(static_cast<size_t>(rowCount), kRowsPerChunk, [&](size_t first, size_t end) {
    for (int r = static_cast<int>(first); r < static_cast<int>(end); ++r)
      for (int c = 0; c < colCount; ++c) values(r, c) = field.ValueAt(r, c);
  });
  const SampleNodeIndex index(nodeCells);
  for (int r = 0; r < rowCount; ++r)
    for (int c = 0; c < colCount; ++c) {
      const float v = values(r, c);
      nodeRows(r, c).z = std::isfinite(v) ? v : NearestSampleNodeValue(nodeRows, index, r, c);
    }
  return true;
}
