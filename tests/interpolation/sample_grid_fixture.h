// Small hand-made node grids with sample nodes, for the searches over a
// bin grid.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/grid.h"
#include "core/random_point.h"
#include "interpolation/node_cell.h"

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
    samples.push_back(
        std::make_unique<CRandomPoint>(node.x, node.y, value, static_cast<int>(samples.size())));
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

// Up to maxSide × maxSide nodes, unevenly spaced, of which a random share
// of up to maxPercent stand on samples.
inline SampleGrid RandomSampleGrid(std::mt19937& random, int maxSide, unsigned maxPercent) {
  const auto axis = [&random](int n) {
    std::vector<double> axis{0};
    for (int i = 1; i < n; ++i)
      axis.push_back(axis.back() + 0.5 + static_cast<double>(random() % 100) / 25.0);
    return axis;
  };
  const int rows = 1 + static_cast<int>(random() % static_cast<unsigned>(maxSide));
  const int cols = 1 + static_cast<int>(random() % static_cast<unsigned>(maxSide));
  SampleGrid g(axis(cols), axis(rows));
  const unsigned percent = 1 + random() % maxPercent;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (random() % 100 < percent) g.PutSample(r, c, static_cast<double>(random() % 1000) / 7.0);
  return g;
}

// Both not a number, or equal to the last bit.
inline testing::AssertionResult SameEstimate(float fast, float stated) {
  if (std::isnan(fast) && std::isnan(stated)) return testing::AssertionSuccess();
  if (fast == stated) return testing::AssertionSuccess();
  return testing::AssertionFailure() << fast << " where the stated search gives " << stated;
}
