// The cell mesh of a node grid: six segments per node, four triangles per
// cell, and the level crossings on every segment. The ends of a segment and
// the segments that share a triangle with it follow from its index through
// fixed tables, so a segment record holds only its crossings, and only the
// segments that have crossings have a record.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "contour/cell_centres.h"
#include "contour/tri_line.h"
#include "core/grid.h"
#include "platform/framework/huge_page_array.h"
#include "core/line_point.h"

// Position of a level on the straight piece between two valued points:
// x = ((level − z0)·x1 + (z1 − level)·x0)/(z1 − z0), y likewise; the
// midpoint when the values are equal. Inline: the corner cutter calls it in
// the middle of a bend, where a call would spill every register it holds.
inline LinePoint InterpolateLevelPoint(double level, double x0, double y0, double z0, double x1, double y1,
                                       double z1) {
  if (z0 == z1) return {(x0 + x1) / 2.0, (y0 + y1) / 2.0};
  return {((level - z0) * x1 + (z1 - level) * x0) / (z1 - z0),
          ((level - z0) * y1 + (z1 - level) * y0) / (z1 - z0)};
}
LinePoint LevelCrossingPoint(double level, const MeshPoint& end0, const MeshPoint& end1);

// A segment with more crossings than this is refused.
inline constexpr int64_t kMaxCrossingsPerSegment = 1000000;
// What a crossing costs by the end of a calculation: its record, the traced,
// cut and smoothed lines it is part of and their copies in the display
// component. The dearest case, 3 million short lines around three blank
// nodes of a 10 x 10 grid at step 1, took 4.7 GB for its 24 million crossings
// (about 200 bytes each; a noisy 6000 x 6000 grid, 73 million crossings, took
// 9.8 GB with its nodes). One calculation may have as many crossings as the
// memory budget (core/memory_budget.h) holds at this price.
inline constexpr int64_t kBytesPerCrossing = 200;
// The largest node grid whose segments can be indexed.
inline constexpr int64_t kMaxMeshNodes = static_cast<int64_t>(kNoSegment) / 6;

class TriLineMesh {
 public:
  // Builds the segments of nodes and centres (the cell-centre grid, one row
  // and one column smaller) and their crossings: the multiples of step
  // strictly above a segment's lower end value and up to its upper one, or,
  // when levels (ascending) is not empty, the levels between both end
  // values. The mesh refers to both grids until it is cleared or rebuilt.
  // False, with a message and the mesh left empty, when the crossings of all
  // segments together pass the budget above.
  bool Build(const PointGrid& nodes, const CellCentres& centres, double step, std::span<const float> levels);
  void Clear();

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool Empty() const { return segmentCount_ == 0; }

  SegmentIndex Index(int row, int col, int k) const {
    return (static_cast<SegmentIndex>(row) * static_cast<SegmentIndex>(cols_) +
            static_cast<SegmentIndex>(col)) *
               6u +
           static_cast<SegmentIndex>(k);
  }
  // The record of segment s; an empty one when s has no crossings.
  TriLine Segment(SegmentIndex s) const {
    const size_t record = RecordOf(s);
    if (record == kNoRecord) return {};
    return {static_cast<int32_t>(firstCrossings_[record + 1] - firstCrossings_[record]),
            firstCrossings_[record]};
  }
  std::span<LevelCrossing> Crossings(SegmentIndex s) {
    const TriLine t = Segment(s);
    return {crossings_.data() + t.first, static_cast<size_t>(t.count)};
  }
  std::span<const LevelCrossing> Crossings(SegmentIndex s) const {
    const TriLine t = Segment(s);
    return {crossings_.data() + t.first, static_cast<size_t>(t.count)};
  }

  // Whether segment s has ends, and its ends (nodes or cell centres).
  bool Exists(SegmentIndex s) const {
    if (s >= segmentCount_) return false;
    const Place p = PlaceOf(s);
    return Exists(p.row, p.col, p.k);
  }
  MeshPoint End0(SegmentIndex s) const {
    const Place p = PlaceOf(s);
    return End0(p.row, p.col, p.k);
  }
  MeshPoint End1(SegmentIndex s) const {
    const Place p = PlaceOf(s);
    return End1(p.row, p.col, p.k);
  }

  // Asks the memory for what End0 and End1 read for segment s, which must
  // exist. Always inlined: GCC takes a function that only prefetches for one
  // without effect and drops the calls of it that it does not inline.
  __attribute__((always_inline)) void PrefetchEnds(SegmentIndex s) const {
    const Place p = PlaceOf(s);
    if (p.k >= 2) return centres_->Prefetch(p.row, p.col);
    const CGridNode& e0 = (*nodes_)(p.row, p.col);
    __builtin_prefetch(&e0);
    __builtin_prefetch(p.k == 0 ? &e0 + 1 : &(*nodes_)(p.row + 1, p.col));
  }

  // The other sides of the (at most two) triangles that hold segment s, in
  // fixed order; kNoSegment outside the grid, and all four for a segment
  // that does not exist. A link may name a segment without ends.
  std::array<SegmentIndex, 4> Links(SegmentIndex s) const {
    std::array<SegmentIndex, 4> links;
    links.fill(kNoSegment);
    if (s >= segmentCount_) return links;
    const Place p = PlaceOf(s);
    if (!Exists(p.row, p.col, p.k)) return links;
    for (int n = 0; n < 4; ++n) {
      const LinkEntry& link = kLinks[p.k][n];
      const int r = p.row + link.dr, c = p.col + link.dc;
      if (r >= 0 && r < rows_ && c >= 0 && c < cols_) links[static_cast<size_t>(n)] = Index(r, c, link.k);
    }
    return links;
  }

  // Where segment s lies: its node's row and column and its number k.
  struct Place {
    int row, col, k;
  };
  Place PlaceOf(SegmentIndex s) const {
    const SegmentIndex node = s / 6u;
    const SegmentIndex row =
        cols_ > 1 ? static_cast<SegmentIndex>((static_cast<unsigned __int128>(node) * colsReciprocal_) >> 64)
                  : node;
    return {static_cast<int>(row), static_cast<int>(node - row * static_cast<SegmentIndex>(cols_)),
            static_cast<int>(s - node * 6u)};
  }

  // Calls visit(link, place of link) for each link of the segment at p, which
  // must exist, in the order of Links (none outside the grid), until visit
  // gives true: a walk that carries its place needs no PlaceOf per step.
  template <class Visit>
  void VisitLinks(const Place& p, Visit&& visit) const {
    for (const LinkEntry& link : kLinks[p.k]) {
      const int r = p.row + link.dr, c = p.col + link.dc;
      if (r >= 0 && r < rows_ && c >= 0 && c < cols_ && visit(Index(r, c, link.k), Place{r, c, link.k})) return;
    }
  }

  // Segment 0 in the first or last row, segment 1 in the first or last column.
  bool IsBorderSegment(int row, int col, int k) const {
    return (k == 0 && (row == 0 || row == rows_ - 1)) || (k == 1 && (col == 0 || col == cols_ - 1));
  }
  bool IsBorderSegment(SegmentIndex s) const {
    const Place p = PlaceOf(s);
    return IsBorderSegment(p.row, p.col, p.k);
  }

  // Every crossing, in the order of their segments and, within a segment,
  // of their levels.
  std::span<LevelCrossing> AllCrossings() { return crossings_; }
  std::span<const LevelCrossing> AllCrossings() const { return crossings_; }

 private:
  struct LinkEntry {
    int dr, dc, k;
  };
  // The other sides of the (at most two) triangles that hold segment k of
  // node (r, c), as offsets (dr, dc) of the owning node and its segment.
  static constexpr LinkEntry kLinks[6][4] = {
      {{0, 0, 2}, {0, 0, 3}, {-1, 0, 4}, {-1, 0, 5}}, {{0, 0, 2}, {0, 0, 4}, {0, -1, 3}, {0, -1, 5}},
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 3}, {0, 0, 4}},   {{0, 0, 0}, {0, 0, 2}, {0, 0, 5}, {0, 1, 1}},
      {{0, 0, 1}, {0, 0, 2}, {0, 0, 5}, {1, 0, 0}},   {{0, 0, 3}, {0, 0, 4}, {0, 1, 1}, {1, 0, 0}},
  };
  static constexpr size_t kNoRecord = SIZE_MAX;
  // Inline so that code built for CPUs with a popcount instruction counts
  // the bits with it (see the partner search of the tracer).
  size_t RecordOf(SegmentIndex s) const {
    if (s >= segmentCount_) return kNoRecord;
    const uint64_t word = hasCrossings_[s / 64], bit = uint64_t{1} << (s % 64);
    if (!(word & bit)) return kNoRecord;
    return recordsBefore_[s / 64] + static_cast<size_t>(std::popcount(word & (bit - 1)));
  }
  bool Exists(int row, int col, int k) const {
    switch (k) {
      case 0:
        return col < cols_ - 1;
      case 1:
        return row < rows_ - 1;
      default:
        return row < rows_ - 1 && col < cols_ - 1 && centres_->Contains(row, col);
    }
  }
  MeshPoint End0(int row, int col, int k) const {
    return k < 2 ? MeshPoint((*nodes_)(row, col)) : (*centres_)(row, col);
  }
  // The node steps come from a table: a switch on k compiles to a jump
  // through a table, which the walks along lines, meeting the six numbers
  // in no order, mostly mispredict.
  const CGridNode& End1(int row, int col, int k) const {
    static constexpr int kRowStep[6] = {0, 1, 0, 0, 1, 1}, kColStep[6] = {1, 0, 0, 1, 0, 1};
    return (*nodes_)(row + kRowStep[k], col + kColStep[k]);
  }
  class LevelCounter;
  struct RowKeys;
  // continued: keys holds the keys of row − 1, whose next row is this one.
  void KeysOfRow(const LevelCounter& counter, int row, bool continued, RowKeys& keys) const;
  struct RowPoints;
  // The x and y of the same rows, as KeysOfRow their keys.
  void PointsOfRow(int row, bool continued, RowPoints& points) const;
  // The crossing counts of the segments of node row r, node by node, into
  // totals, and which of them have crossings, as marks (bit k for segment
  // k); gives the largest count.
  double CountRow(int r, const RowKeys& keys, std::vector<double>& totals, std::vector<uint64_t>& marks) const;
  template <class Visit>
  void ForEachSegmentOfRow(int row, const RowKeys& keys, Visit&& visit) const;
  // False, with a message, when the crossings pass the budget.
  bool BuildCrossings(const LevelCounter& counter);
  enum class RowsBuild { kBuilt, kInOrder, kOverBudget };
  RowsBuild BuildCrossingsByRows(const LevelCounter& counter, int64_t budget);
  // The records and crossings of node rows [first, end) from their marked
  // segments, at the rows' positions counted before.
  void FillMarkedRows(const LevelCounter& counter, size_t first, size_t end, const uint64_t* crossingsBefore,
                      const uint64_t* recordsBefore);
  bool BuildCrossingsInOrder(const LevelCounter& counter, int64_t budget);
  int StageNumber(int row, int col, int k) const;

  const PointGrid* nodes_ = nullptr;
  const CellCentres* centres_ = nullptr;

  int rows_ = 0;
  int cols_ = 0;
  // ⌊(2⁶⁴ − 1) / cols⌋ + 1 for more than one column: the high half of
  // node · this is node / cols for every 32-bit node, so that the look-ups
  // need no hardware division.
  uint64_t colsReciprocal_ = 0;
  SegmentIndex segmentCount_ = 0;
  // One bit per segment, set for those with crossings, and the number of
  // such segments before each 64-bit word: the position of a segment's
  // record in firstCrossings_.
  std::vector<uint64_t> hasCrossings_;
  std::vector<uint32_t> recordsBefore_;
  // The records: the position of each segment's first crossing in
  // crossings_, and after the last one the number of crossings, so that a
  // segment's crossings end where the next one's begin.
  UnwrittenVector<uint32_t> firstCrossings_;
  UnwrittenVector<LevelCrossing> crossings_;
};
