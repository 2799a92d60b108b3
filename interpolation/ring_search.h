// Searches that walk the neighbour-ring table over a node grid, and the
// services of the methods that solve one small system per node: the cut of
// their neighbour lists, the distances between samples and the repair of
// the nodes whose system was singular.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/grid.h"
#include "core/random_point.h"
#include "interpolation/circle_cell_table.h"
#include "interpolation/node_cell.h"

enum class RingWalkEnd {
  kStopped,      // a visitor ended the walk
  kBeyondGrid,   // the next ring lies wholly beyond the grid
  kRingsUsedUp,  // the table holds no further ring
};

// Walks the rings of the table around (row, col), each ring's offsets in
// table order: visit(i, j) for every cell inside the rows × cols grid,
// false to stop at once; then ringDone(ring index), false to stop after
// that ring. A ring whose radius exceeds the grid's diagonal holds no cell
// of the grid, and the walk ends there.
template <class Visit, class RingDone>
RingWalkEnd WalkRings(const CCircleCellTable& table, int row, int col, int rows, int cols, Visit visit,
                      RingDone ringDone) {
  const double diagonal = std::hypot(static_cast<double>(rows), static_cast<double>(cols));
  for (int k = 0; k < table.RingCount(); ++k) {
    const CircleRing ring = table.Ring(k);
    if (ring.Radius() > diagonal) return RingWalkEnd::kBeyondGrid;
    for (int m = 0; m < ring.Count(); ++m) {
      const CellOffset o = ring.Offset(m);
      const int i = row + o.row, j = col + o.col;
      if (i >= 0 && i < rows && j >= 0 && j < cols && !visit(i, j)) return RingWalkEnd::kStopped;
    }
    if (!ringDone(k)) return RingWalkEnd::kStopped;
  }
  return RingWalkEnd::kRingsUsedUp;
}

// The sample of a node, or nullptr when none stands on it.
inline const CRandomPoint* SampleOnNode(const NodeCellGrid& cells, int row, int col) {
  const NodeCell& cell = cells(row, col);
  return cell.kind == NodeCell::kSample ? cell.sample : nullptr;
}

// Sample nodes of the grid.
int32_t CountSampleNodes(const NodeCellGrid& cells);

// Cuts the list to count entries; "restrict num is 0" for a count of 0.
void TruncateNeighbours(std::vector<int32_t>& list, int count);

// The distance between samples j and k in 4-byte reals, dx narrowed
// before it is squared; the same value whichever comes first, 0 for one
// sample. Computed when a system needs it: a table of all n² would cost
// more time and memory than the node systems that read it.
float SampleDistance(const SampleList& samples, int32_t j, int32_t k);

struct FailedCell {
  int row;
  int col;
};

// Every listed node becomes the mean of the nodes in the smallest square
// around it that holds nodes not listed (sums in 4-byte reals).
void RepairFailedCells(PointGrid& nodes, const std::vector<FailedCell>& failed);
