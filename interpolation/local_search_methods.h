// The local-search gridding methods IIDW and Cressman. IIDW's spiral lives
// with the bin grid it walks (point_bin_grid.h); the driver and the node
// loop that both share are members of CRandomInterpolator.
#pragma once

#include "interpolation/grid.h"
#include "interpolation/node_cell.h"

// The Cressman estimate at node (row, col): the sample nodes met along the
// neighbour rings in table order, up to nearPointCount of them, each
// weighed by 1 / (q² + 1) with q the squared offset in cells; the estimate
// is corrected by the weighted mean residual from 0 until a correction is
// below esp, at most 1000 times. NaN when no sample node is met.
float CorrectionAtNode(const PointGrid& nodes, const NodeCellGrid& cells, int row, int col,
                       int nearPointCount, float esp);
