// Smoothing of a gridded surface around the nodes that carry samples: the
// sample nodes stay, their neighbours are drawn towards them, and every
// other inner node becomes a weighted mean of its 3 × 3 neighbourhood.
#pragma once

#include <span>

#include "core/grid.h"
#include "core/random_point.h"

// Of node k and node k − 1 of the first row (byX) or the first column, the
// one nearer to v, compared in 4-byte reals; a tie goes to k, and k < 1 is 0.
int NearestIndex(const PointGrid& nodes, bool byX, double v, int k);

// Records in every sample the node nearest to it (binRow, binCol) and marks
// that node; marks must have the size of nodes.
void MarkDataNodes(const PointGrid& nodes, std::span<CRandomPoint* const> samples, ByteGrid& marks);

// One pass over nodes with the samples that MarkDataNodes placed; marked
// nodes and the border never change.
void SmoothGridPass(PointGrid& nodes, std::span<CRandomPoint* const> samples, const ByteGrid& marks);
