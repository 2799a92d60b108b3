// Two-dimensional Lagrange interpolation on a rectilinear grid, over a
// window of up to 8 nodes per axis around the position.
#pragma once

#include <span>

// The nodes of one axis that take part at a position, and their basis
// weights. Evaluating many positions that share an axis position reuses it.
struct LagrangeWindow {
  int first = 0;  // 0-based, inclusive
  int last = -1;
  double weight[8] = {};
};

// axis strictly increasing for meaningful results; any order terminates.
LagrangeWindow LagrangeWindowAt(std::span<const double> axis, double v);

// values: the value at (xs[i], ys[j]) at i × ny + j.
double LagrangeEvaluate(const LagrangeWindow& wx, const LagrangeWindow& wy, std::span<const double> values,
                        int ny);

// Value at (x, y); 0 without nodes or with too few values, NaN at a position
// that is not a number.
double Lagrange2D(std::span<const double> xs, std::span<const double> ys, std::span<const double> values,
                  double x, double y);
