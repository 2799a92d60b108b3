// The sample nodes that the walk of the neighbour-ring table around a node
// meets first, found through the sample node index: the sample nodes are
// listed square ring by square ring outwards and ranked by their places in
// the walk, so that the offsets between them are never walked.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "interpolation/circle_cell_table.h"

#include "interpolation/point_bin_grid.h"
#include "interpolation/ring_walk_order.h"

struct RingNeighbour {
  int32_t place;  // in the walk
  int row;
  int col;
};

// The first count sample nodes that the walk around (row, col) of a
// rows × cols grid meets before place `before`, in the order it meets them;
// fewer when the walk holds no more.
std::vector<RingNeighbour> FirstRingNeighbours(const SampleNodeIndex& index, const RingWalkOrder& walk,
                                               int rows, int cols, int row, int col, int count,
                                               int32_t before = std::numeric_limits<int32_t>::max());

// The search of the methods that solve a system per node: the sample nodes
// of the whole rings that the walk around a node passes until it has met
// enough, as the walk offset by offset lists them (an offset that the table
// holds twice is listed once). It ends, as the walk does, at the first ring
// beyond the grid's diagonal.
class WholeRingSearch {
 public:
  WholeRingSearch(const CCircleCellTable& table, const NodeCellGrid& cells);
  // Appends the sample indexes of the sample nodes around (row, col), whole
  // ring by whole ring, until the list holds at least nearPointCount. False
  // when the table holds no ring ("celllist 0"); when the rings run out first
  // the messages "circle %d %f" and "the circle data file is too small" are
  // shown and the list keeps what was found.
  bool Find(int row, int col, int nearPointCount, std::vector<int32_t>& list) const;

 private:
  const CCircleCellTable& table_;
  const NodeCellGrid& cells_;
  RingWalkOrder walk_;
  SampleNodeIndex index_;
};
