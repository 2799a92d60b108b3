/*
 * Interpolates a value on a rectilinear grid from the nodes around a position. Each axis is
 * reduced on its own to a window of nodes with their basis weights. The value is the double sum
 * over both windows, so a window can serve several positions.
 */
#include "interpolation/lagrange_2d.h"

#include <algorithm>
#include <cmath>
#include <limits>

LagrangeWindow LagrangeWindowAt(std::span<const double> axis, double v) {
  LagrangeWindow w;
  const int n = static_cast<int>(axis.size());
  if (n < 1 || std::isnan(v)) return w;
  // 1-based node numbers, as the window rule is stated.
  int low, high;
  if (v <= axis[0]) {
    low = 1;
    high = 4;
  } else if (v >= axis[n - 1]) {
    low = n - 3;
    high = n;
  } else {
    // Bisection keeps axis[lo − 1] <= v < axis[hi − 1].
    int lo = 1, hi = n;
    while (hi - lo != 1) {
      const int mid = (lo + hi) / 2;
      if (v >= axis[mid - 1])
        lo = mid;
      else
        hi = mid;
    }
    // Four nodes on each side of v: n = 20 and lo = 2 give −1 to 6, cut below to 0-based 0 to 5.
    low = lo - 3;
    high = lo + 4;
  }
  w.first = std::max(low, 1) - 1;
  w.last = std::min(high, n) - 1;
  for (int j = w.first; j <= w.last; ++j) {
    double product = 1.0;
    for (int m = w.first; m <= w.last; ++m)
      if (m != j) product *= (v - axis[m]) / (axis[j] - axis[m]);
    w.weight[j - w.first] = product;
  }
  return w;
}

double LagrangeEvaluate(const LagrangeWindow& wx, const LagrangeWindow& wy, std::span<const double> values,
                        int ny) {
  double sum = 0.0;
  for (int i = wx.first; i <= wx.last; ++i) {
    const double* column = values.data() + static_cast<size_t>(i) * static_cast<size_t>(ny);
    double t = 0.0;
    for (int j = wy.first; j <= wy.last; ++j) t += column[j] * wy.weight[j - wy.first];
    sum += t * wx.weight[i - wx.first];
  }
  return sum;
}

double Lagrange2D(std::span<const double> xs, std::span<const double> ys, std::span<const double> values,
                  double x, double y) {
  // Dividing avoids overflow in the product of the sizes; the empty test first keeps the divisor
  // from 0.
  if (xs.empty() || ys.empty() || values.size() / xs.size() < ys.size()) return 0.0;
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  return LagrangeEvaluate(LagrangeWindowAt(xs, x), LagrangeWindowAt(ys, y), values,
                          static_cast<int>(ys.size()));
}
