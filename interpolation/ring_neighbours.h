// The sample nodes that the walk of the neighbour-ring table around a node
// meets first, found through the sample node index: the sample nodes are
// listed square ring by square ring outwards and ranked by their places in
// the walk, so that the offsets between them are never walked.
#pragma once

#include <cstdint>
#include <vector>

#include "interpolation/point_bin_grid.h"
#include "interpolation/ring_walk_order.h"

struct RingNeighbour {
  int32_t place;  // in the walk
  int row;
  int col;
};

// The first count sample nodes that the walk around (row, col) of a
// rows × cols grid meets, in the order it meets them; fewer when the table
// reaches no more.
std::vector<RingNeighbour> FirstRingNeighbours(const SampleNodeIndex& index, const RingWalkOrder& walk,
                                               int rows, int cols, int row, int col, int count);
