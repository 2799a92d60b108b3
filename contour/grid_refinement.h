// Resampling of a node grid on finer axes by two-dimensional Lagrange
// interpolation in index space: node (r, c) of the grid before refinement
// sits at (c, r); the world coordinates only fix where the new nodes lie.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/grid.h"

// One position of a refined axis.
struct AxisSample {
  int32_t index = 0;   // interval of the unrefined axis holding the sample
  float coord = 0.0f;  // world coordinate
  float frac = 0.0f;   // position in index units: index + j/k for piece j of k
};

// The largest step between neighbouring entries; −1000000 with fewer than two.
double MaxGap(std::span<const double> axis);

// With refinement count n, an interval of length d gets max(round((n−1)·d/g),
// 1) pieces, the widest interval (g) n − 1 of them. The sample count of the
// whole axis is the sum of the pieces plus one for the last node.
int64_t AxisSampleCount(int n, std::span<const double> axis, double g);
std::vector<AxisSample> AxisSamples(int n, std::span<const double> axis, double g);

// 0, 1, …, n − 1: the axis of node numbers.
std::vector<double> IndexAxis(int n);

// The values of a node grid for index-space interpolation: z of node (r, c)
// at c·dataRows + r.
struct IndexSpaceGrid {
  std::span<const double> zs;
  int dataRows = 0;
  int dataCols = 0;
};

// v kept within the values of the four grid nodes around the new node.
float ClampToCell(const IndexSpaceGrid& grid, const AxisSample& sy, const AxisSample& sx, float v);

// The refined node grid: every node interpolated in index space, rounded to
// a 4-byte real, clamped to its cell when clamp is set, and stored with
// flag 1 through CGridNode::Set with step.
PointGrid RefinedGrid(const IndexSpaceGrid& grid, std::span<const AxisSample> ySamples,
                      std::span<const AxisSample> xSamples, bool clamp, double step);
