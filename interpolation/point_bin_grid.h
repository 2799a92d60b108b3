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
// around a node (prefix sums), and which lie in a stretch of a row or of a
// column (the sample columns of every row and the sample rows of every
// column, ascending, each kind in one array), so that the searches visit
// sample nodes only.
class SampleNodeIndex {
 public:
  explicit SampleNodeIndex(const NodeCellGrid& cells);
  // Sample nodes in the square of half-width k around (row, col), inside
  // the grid.
  int32_t InSquare(int row, int col, int k) const;
  // The first square ring around (row, col) after ring k that holds a
  // sample node; lastRing + 1 when none up to lastRing does.
  int NextOccupiedRing(int row, int col, int k, int lastRing) const;
  // The smallest half-width from 1 to lastRing whose square around
  // (row, col) holds at least wanted sample nodes; lastRing when none does.
  // The search starts at the half-width near, which a caller takes from a
  // neighbouring node, as the answers of neighbours differ little.
  int FirstSquareHolding(int row, int col, int32_t wanted, int near, int lastRing) const;
  // Calls visit(row, col) for every sample node on square ring k ≥ 1
  // around (row, col): those of the ring's first row, its last row, then
  // its first and last columns between them, each in ascending order.
  template <class Visit>
  void ForEachOnRing(int row, int col, int k, Visit visit) const;
  // Calls visit(row, col) for every sample node in rows firstRow … lastRow
  // and columns firstCol … lastCol (all inside the grid), in no particular
  // order.
  template <class Visit>
  void ForEachInRectangle(int firstRow, int lastRow, int firstCol, int lastCol, Visit visit) const;
  // Tells indexes apart: no two made in one process share it.
  uint64_t Id() const { return id_; }

 private:
  int Rows() const { return placeFrom_.Cols(); }
  int Cols() const { return placeFrom_.Rows() - 1; }
  // Calls visit(c) for every sample column of row r from first to last.
  template <class Visit>
  void ForEachInRow(int r, int first, int last, Visit visit) const;
  // Calls visit(r) for every sample row of column c from first to last.
  template <class Visit>
  void ForEachInColumn(int c, int first, int last, Visit visit) const;

  // Sample nodes above and to the left of each node corner.
  Grid<int32_t> sums_;
  // The sample columns of row 0, then of row 1, …; placeFrom_(c, r) is the
  // place of row r's first sample column at c or beyond. The places of all
  // rows at one column lie side by side, so the rows of a square are read
  // from two short runs.
  std::vector<int32_t> rowSampleCols_;
  Grid<int32_t> placeFrom_;
  // The sample rows of column 0, then of column 1, …, from columnStart_[c].
  std::vector<int32_t> columnSampleRows_;
  std::vector<int32_t> columnStart_;
  uint64_t id_;
};

// A sample node that the spiral weighs: its ring around the centre, its
// place in the ring's visiting order, and where it stands.
struct SpiralStep {
  int32_t ring;
  int32_t order;
  int32_t row;
  int32_t col;
};

// A rectangle of nodes, both ends of both ranges included.
struct NodeRectangle {
  int firstRow = 0, lastRow = -1, firstCol = 0, lastCol = -1;
};

// Where a node stands in the node grid.
struct NodePosition {
  int32_t row;
  int32_t col;
};

// What the spiral search keeps from one node to the next on one thread:
// the sample nodes of the square it searched last (which mostly shares all
// but a column with the next node's), the index they come from, the ring
// where that search ended, and its lists of the square's sample nodes (as
// found, and in the spiral's order) with their places in its walk or
// where its rings begin.
struct SpiralScratch {
  uint64_t indexId = 0;  // 0: nothing held
  NodeRectangle held;
  std::vector<NodePosition> heldNodes;
  int lastRing = 1;
  std::vector<SpiralStep> listed;
  std::vector<SpiralStep> steps;
  std::vector<int32_t> places;
};

// The IIDW estimate at node (row, col): the sample nodes around it, square
// ring by square ring, each weighed by 1 / d⁴ of the world distance d (in
// 4-byte reals), until at least nearPointCount are weighed. The count is
// tested after a ring's four axis nodes, after the nodes of each middle
// offset ±m and after its corners; a ring whose middle reaches the count still
// weighs its corners. NaN when nothing could be weighed. One scratch
// serves the nodes of one thread.
float SpiralIDWAtNode(const PointGrid& nodes, const SampleNodeIndex& index, int row, int col,
                      int nearPointCount, SpiralScratch& scratch);

// The value of the sample node nearest to node (row, col) in world
// distance; ties go to the first that ForEachOnRing lists, rings outwards.
// 0 when the grid holds no sample node.
double NearestSampleNodeValue(const PointGrid& nodes, const SampleNodeIndex& index, int row, int col);

template <class Visit>
void SampleNodeIndex::ForEachInRow(int r, int first, int last, Visit visit) const {
  const int32_t end = placeFrom_(last + 1, r);
  for (int32_t p = placeFrom_(first, r); p < end; ++p) visit(rowSampleCols_[static_cast<size_t>(p)]);
}

template <class Visit>
void SampleNodeIndex::ForEachInColumn(int c, int first, int last, Visit visit) const {
  const auto begin = columnSampleRows_.begin() + columnStart_[static_cast<size_t>(c)];
  const auto end = columnSampleRows_.begin() + columnStart_[static_cast<size_t>(c) + 1];
  for (auto it = std::lower_bound(begin, end, first); it != end && *it <= last; ++it) visit(*it);
}

template <class Visit>
void SampleNodeIndex::ForEachOnRing(int row, int col, int k, Visit visit) const {
  const int first = std::max(col - k, 0), last = std::min(col + k, Cols() - 1);
  for (const int r : {row - k, row + k})
    if (r >= 0 && r < Rows()) ForEachInRow(r, first, last, [&](int c) { visit(r, c); });
  for (const int c : {col - k, col + k})
    if (c >= 0 && c < Cols()) ForEachInColumn(c, row - k + 1, row + k - 1, [&](int r) { visit(r, c); });
}

template <class Visit>
void SampleNodeIndex::ForEachInRectangle(int firstRow, int lastRow, int firstCol, int lastCol,
                                         Visit visit) const {
  // A strip of one or two columns and more than a few rows (what the next
  // node's square mostly adds) is read column by column, one binary search
  // each; anything else row by row from the rows' runs, which lie side by
  // side.
  if (lastCol - firstCol < 2 && lastRow - firstRow > 8) {
    for (int c = firstCol; c <= lastCol; ++c)
      ForEachInColumn(c, firstRow, lastRow, [&](int r) { visit(r, c); });
    return;
  }
  const int32_t* begins = placeFrom_.Row(firstCol).data();
  const int32_t* ends = placeFrom_.Row(lastCol + 1).data();
  const int32_t* columns = rowSampleCols_.data();
  for (int r = firstRow; r <= lastRow; ++r)
    for (int32_t p = begins[r]; p < ends[r]; ++p) visit(r, static_cast<int>(columns[p]));
}
