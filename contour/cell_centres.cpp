#include "contour/cell_centres.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/framework/parallel_for.h"

namespace {

// Rows of centres per chunk of the threaded loops.
constexpr size_t kCentreRowsPerChunk = 16;

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Whether every node of row has the x of first's node in its column and the
// y of its own first node.
bool SharesAxes(std::span<const CGridNode> row, std::span<const CGridNode> first) {
  bool same = true;
  for (size_t c = 0; c < row.size(); ++c) same &= SameBits(row[c].x, first[c].x) & SameBits(row[c].y, row[0].y);
  return same;
}

// Four doubles, and four 64-bit masks, in vector registers.
using Doubles = double __attribute__((vector_size(32)));
using Masks = uint64_t __attribute__((vector_size(32)));

// KeepOffLevel of four values for a positive finite step, in place, each
// lane with its operations; margin is 0.01 · step.
__attribute__((always_inline)) inline void KeepOffLevelInFours(Doubles& value, const Doubles& step,
                                                               const Doubles& margin) {
  const Doubles quotient = value / step;
  Doubles below;
  for (int lane = 0; lane < 4; ++lane) below[lane] = std::floor(quotient[lane]);
  below *= step;
  const Masks low = reinterpret_cast<Masks>(value - below < margin);
  value = reinterpret_cast<Doubles>((reinterpret_cast<Masks>(below + margin) & low) |
                                    (reinterpret_cast<Masks>(value) & ~low));
  const Doubles next = below + step;
  const Masks high = reinterpret_cast<Masks>(next - value < margin);
  value = reinterpret_cast<Doubles>((reinterpret_cast<Masks>(next - margin) & high) |
                                    (reinterpret_cast<Masks>(value) & ~high));
}

// The values of a node row, each rounded to a 4-byte real, into out.
void RoundedValues(std::span<const CGridNode> row, std::vector<double>& out) {
  out.resize(row.size());
  for (size_t c = 0; c < row.size(); ++c) out[c] = static_cast<float>(row[c].z);
}

// The centres of rows [first, end) of cells into values; gives whether
// their node rows share the axes of firstRow (SharesAxes). Each centre is
// the mean, in doubles, of its four corner values rounded to 4-byte reals;
// the corners' rounded values are taken once per node row, and the means
// four at a time where the step is a positive finite number. Built for CPUs
// with and without AVX2, the loader choosing at start: with it, the
// roundings of KeepOffLevel are single instructions and four lanes take one.
__attribute__((target_clones("avx2", "sse4.1", "default"))) bool CentresOfRows(
    const PointGrid& nodes, Grid<double, UnwrittenAllocator<double>>& values, int first, int end, bool snap,
    double step, std::span<const CGridNode> firstRow) {
  bool sharesAxes = true;
  const size_t cols = static_cast<size_t>(values.Cols());
  const bool inFours = step > 0.0 && std::isfinite(step);
  const Doubles steps = {step, step, step, step}, margins = steps * 0.01, quarters = {4.0, 4.0, 4.0, 4.0};
  std::vector<double> above, below;
  for (int r = first; r < end; ++r) {
    if (r == first)
      RoundedValues(nodes.Row(r), above);
    else
      std::swap(above, below);
    RoundedValues(nodes.Row(r + 1), below);
    const std::span<double> row = values.Row(r);
    auto one = [&](size_t c) {
      double z = (above[c] + above[c + 1] + below[c] + below[c + 1]) / 4.0;
      if (snap) z = KeepOffLevel(z, step);
      row[c] = r == 0 || c == 0 ? KeepOffLevel(z, step) : z;
    };
    size_t c = 0;
    // The first row and the first column are kept off the multiples once
    // more: they go one at a time.
    if (r == 0 || !inFours) {
      for (; c < cols; ++c) one(c);
    } else {
      if (cols > 0) one(c++);
      for (; c + 4 <= cols; c += 4) {
        Doubles a, b, d, e;
        std::memcpy(&a, above.data() + c, sizeof a);
        std::memcpy(&b, above.data() + c + 1, sizeof b);
        std::memcpy(&d, below.data() + c, sizeof d);
        std::memcpy(&e, below.data() + c + 1, sizeof e);
        Doubles z = (a + b + d + e) / quarters;
        if (snap) KeepOffLevelInFours(z, steps, margins);
        std::memcpy(row.data() + c, &z, sizeof z);
      }
      for (; c < cols; ++c) one(c);
    }
    sharesAxes &= SharesAxes(nodes.Row(r), firstRow);
  }
  return sharesAxes;
}

}  // namespace

CellCentres::CellCentres(const PointGrid& nodes, bool snap, double step)
    : nodes_(&nodes),
      values_(std::max(nodes.Rows() - 1, 0), std::max(nodes.Cols() - 1, 0),
              Grid<double, UnwrittenAllocator<double>>::Unwritten{}) {
  if (Empty()) return;
  // Every centre depends on its four nodes alone: bands of rows go to threads,
  // each writing its values first. Each node row is checked for the shared
  // axes (below) while it is still in the cache.
  std::atomic<bool> rectilinear{true};
  const std::span<const CGridNode> firstRow = nodes.Row(0);
  zfw::ParallelFor(static_cast<size_t>(Rows()), kCentreRowsPerChunk, [&](size_t first, size_t end) {
    bool sharesAxes =
        CentresOfRows(nodes, values_, static_cast<int>(first), static_cast<int>(end), snap, step, firstRow);
    // The last band also checks the last node row, which only its cells reach.
    if (end == static_cast<size_t>(Rows())) sharesAxes &= SharesAxes(nodes.Row(Rows()), firstRow);
    if (!sharesAxes) rectilinear.store(false, std::memory_order_relaxed);
  });
  if (!rectilinear) return;
  // The means of the first row's and the first column's centres, in the
  // order of operator(): each other centre adds the same bits.
  rectilinear_ = true;
  columnX_.resize(static_cast<size_t>(Cols()));
  rowY_.resize(static_cast<size_t>(Rows()));
  for (int c = 0; c < Cols(); ++c)
    columnX_[static_cast<size_t>(c)] =
        (nodes(0, c).x + nodes(0, c + 1).x + nodes(1, c).x + nodes(1, c + 1).x) / 4.0;
  for (int r = 0; r < Rows(); ++r)
    rowY_[static_cast<size_t>(r)] =
        (nodes(r, 0).y + nodes(r, 1).y + nodes(r + 1, 0).y + nodes(r + 1, 1).y) / 4.0;
}
