// Smoothing of whole contour lines: corner cutting at one third and then one
// quarter, and midpoint subdivision of quadratic pieces down to a tolerance.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "contour/contour_line.h"
#include "contour/traced_line.h"

// The traced line of these crossings as it is: one point per crossing.
CContourLine CopyTracedLine(std::span<const LevelCrossing* const> crossings, uint8_t closed);

// A new line: every corner that is not nearly straight (cosine above −0.98)
// becomes the points one third of the way to its two neighbours.
CContourLine CutCornersThird(const CContourLine& line);
// In place: the same at one quarter, judged on the neighbours as they were
// before the pass; the ends never change.
void CutCornersQuarter(CContourLine& line);
// What corner cutting leaves to the next line it cuts: the marks of the
// corners and the points between the two passes.
struct CornerCuttingBuffers {
  std::vector<uint8_t> marks;
  std::vector<LinePoint> between;
};
// CutCornersQuarter of CutCornersThird of the line of these points, level
// and closed flag; only the result takes new memory.
CContourLine CutCornersThirdThenQuarter(std::span<const LinePoint> points, double level, uint8_t closed,
                                        CornerCuttingBuffers& buffers);

// Subdivision stops this deep even when a piece is still wider than the
// tolerance, so a vertex yields at most 2^12 points.
inline constexpr int kMaxSubdivisionDepth = 12;

// What a point of a smoothed line costs: 16 bytes in the engine's line and 8
// in the display component's copy (the lines are allocated at their size; a
// noisy 6000 x 6000 grid took about 20 bytes a point). The polygon builder's own
// copy is bounded by its own limits. One smoothing makes at most as many
// points as the memory budget (core/memory_budget.h) holds at this price.
inline constexpr int64_t kBytesPerSmoothedPoint = 24;

// The points that one smoothing may still make. The lines of a smoothing
// are subdivided on several threads and share one budget; each line takes
// its points in batches (`PointLease`), so the shared count is touched once
// a batch, not once a point.
class PointBudget {
 public:
  explicit PointBudget(int64_t points) : left_(points) {}
  PointBudget(const PointBudget&) = delete;
  PointBudget& operator=(const PointBudget&) = delete;
  // Up to wanted points, fewer near the end; 0 once none is left, and the
  // budget counts as exhausted from then on.
  int64_t Take(int64_t wanted);
  void Return(int64_t points) { left_.fetch_add(points, std::memory_order_relaxed); }
  bool Exhausted() const { return exhausted_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int64_t> left_;
  std::atomic<bool> exhausted_{false};
};

// One line's share of a budget: points taken in batches, the unused rest
// given back when the line is done.
class PointLease {
 public:
  explicit PointLease(PointBudget& budget) : budget_(budget) {}
  ~PointLease() { budget_.Return(held_); }
  PointLease(const PointLease&) = delete;
  PointLease& operator=(const PointLease&) = delete;
  // One point; false when the budget is spent.
  bool Take() {
    if (held_ == 0 && (held_ = budget_.Take(kBatch)) == 0) return false;
    --held_;
    return true;
  }
  bool Exhausted() const { return budget_.Exhausted(); }

 private:
  static constexpr int64_t kBatch = 4096;
  PointBudget& budget_;
  int64_t held_ = 0;
};

// Appends to out the points of line with every vertex replaced by the
// quadratic piece from the midpoint before it to the midpoint after it,
// halved until each piece spans less than tolerance in both axes. Each point
// is taken from budget; false, with out incomplete, when the budget runs out.
bool SubdivideLine(const CContourLine& line, float tolerance, CContourLine& out, PointBudget& budget);
