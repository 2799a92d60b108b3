#include "contour/line_tracer.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace {

// The first crossing of segment whose level lies within half a step of
// level, or null. The levels of a segment ascend, so the differences do
// too: the first crossing above level − half is the only candidate.
const LevelCrossing* FirstCrossingNear(std::span<const LevelCrossing> crossings, double level, double half) {
  const auto candidate = std::partition_point(
      crossings.begin(), crossings.end(), [&](const LevelCrossing& x) { return !(x.level - level > -half); });
  if (candidate == crossings.end() || !(std::fabs(candidate->level - level) < half)) return nullptr;
  return &*candidate;
}

// Whether a line of several crossings has them all on one point in 4-byte
// reals: the walk around a node that lies exactly on a level makes such a
// line of no length. A line of one crossing is left as it is.
bool HasNoLength(const std::vector<LevelCrossing*>& crossings) {
  if (crossings.size() < 2) return false;
  const auto samePoint = [first = crossings.front()](const LevelCrossing* x) {
    return static_cast<float>(x->x) == static_cast<float>(first->x) &&
           static_cast<float>(x->y) == static_cast<float>(first->y);
  };
  return std::all_of(crossings.begin(), crossings.end(), samePoint);
}

}  // namespace

void FollowLine(TriLineMesh& mesh, SegmentIndex s, int index, SegmentIndex previous, double step,
                TracedLine& line) {
  const double half = step / 2.0;
  while (s != kNoSegment) {
    LevelCrossing& crossing = mesh.Crossings(s)[static_cast<size_t>(index)];
    if (crossing.used) return;
    line.crossings.push_back(&crossing);
    mesh.MarkUsed(crossing);

    SegmentIndex next = kNoSegment;
    for (const SegmentIndex n : mesh.Links(s)) {
      if (n == kNoSegment || n == previous) continue;
      const TriLine& neighbour = mesh.Segment(n);
      if (neighbour.count == 0 || neighbour.usedCount >= neighbour.count) continue;
      const std::span<const LevelCrossing> candidates = std::as_const(mesh).Crossings(n);
      if (const LevelCrossing* match = FirstCrossingNear(candidates, crossing.level, half)) {
        next = n;
        index = static_cast<int>(match - candidates.data());
        break;
      }
    }
    previous = s;
    s = next;
  }
}

void TraceLines(TriLineMesh& mesh, double step, std::vector<TracedLine>& traced) {
  const int rows = mesh.Rows(), cols = mesh.Cols();
  TracedLine work;
  auto startFrom = [&](SegmentIndex s, int index) {
    work.crossings.clear();
    FollowLine(mesh, s, index, kNoSegment, step, work);
  };
  auto openLinesFrom = [&](int r, int c, int k) {
    const SegmentIndex s = mesh.Index(r, c, k);
    for (int i = 0; i < mesh.Segment(s).count; ++i) {
      startFrom(s, i);
      if (!work.crossings.empty() && !HasNoLength(work.crossings)) traced.push_back({work.crossings, 0});
    }
  };

  for (int r = 0; r < rows; ++r) openLinesFrom(r, 0, 1);
  for (int c = 0; c < cols; ++c) openLinesFrom(0, c, 0);
  for (int r = 0; r < rows; ++r) openLinesFrom(r, cols - 1, 1);
  for (int c = 0; c < cols; ++c) openLinesFrom(rows - 1, c, 0);

  // The inner starts, segment by segment in the order of rows, columns and
  // segment numbers, which is the order of the mesh's crossing array.
  for (LevelCrossing& x : mesh.AllCrossings()) {
    if (x.used || mesh.IsBorderSegment(x.segment)) continue;
    startFrom(x.segment, static_cast<int>(&x - mesh.Crossings(x.segment).data()));
    // A walk that finds no neighbour at all is no line.
    if (work.crossings.size() < 2 || HasNoLength(work.crossings)) continue;
    LevelCrossing* const first = work.crossings[0];
    LevelCrossing* const second = work.crossings[1];
    work.crossings.push_back(first);
    work.crossings.push_back(second);
    traced.push_back({work.crossings, 1});
  }
}
