// Where a line comes too close to another line or to itself, the polygon
// builder nodes only the stretch around it (a window); the rest of the line
// (its pieces) keeps its points as they are. This stage splits a line into
// windows and pieces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/display/geos_support.h"

namespace display {

// The segments first … last of a line; on a closed line a run may wrap
// past the line's seam (last below first).
struct SegmentRun {
  int32_t first, last;
};

struct LineParts {
  std::vector<SegmentRun> windows, pieces;
  bool whole = false;  // one window holds the whole line
};

// Splits a line of `segments` segments at the crowded ones (sorted, no
// repeats): windows reach `margin` segments beyond them. A closed line
// crowded on more than half of its length is one window.
inline LineParts SplitAtCrowding(int32_t segments, bool closed, const std::vector<int32_t>& crowded,
                                 int32_t margin) {
  std::vector<bool> inWindow(static_cast<size_t>(segments), false);
  int32_t covered = 0;
  for (int32_t c : crowded)
    for (int32_t k = c - margin; k <= c + margin; ++k) {
      const int32_t s = closed ? ((k % segments) + segments) % segments : k;
      if (s < 0 || s >= segments || inWindow[s]) continue;
      inWindow[s] = true;
      ++covered;
    }
  LineParts parts;
  if (covered == segments || (closed && 2 * covered > segments)) {
    parts.whole = true;
    parts.windows.push_back({0, segments - 1});
    return parts;
  }
  // On a closed line, start the runs where a window begins after a piece.
  int32_t start = 0;
  if (closed)
    while (!(inWindow[start] && !inWindow[(start + segments - 1) % segments])) ++start;
  for (int32_t k = 0; k < segments;) {
    const int32_t s = (start + k) % segments;
    const bool window = inWindow[s];
    int32_t length = 1;
    while (k + length < segments && inWindow[(start + k + length) % segments] == window) ++length;
    (window ? parts.windows : parts.pieces).push_back({s, (s + length - 1) % segments});
    k += length;
  }
  return parts;
}

// The points that the windows of one group of lines may hold together.
// Snap rounding a crowded spot takes time that grows faster than its points
// (164,000 took minutes); this many take a few seconds at most.
inline constexpr size_t kMaxNodedPoints = 60000;

// The pairs of segments that the search for crowded spots may judge: lines
// piled onto one spot make every pair in its cell a candidate. Lines that
// merely follow a busy grid bring a few pairs per segment, so the bound
// grows with the segments; beyond it the pairs pile up quadratically.
inline constexpr int64_t kMinCrowdingPairs = 50'000'000;
inline constexpr int64_t kCrowdingPairsPerSegment = 16;
inline int64_t MaxCrowdingPairs(int64_t segments) {
  return std::max(kMinCrowdingPairs, kCrowdingPairsPerSegment * segments);
}

// Thrown when a build would pass either bound; it is refused and the
// polygons built before stay.
class NodingBudgetExceeded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The entries of the segment index (a segment in each cell it comes near)
// that one build may file: lines piled onto a spot or stretched across the
// plane file many. A segment is filed about once, so the bound grows with
// the segments; the cells count their entries in 32 bits.
inline constexpr uint64_t kMinIndexEntries = 32'000'000;
inline constexpr uint64_t kIndexEntriesPerSegment = 4;
inline uint64_t MaxIndexEntries(uint64_t segments) {
  return std::min<uint64_t>(std::max(kMinIndexEntries, kIndexEntriesPerSegment * segments), UINT32_MAX);
}

// Throws NodingBudgetExceeded when the segment index of so many segments
// would hold more entries than MaxIndexEntries.
inline void CheckIndexBudget(uint64_t entries, uint64_t segments) {
  const uint64_t bound = MaxIndexEntries(segments);
  if (entries > bound)
    throw NodingBudgetExceeded("The contour lines would be filed " + std::to_string(entries) +
                               " times in the index of their crowded spots, more than the " +
                               std::to_string(bound) +
                               " that one polygon build of their segments files; the polygons "
                               "are not built.");
}

// Throws NodingBudgetExceeded when windows hold more than kMaxNodedPoints.
template <class Windows>
void CheckNodingBudget(const Windows& windows) {
  size_t points = 0;
  for (const auto& w : windows) points += w.size();
  if (points > kMaxNodedPoints)
    throw NodingBudgetExceeded(
        "The contour lines come close to each other along " + std::to_string(points) +
        " points, more than the " + std::to_string(kMaxNodedPoints) +
        " that one polygon build nodes; the polygons are not built. Fewer or coarser lines "
        "(a larger contour step or point step) build.");
}

// Throws NodingBudgetExceeded when the search for crowded spots would judge
// more pairs of segments than MaxCrowdingPairs.
inline void CheckCrowdingBudget(int64_t pairs, int64_t segments) {
  const int64_t bound = MaxCrowdingPairs(segments);
  if (pairs > bound)
    throw NodingBudgetExceeded("The contour lines pile up so that " + std::to_string(pairs) +
                               " pairs of their segments lie side by side, more than the " +
                               std::to_string(bound) +
                               " that one polygon build of their segments examines; the polygons "
                               "are not built.");
}

inline bool RunHolds(SegmentRun run, int32_t segment) {
  return run.first <= run.last ? segment >= run.first && segment <= run.last
                               : segment >= run.first || segment <= run.last;
}

// Points first … last + 1 of a run; a closed line repeats its first point
// at the end.
inline std::vector<XY> PointsOfRun(std::span<const FloatXY> points, SegmentRun run) {
  const int32_t segments = static_cast<int32_t>(points.size()) - 1;
  std::vector<XY> out;
  for (int32_t s = run.first;; s = (s + 1) % segments) {
    out.push_back(points[s]);
    if (s == run.last) break;
  }
  out.push_back(points[run.last + 1]);
  return out;
}

}  // namespace display
