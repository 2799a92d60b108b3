// Small hand-made node grids with sample nodes, for the searches over a
// bin grid.
#pragma once

#include <memory>
#include <vector>

#include "interpolation/grid.h"
#include "interpolation/node_cell.h"
#include "interpolation/random_point.h"

class SampleGrid {
 public:
  // rows × cols empty nodes at x = xs[c], y = ys[r].
  SampleGrid(const std::vector<double>& xs, const std::vector<double>& ys)
      : nodes(static_cast<int>(ys.size()), static_cast<int>(xs.size())),
        cells(static_cast<int>(ys.size()), static_cast<int>(xs.size())) {
    for (int r = 0; r < nodes.Rows(); ++r)
      for (int c = 0; c < nodes.Cols(); ++c) {
        nodes(r, c).x = xs[static_cast<size_t>(c)];
        nodes(r, c).y = ys[static_cast<size_t>(r)];
      }
  }
  // rows × cols empty nodes one unit apart.
  SampleGrid(int rows, int cols) : SampleGrid(Axis(cols), Axis(rows)) {}

  void PutSample(int row, int col, double value) {
    CGridNode& node = nodes(row, col);
    node.z = value;
    samples.push_back(std::make_unique<CRandomPoint>(node.x, node.y, value, static_cast<int>(samples.size())));
    cells(row, col) = {NodeCell::kSample, samples.back().get()};
  }

  PointGrid nodes;
  NodeCellGrid cells;
  SampleList samples;

 private:
  static std::vector<double> Axis(int n) {
    std::vector<double> axis;
    for (int i = 0; i < n; ++i) axis.push_back(i);
    return axis;
  }
};
