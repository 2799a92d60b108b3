// The point bin grid: the samples go into square bins, one sample per bin
// (the first in list order; later ones are removed from the list), and the
// chosen bin rows and columns become the node rows and columns of a
// rectilinear node grid. Nodes that stand on a sample carry its value;
// the others wait for a gridding method to fill them.
//
// Searches over such a grid: the spiral inverse-distance estimate of IIDW,
// and the nearest sample node, the defined value of a node that a method
// leaves without an estimate.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/grid.h"
#include "core/random_point.h"
#include "interpolation/node_cell.h"

// The bin (or node) of a position offset from the start of its axis:
// RoundHalfUp of the 4-byte quotient offset / cellSize, kept inside
// [0, count − 1] (0 when the quotient is not a number).
int NearestBinIndex(double offset, double cellSize, int count);

class CPointBinGrid {
 public:
  // Which bin rows and columns become node rows and columns.
  enum LineChoice : int32_t {
    kCompact = 0,  // occupied ones, and every second one of each empty run
    kAll = 1,
  };

  // Bins the samples into n bins along the longer side of the extent
  // (n ≥ 1, the extent not a single point). A sample is binned by its
  // position rounded to the nearest bin and kept inside the table, so every
  // sample is binned. Node values are set with the contour step.
  CPointBinGrid(SampleList& samples, float xmin, float ymin, float xmax, float ymax, float step, int n,
                LineChoice mode);
  virtual ~CPointBinGrid() = default;

  int32_t rowCount = 0;
  int32_t colCount = 0;
  PointGrid nodeRows;
  // Sample cells refer to the samples that stay in the list.
  NodeCellGrid nodeCells;
  int32_t binRows = 0;
  int32_t binCols = 0;
  double cellSize = 0.0;
};

// Where the sample nodes of a node grid lie: how many lie in the squares
// around a node (prefix sums), and which lie on a square ring (the sample
// columns of every row and the sample rows of every column, ascending), so
// that the searches visit sample nodes only.
class SampleNodeIndex {
 public:
  explicit SampleNodeIndex(const NodeCellGrid& cells);
  // Sample nodes in the square of half-width k around (row, col), inside
  // the grid.
  int32_t InSquare(int row, int col, int k) const;
  // The first square ring around (row, col) after ring k that holds a
  // sample node; lastRing + 1 when none up to lastRing does.
  int NextOccupiedRing(int row, int col, int k, int lastRing) const;
  // Calls visit(row, col) for every sample node on square ring k ≥ 1
  // around (row, col): those of the ring's first row, its last row, then
  // its first and last columns between them, each in ascending order.
  template <class Visit>
  void ForEachOnRing(int row, int col, int k, Visit visit) const;

 private:
  template <class Visit>
  static void ForEachBetween(const std::vector<int32_t>& sorted, int first, int last, Visit visit);

  // Sample nodes above and to the left of each node corner.
  Grid<int32_t> sums_;
  std::vector<std::vector<int32_t>> colsOfRow_;
  std::vector<std::vector<int32_t>> rowsOfCol_;
};

// The IIDW estimate at node (row, col): the sample nodes around it, square
// ring by square ring, each weighed by 1 / d⁴ of the world distance d (in
// 4-byte reals), until at least nearPointCount are weighed. The count is
// tested after a ring's four axis nodes, after the nodes of each middle
// offset ±m and after its corners; a ring whose middle reaches the count still
// weighs its corners. NaN when nothing could be weighed.
float SpiralIDWAtNode(const PointGrid& nodes, const SampleNodeIndex& index, int row, int col,
                      int nearPointCount);

// The value of the sample node nearest to node (row, col) in world
// distance; ties go to the first that ForEachOnRing lists, rings outwards.
// 0 when the grid holds no sample node.
double NearestSampleNodeValue(const PointGrid& nodes, const SampleNodeIndex& index, int row, int col);

template <class Visit>
void SampleNodeIndex::ForEachBetween(const std::vector<int32_t>& sorted, int first, int last, Visit visit) {
  for (auto it = std::lower_bound(sorted.begin(), sorted.end(), first); it != sorted.end() && *it <= last;
       ++it)
    visit(*it);
}

template <class Visit>
void SampleNodeIndex::ForEachOnRing(int row, int col, int k, Visit visit) const {
  for (const int r : {row - k, row + k})
    if (r >= 0 && r < static_cast<int>(colsOfRow_.size()))
      ForEachBetween(colsOfRow_[r], col - k, col + k, [&](int c) { visit(r, c); });
  for (const int c : {col - k, col + k})
    if (c >= 0 && c < static_cast<int>(rowsOfCol_.size()))
      ForEachBetween(rowsOfCol_[c], row - k + 1, row + k - 1, [&](int r) { visit(r, c); });
}
