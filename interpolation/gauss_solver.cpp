#include "interpolation/gauss_solver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Negligible against 1.0, or against the rounding that elimination of a
// matrix whose largest entry is `scale` leaves in a vanishing pivot.
bool NegligiblePivot(float pivot, float scale, size_t n) {
  const double p = std::fabs(static_cast<double>(pivot));
  return p + 1.0 == 1.0 || p <= 16.0 * static_cast<double>(n) * FLT_EPSILON * scale;
}

int Fail() {
  std::fputs("fail\n", stdout);
  return 0;
}

}  // namespace

int SolveLinearSystem(std::span<float> a, std::span<float> b, int n) {
  if (n < 1) return 0;
  const size_t N = static_cast<size_t>(n);
  if (a.size() / N < N || b.size() < N) return 0;
  auto at = [&](size_t i, size_t j) -> float& { return a[i * N + j]; };
  std::vector<size_t> pivotColumn(N);
  pivotColumn[N - 1] = N - 1;
  float scale = 0.0f;
  for (size_t i = 0; i < N * N; ++i) scale = std::max(scale, std::fabs(a[i]));

  for (size_t k = 0; k + 1 < N; ++k) {
    // Only a strictly larger magnitude replaces the choice: the first of
    // equal maxima, in row order and then column order, wins.
    float largest = 0.0f;
    size_t row = k, col = k;
    for (size_t i = k; i < N; ++i)
      for (size_t j = k; j < N; ++j)
        if (std::fabs(at(i, j)) > largest) {
          largest = std::fabs(at(i, j));
          row = i;
          col = j;
        }
    if (NegligiblePivot(largest, scale, N)) return Fail();
    pivotColumn[k] = col;
    for (size_t i = 0; i < N; ++i) std::swap(at(i, k), at(i, col));
    for (size_t j = k; j < N; ++j) std::swap(at(k, j), at(row, j));
    std::swap(b[k], b[row]);

    const float pivot = at(k, k);
    for (size_t j = k + 1; j < N; ++j) at(k, j) /= pivot;
    b[k] /= pivot;
    for (size_t i = k + 1; i < N; ++i) {
      for (size_t j = k + 1; j < N; ++j) at(i, j) -= at(i, k) * at(k, j);
      b[i] -= at(i, k) * b[k];
    }
  }
  if (NegligiblePivot(at(N - 1, N - 1), scale, N)) return Fail();

  b[N - 1] /= at(N - 1, N - 1);
  for (size_t i = N - 1; i-- > 0;) {
    float sum = 0.0f;
    for (size_t j = i + 1; j < N; ++j) sum += at(i, j) * b[j];
    b[i] -= sum;
  }
  for (size_t k = N; k-- > 0;) std::swap(b[k], b[pivotColumn[k]]);
  return 1;
}
