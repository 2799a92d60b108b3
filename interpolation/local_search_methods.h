// The local-search gridding methods IIDW and Cressman. IIDW's spiral lives
// with the bin grid it walks (point_bin_grid.h); the driver and the node
// loop that both share are members of CRandomInterpolator.
#pragma once

#include "core/grid.h"
#include "interpolation/point_bin_grid.h"
#include "interpolation/ring_walk_order.h"

// The Cressman estimate at node (row, col): the first nearPointCount
// sample nodes that the walk of the neighbour rings meets, each weighed by
// 1 / (q² + 1) with q the squared offset in cells; the estimate is
// corrected by the weighted mean residual from 0 until a correction is
// below esp, at most 1000 times. NaN when no sample node is met.
float CorrectionAtNode(const PointGrid& nodes, const SampleNodeIndex& index, const RingWalkOrder& walk,
                       int row, int col, int nearPointCount, float esp);
