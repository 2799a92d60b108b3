// The centres of the cells of a node grid, one row and one column smaller
// than the grid. A centre keeps only its value: its x and y are the means of
// its four nodes', worked out on every read with the arithmetic that first
// made them, so that a centre costs 8 bytes instead of a node record. On a
// grid whose nodes share their x down each column and their y along each row
// (bit for bit), the means are the same for every centre of a column or row
// and are worked out once.
#pragma once

#include <span>
#include <vector>

#include "core/grid.h"

// A point of the cell mesh with its value: a node or a cell centre.
struct MeshPoint {
  MeshPoint() = default;
  MeshPoint(double x, double y, double z) : x(x), y(y), z(z) {}
  MeshPoint(const CGridNode& n) : x(n.x), y(n.y), z(n.z) {}  // NOLINT: a node is a mesh point
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

class CellCentres {
 public:
  CellCentres() = default;
  // The centres of nodes' cells, on threads: each value is the mean (in
  // doubles) of its four corner values rounded to 4-byte reals; snap moves
  // it off the multiples of step, and a centre of the first row or column
  // is kept off them as a node there is (KeepOffLevel). The centres read
  // the x and y of nodes, which must stay in place while they are used.
  CellCentres(const PointGrid& nodes, bool snap, double step);

  int Rows() const { return values_.Rows(); }
  int Cols() const { return values_.Cols(); }
  bool Empty() const { return values_.Empty(); }
  bool Contains(int row, int col) const { return values_.Contains(row, col); }

  MeshPoint operator()(int row, int col) const {
    if (rectilinear_)
      return {columnX_[static_cast<size_t>(col)], rowY_[static_cast<size_t>(row)], values_(row, col)};
    const PointGrid& n = *nodes_;
    const CGridNode& a = n(row, col);
    const CGridNode& b = n(row, col + 1);
    const CGridNode& d = n(row + 1, col);
    const CGridNode& e = n(row + 1, col + 1);
    return {(a.x + b.x + d.x + e.x) / 4.0, (a.y + b.y + d.y + e.y) / 4.0, values_(row, col)};
  }
  // Asks the memory for what operator() reads for the centre of (row, col).
  // Always inlined, as TriLineMesh::PrefetchEnds, or GCC drops its calls.
  __attribute__((always_inline)) void Prefetch(int row, int col) const {
    __builtin_prefetch(&values_(row, col));
    if (rectilinear_) return;
    PrefetchNodePair(row, col);
    PrefetchNodePair(row + 1, col);
  }
  std::span<const double> Values(int row) const { return values_.Row(row); }
  std::span<double> Values() { return values_.Cells(); }

 private:
  // Nodes (row, col) and (row, col + 1), which may share a cache line.
  __attribute__((always_inline)) void PrefetchNodePair(int row, int col) const {
    const CGridNode* pair = &(*nodes_)(row, col);
    __builtin_prefetch(pair);
    __builtin_prefetch(reinterpret_cast<const char*>(pair + 2) - 1);
  }

  const PointGrid* nodes_ = nullptr;
  Grid<double, UnwrittenAllocator<double>> values_;
  bool rectilinear_ = false;
  // Only on such a grid: the x of each column of centres, the y of each row.
  std::vector<double> columnX_, rowY_;
};
