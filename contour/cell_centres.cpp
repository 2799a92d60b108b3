#include "contour/cell_centres.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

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

// The centres of rows [first, end) of cells into values; gives whether
// their node rows share the axes of firstRow (SharesAxes). Built for CPUs
// with and without SSE 4.1, the loader choosing at start: with it, the
// rounding of KeepOffLevel is one instruction instead of a call.
__attribute__((target_clones("sse4.1", "default"))) bool CentresOfRows(
    const PointGrid& nodes, Grid<double, UnwrittenAllocator<double>>& values, int first, int end, bool snap,
    double step, std::span<const CGridNode> firstRow) {
  bool sharesAxes = true;
  for (int r = first; r < end; ++r) {
    const std::span<double> row = values.Row(r);
    for (int c = 0; c < values.Cols(); ++c) {
      const CGridNode& a = nodes(r, c);
      const CGridNode& b = nodes(r, c + 1);
      const CGridNode& d = nodes(r + 1, c);
      const CGridNode& e = nodes(r + 1, c + 1);
      // Each corner value is rounded to a 4-byte real; the mean is taken in
      // doubles.
      double z = (static_cast<double>(static_cast<float>(a.z)) + static_cast<float>(b.z) +
                  static_cast<float>(d.z) + static_cast<float>(e.z)) /
                 4.0;
      if (snap) z = KeepOffLevel(z, step);
      row[static_cast<size_t>(c)] = r == 0 || c == 0 ? KeepOffLevel(z, step) : z;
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
