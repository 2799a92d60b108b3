// Smoothing of whole contour lines: corner cutting at one third and then one
// quarter, and midpoint subdivision of quadratic pieces down to a tolerance.
#pragma once

#include <cstdint>

#include "contour/contour_line.h"
#include "contour/traced_line.h"

// The traced line as it is: one point per crossing.
CContourLine CopyTracedLine(const TracedLine& traced);

// A new line: every corner that is not nearly straight (cosine above −0.98)
// becomes the points one third of the way to its two neighbours.
CContourLine CutCornersThird(const CContourLine& line);
// In place: the same at one quarter, judged on the neighbours as they were
// before the pass; the ends never change.
void CutCornersQuarter(CContourLine& line);

// Subdivision stops this deep even when a piece is still wider than the
// tolerance, so a vertex yields at most 2^12 points.
inline constexpr int kMaxSubdivisionDepth = 12;

// What a point of a smoothed line costs: its place in the engine's line and
// in the copies that the display component and the polygon builder keep.
// One smoothing makes at most as many points as the memory budget
// (core/memory_budget.h) holds at this price.
inline constexpr int64_t kBytesPerSmoothedPoint = 128;

// The points that a smoothing may still make.
struct PointBudget {
  int64_t left = 0;
  bool exhausted = false;
  // Takes one point; false (and exhausted from then on) when none is left.
  bool Take() {
    if (left <= 0) exhausted = true;
    if (exhausted) return false;
    --left;
    return true;
  }
};

// Appends to out the points of line with every vertex replaced by the
// quadratic piece from the midpoint before it to the midpoint after it,
// halved until each piece spans less than tolerance in both axes. Each point
// is taken from budget; false, with out incomplete, when the budget runs out.
bool SubdivideLine(const CContourLine& line, float tolerance, CContourLine& out, PointBudget& budget);
