// A uniform grid over the segments of the prepared lines, for the questions
// the polygon builder asks of them: which segments come too close to another
// one, and which segments a ray from a point towards −x crosses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "components/display/line_preparation.h"
#include "platform/framework/huge_page_array.h"

namespace display {

struct SegmentRef {
  int32_t line, index;  // segment index joins points index and index + 1
};

// The x where segment a–b crosses the horizontal line at y, if it does;
// half-open in y, so a ray through a vertex counts it once.
inline bool CrossesAt(XY a, XY b, double y, double* x) {
  if ((a.y > y) == (b.y > y)) return false;
  *x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
  return true;
}

struct Crowding {
  std::vector<SegmentRef> segments;                    // near a segment that is no neighbour
  std::vector<std::pair<int32_t, int32_t>> linePairs;  // distinct lines that come near
};

class SegmentIndex {
 public:
  // Segments are filed in every cell that they come within pad of. With
  // crowding, also finds the segments that come within pad of another
  // segment of any line, or of their own line away from the joints of
  // neighbours; throws NodingBudgetExceeded when that would judge more
  // pairs than CheckCrowdingBudget allows.
  SegmentIndex(const std::vector<PreparedLine>& lines, const GridRectangle& r, double pad,
               Crowding* crowding = nullptr);

  // The pairs of segments that the crowding search judges: those filed in one cell.
  int64_t PairsToJudge() const { return pairsToJudge_; }
  int64_t Segments() const { return segments_; }
  // Whether segment s runs towards +y.
  bool Upward(SegmentRef s) const { return End(s).y > Start(s).y; }
  // For a ray from p (in or near the rectangle) to be cast soon: the table
  // of its first cell, and once that is read, its entries.
  void PrefetchCellOf(XY p) const { __builtin_prefetch(start_.get() + Cell(CellX(p.x), CellY(p.y))); }
  void PrefetchEntriesOf(XY p) const { __builtin_prefetch(CellBegin(CellX(p.x), CellY(p.y))); }

  // The nearest crossing left of p of the ray from p towards −x, among the
  // segments of lines that accept(line) takes; false when there is none.
  // accept depends on the line alone: it is asked before the line's points
  // are read, and not again for the line's next segments in a cell.
  template <class Accept>
  bool FirstCrossingLeft(XY p, Accept&& accept, SegmentRef* hit, double* x) const;

  // Calls visit(segment) once for every segment that the ray from p
  // towards −x crosses left of p.
  template <class Visit>
  void ForEachCrossingLeft(XY p, Visit&& visit) const;

 private:
  // The cells file each segment by its number among all the lines'
  // segments, line after line, in 4 bytes; the line table names the line of
  // every 2^kBlockShift-th number.
  static constexpr int kBlockShift = 6;
  // The segment numbered g; line: a line at or before its line, moved on to
  // it (a cell's numbers ascend, so a walk over them moves on a step or two).
  SegmentRef RefOf(uint32_t g, int32_t& line) const {
    if (g >= firstSegment_[line + 1]) {
      line = std::max(line, lineOfBlock_[g >> kBlockShift]);
      while (g >= firstSegment_[line + 1]) ++line;
    }
    return {line, static_cast<int32_t>(g - firstSegment_[line])};
  }
  XY Start(SegmentRef s) const { return pointsOf_[s.line][s.index]; }
  XY End(SegmentRef s) const { return pointsOf_[s.line][s.index + 1]; }
  // A segment's box, for the sweep over a crowded cell.
  struct CellBox {
    XY low, high;
  };
  // A segment filed in a cell, with its points, while a band of cells is filled.
  struct Filed {
    FloatXY a, b;
    SegmentRef ref;
  };
  struct BandBuffers;
  struct Stretch;
  // Files the segments; with crowding, also finds the crowding within
  // cells, and the folds at the lines' joints into folds, a list per chunk
  // of lines in line order.
  void FileSegments(double pad, Crowding* crowding, std::vector<Crowding>& folds);
  template <class CountBand, class PlaceBand, class WriteAndJudge, class FillBand, class ForBoxesInBand,
            class CellsOfBand>
  void FileBandsInTurn(size_t bands, CountBand& countBand, PlaceBand& placeBand, WriteAndJudge& writeAndJudge,
                       FillBand& fillBand, ForBoxesInBand& forBoxesInBand, CellsOfBand& cellsOfBand,
                       Crowding* crowding);
  // The entries counted in slots first + 2 … last + 1, and the pairs they make.
  std::pair<uint64_t, int64_t> SumBandCounts(size_t first, size_t last) const;
  void RefuseWhereStretchesReachTooFar(std::span<const Stretch> stretches, int rowsPerBand, double pad) const;
  void FindCrowdingInCell(int cx, int cy, double tol, std::span<const Filed> filed, BandBuffers& buffers,
                          Crowding& crowding) const;
  // The joints of a line where the second segment turns back along the first.
  void FindFoldsAtJoints(int32_t line, double tol, Crowding& crowding) const;
  bool Neighbours(SegmentRef s, SegmentRef t) const;
  bool FoldsBack(SegmentRef s, SegmentRef t, double tol) const;
  int CellX(double x) const;
  int CellY(double y) const;
  double CellLeft(int cx) const { return origin_.x + cx * cell_; }
  const uint32_t* CellBegin(int cx, int cy) const { return entries_.get() + start_[Cell(cx, cy)]; }
  const uint32_t* CellEnd(int cx, int cy) const { return entries_.get() + start_[Cell(cx, cy) + 1]; }
  size_t Cell(int cx, int cy) const { return static_cast<size_t>(cy) * nx_ + cx; }

  const std::vector<PreparedLine>& lines_;
  // The lines' points, one pointer a line: the searches read segments of
  // lines in no order, and this table stays in cache where the lines do not.
  std::vector<const FloatXY*> pointsOf_;
  std::vector<uint32_t> firstSegment_;  // per line and one more: the number of its first segment
  std::vector<int32_t> lineOfBlock_;    // per block of segment numbers: the line of its first
  XY origin_{0, 0};
  double cell_ = 1;
  int nx_ = 1, ny_ = 1;
  int64_t segments_ = 0, pairsToJudge_ = 0;
  size_t cells_ = 1;
  // On huge pages: both are written once, at random, and freed whole.
  HugePageArray<uint32_t> start_;    // per cell and one more, into entries_
  HugePageArray<uint32_t> entries_;  // segment numbers, left as allocated until filled
};

// Calls visit(k, segment) once for every segment of the lines that
// accept(line) takes that the ray from points[k] towards −x crosses left of
// it, as SegmentIndex::ForEachCrossingLeft would, in one pass over the
// lines: for a few rays, without an index.
template <class Accept, class Visit>
void ForEachCrossingLeftOf(const std::vector<PreparedLine>& lines, std::span<const XY> points, Accept&& accept,
                           Visit&& visit) {
  if (points.empty()) return;
  std::vector<size_t> byY(points.size());
  std::iota(byY.begin(), byY.end(), size_t{0});
  std::sort(byY.begin(), byY.end(), [&](size_t a, size_t b) { return points[a].y < points[b].y; });
  for (int32_t l = 0; l < static_cast<int32_t>(lines.size()); ++l) {
    if (!accept(l)) continue;
    const std::span<const FloatXY> p = lines[l].points;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      const XY a = p[i], b = p[i + 1];
      // A segment crosses the rays at y from its lower end up to its upper one.
      auto k = std::lower_bound(byY.begin(), byY.end(), std::min(a.y, b.y),
                                [&](size_t q, double y) { return points[q].y < y; });
      for (double at; k != byY.end() && points[*k].y < std::max(a.y, b.y); ++k)
        if (CrossesAt(a, b, points[*k].y, &at) && at < points[*k].x)
          visit(*k, SegmentRef{l, static_cast<int32_t>(i)});
    }
  }
}

// The index over the lines built the first time it is asked for, from one
// thread, for the questions that may come after the builder let its first
// index go: built from the same lines, it answers as that one would have.
class SegmentIndexOnDemand {
 public:
  SegmentIndexOnDemand(const std::vector<PreparedLine>& lines, const GridRectangle& r, double pad)
      : lines_(lines), r_(r), pad_(pad) {}
  const SegmentIndex& Get() {
    if (!index_) index_.emplace(lines_, r_, pad_);
    return *index_;
  }

 private:
  const std::vector<PreparedLine>& lines_;
  GridRectangle r_;
  double pad_;
  std::optional<SegmentIndex> index_;
};

template <class Accept>
bool SegmentIndex::FirstCrossingLeft(XY p, Accept&& accept, SegmentRef* hit, double* x) const {
  const int cy = CellY(p.y);
  bool found = false;
  double slant = 0;
  // A cell's entries are taken in runs: the segments of the lines that
  // accept takes are picked out first, their points asked for at once,
  // and only then judged, in the same order. Judged as they came, each
  // segment's points would be waited for in turn.
  constexpr int kRun = 32;
  SegmentRef taken[kRun];
  for (int cx = CellX(p.x); cx >= 0; --cx) {
    int32_t line = 0, judged = -1;
    bool takes = false;
    const uint32_t* e = CellBegin(cx, cy);
    const uint32_t* const end = CellEnd(cx, cy);
    while (e != end) {
      int n = 0;
      for (; e != end && n < kRun; ++e) {
        const SegmentRef s = RefOf(*e, line);
        // Lines are judged before their points are read: near p, most
        // segments are of the lines that the ray starts from, which it
        // skips. A cell's numbers ascend, so a line's segments come
        // together. (Asking for the points of every segment is cheaper than
        // a branch on the judgement.)
        if (s.line != judged) judged = s.line, takes = accept(s.line);
        __builtin_prefetch(pointsOf_[s.line] + s.index);
        taken[n] = s;
        n += takes;
      }
      for (const SegmentRef s : std::span(taken, n)) {
        const XY a = Start(s), b = End(s);
        double at;
        if (!CrossesAt(a, b, p.y, &at) || !(at < p.x) || (found && at < *x)) continue;
        // The half-open rule puts the ray just above p: of two segments from
        // one point, the one further right there is met first.
        const double s2 = (b.x - a.x) / (b.y - a.y);
        if (found && at == *x && s2 <= slant) continue;
        *hit = s, *x = at, slant = s2;
        found = true;
      }
    }
    // Crossings in cells further left lie further left.
    if (found && *x >= CellLeft(cx)) return true;
  }
  return found;
}

template <class Visit>
void SegmentIndex::ForEachCrossingLeft(XY p, Visit&& visit) const {
  const int cy = CellY(p.y);
  for (int cx = CellX(p.x); cx >= 0; --cx) {
    int32_t line = 0;
    for (const uint32_t* e = CellBegin(cx, cy); e != CellEnd(cx, cy); ++e) {
      const SegmentRef s = RefOf(*e, line);
      double at;
      // A segment filed in several cells is counted in the cell of its crossing.
      if (CrossesAt(Start(s), End(s), p.y, &at) && at < p.x && CellX(at) == cx) visit(s);
    }
  }
}

}  // namespace display
