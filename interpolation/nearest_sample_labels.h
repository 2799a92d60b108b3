// The labels of natural neighbour's bin grid: every cell holds the sample
// nearest to it in rings of the neighbour-ring table and the radius of the
// ring at which it was met.
#pragma once

#include <cstdint>

#include "core/grid.h"
#include "core/random_point.h"
#include "interpolation/circle_cell_table.h"
#include "interpolation/node_cell.h"

struct NearestLabel {
  float distance = -1.0f;  // ring radius in cells; below 0 when unlabelled
  int32_t sample = -1;
};

using LabelGrid = Grid<NearestLabel>;

// Ring after ring up to radius limit, each sample in list order labels the
// cells at the ring's offsets around its node that are still unlabelled.
void LabelByRings(LabelGrid& labels, const SampleList& samples, const CCircleCellTable& table, float limit);

// Every cell still unlabelled takes the first sample node that the walk of
// the rings around it meets (among equal distances the offset that comes
// first in the table), with the radius of its ring. The walk ends at the
// first ring beyond the grid's diagonal: a cell whose rings up to there
// hold no sample node stays unlabelled.
void LabelTheRest(LabelGrid& labels, const NodeCellGrid& cells, const CCircleCellTable& table);
