/*
 * Counts sample nodes, cuts neighbour lists, measures distances between samples and fills nodes
 * whose own system failed. The repair works on the finished node grid, since it averages the
 * values of the nodes that did not fail.
 */
#include "interpolation/ring_search.h"

#include <algorithm>
#include <utility>

#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

int32_t CountSampleNodes(const NodeCellGrid& cells) {
  return static_cast<int32_t>(
      std::count_if(cells.Cells().begin(), cells.Cells().end(),
                    [](const NodeCell& c) { return c.kind == NodeCell::kSample && c.sample; }));
}

void TruncateNeighbours(std::vector<int32_t>& list, int count) {
  if (count == 0) AfxMessageBox("restrict num is 0");
  if (list.size() > static_cast<size_t>(std::max(count, 0)))
    list.resize(static_cast<size_t>(std::max(count, 0)));
}

float SampleDistance(const SampleList& samples, int32_t j, int32_t k) {
  if (j > k) std::swap(j, k);
  const CRandomPoint &a = *samples[static_cast<size_t>(j)], &b = *samples[static_cast<size_t>(k)];
  const double dy = b.y - a.y;
  const float dx = static_cast<float>(b.x - a.x);
  return static_cast<float>(std::sqrt(dy * dy + static_cast<double>(dx) * dx));
}

void RepairFailedCells(PointGrid& nodes, const std::vector<FailedCell>& failed) {
  const int rows = nodes.Rows(), cols = nodes.Cols();
  // All failed nodes are marked before the first repair, so a repaired value never feeds another
  // and the order of the list does not matter.
  ByteGrid listed(rows, cols);
  for (const FailedCell& f : failed) listed(f.row, f.col) = 1;
  const int widest = std::max(rows, cols);
  for (const FailedCell& f : failed)
    for (int r = 1; r <= widest; ++r) {
      float sum = 0.0f;
      int count = 0;
      for (int i = std::max(f.row - r, 0); i <= std::min(f.row + r, rows - 1); ++i)
        for (int j = std::max(f.col - r, 0); j <= std::min(f.col + r, cols - 1); ++j)
          if (!listed(i, j)) {
            sum += static_cast<float>(nodes(i, j).z);
            ++count;
          }
      // The square grows until it holds an unlisted node: values 4 and 6 give 5. If every node is
      // listed, none changes.
      if (count > 0) {
        nodes(f.row, f.col).z = sum / static_cast<float>(count);
        break;
      }
    }
}
