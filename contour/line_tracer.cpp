#include "contour/line_tracer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include "platform/framework/parallel_for.h"

namespace {

// A crossing by its position in the mesh's crossing array.
using CrossingIndex = uint32_t;
constexpr CrossingIndex kNoCrossing = UINT32_MAX;
// In the second place of a crossing's pair: it has more than two partners.
constexpr CrossingIndex kMorePartners = UINT32_MAX - 1;

// The first crossing of segment whose level lies within half a step of
// level, or null. The levels of a segment ascend, so the differences do
// too: the first crossing above level − half is the only candidate.
const LevelCrossing* FirstCrossingNear(std::span<const LevelCrossing> crossings, double level, double half) {
  const auto candidate = std::partition_point(
      crossings.begin(), crossings.end(), [&](const LevelCrossing& x) { return !(x.level - level > -half); });
  if (candidate == crossings.end() || !(std::fabs(candidate->level - level) < half)) return nullptr;
  return &*candidate;
}

// The partners of a crossing: for each side linked to its segment, in the
// links' order, the crossing of that side that a line at its level goes on
// to. Gives their number.
size_t PartnersOf(const TriLineMesh& mesh, const LevelCrossing& x, double half,
                  std::array<CrossingIndex, 4>& partners) {
  const LevelCrossing* const all = mesh.AllCrossings().data();
  size_t count = 0;
  for (const SegmentIndex n : mesh.Links(x.segment)) {
    if (n == kNoSegment) continue;
    if (const LevelCrossing* match = FirstCrossingNear(mesh.Crossings(n), x.level, half))
      partners[count++] = static_cast<CrossingIndex>(match - all);
  }
  return count;
}

// The partners of every crossing, found once for all on threads: a line's
// walk then only chooses among them. A crossing inside the grid has two (one
// per triangle of its segment), one on the border has one; the rare one
// with more (lines that meet on a node with a level's value) is marked and
// looked up again when a walk reaches it.
class PartnerTable {
 public:
  PartnerTable(const TriLineMesh& mesh, double half) : mesh_(mesh), half_(half) {
    const std::span<const LevelCrossing> all = mesh.AllCrossings();
    pairs_.resize(all.size());
    zfw::ParallelFor(all.size(), kCrossingsPerChunk, [&](size_t begin, size_t end) {
      std::array<CrossingIndex, 4> partners;
      for (size_t i = begin; i < end; ++i) {
        const size_t count = PartnersOf(mesh, all[i], half, partners);
        pairs_[i] = {count > 0 ? partners[0] : kNoCrossing,
                     count > 2   ? kMorePartners
                     : count > 1 ? partners[1]
                                 : kNoCrossing};
      }
    });
  }

  // The partners of crossing i into partners; gives their number.
  size_t Of(CrossingIndex i, std::array<CrossingIndex, 4>& partners) const {
    const auto [first, second] = pairs_[i];
    if (second == kMorePartners) return PartnersOf(mesh_, mesh_.AllCrossings()[i], half_, partners);
    partners[0] = first;
    partners[1] = second;
    return first == kNoCrossing ? 0 : second == kNoCrossing ? 1 : 2;
  }

 private:
  static constexpr size_t kCrossingsPerChunk = 1 << 14;
  const TriLineMesh& mesh_;
  double half_;
  struct Pair {
    CrossingIndex first, second;
  };
  UnwrittenVector<Pair> pairs_;
};

bool AllUsed(std::span<const LevelCrossing> crossings) {
  return std::all_of(crossings.begin(), crossings.end(), [](const LevelCrossing& x) { return x.used != 0; });
}

// Appends to line the crossings of one line, starting with crossing start;
// previous is the segment the walk came from (kNoSegment at the start). The
// walk goes on to the first partner whose segment is not the one it came
// from and still has a crossing left; it ends at a crossing already taken.
void FollowLine(TriLineMesh& mesh, const PartnerTable& table, CrossingIndex start, SegmentIndex previous,
                TracedLine& line) {
  LevelCrossing* const all = mesh.AllCrossings().data();
  std::array<CrossingIndex, 4> partners;
  for (CrossingIndex i = start; i != kNoCrossing;) {
    LevelCrossing& crossing = all[i];
    if (crossing.used) return;
    line.crossings.push_back(&crossing);
    crossing.used = 1;

    CrossingIndex next = kNoCrossing;
    const size_t count = table.Of(i, partners);
    for (size_t p = 0; p < count; ++p) {
      const LevelCrossing& partner = all[partners[p]];
      if (partner.segment == previous) continue;
      // A side whose crossings are all taken is passed over; one taken
      // crossing on a side that has others ends the line there.
      if (partner.used && AllUsed(mesh.Crossings(partner.segment))) continue;
      next = partners[p];
      break;
    }
    previous = crossing.segment;
    i = next;
  }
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

void TraceLines(TriLineMesh& mesh, double step, std::vector<TracedLine>& traced) {
  const int rows = mesh.Rows(), cols = mesh.Cols();
  const PartnerTable table(mesh, step / 2.0);
  const LevelCrossing* const all = mesh.AllCrossings().data();
  TracedLine work;
  auto startFrom = [&](const LevelCrossing& x) {
    work.crossings.clear();
    FollowLine(mesh, table, static_cast<CrossingIndex>(&x - all), kNoSegment, work);
  };
  auto openLinesFrom = [&](int r, int c, int k) {
    for (const LevelCrossing& x : mesh.Crossings(mesh.Index(r, c, k))) {
      startFrom(x);
      if (!work.crossings.empty() && !HasNoLength(work.crossings)) traced.push_back({work.crossings, 0});
    }
  };

  for (int r = 0; r < rows; ++r) openLinesFrom(r, 0, 1);
  for (int c = 0; c < cols; ++c) openLinesFrom(0, c, 0);
  for (int r = 0; r < rows; ++r) openLinesFrom(r, cols - 1, 1);
  for (int c = 0; c < cols; ++c) openLinesFrom(rows - 1, c, 0);

  // The inner starts, segment by segment in the order of rows, columns and
  // segment numbers, which is the order of the mesh's crossing array.
  for (const LevelCrossing& x : mesh.AllCrossings()) {
    if (x.used || mesh.IsBorderSegment(x.segment)) continue;
    startFrom(x);
    // A walk that finds no neighbour at all is no line.
    if (work.crossings.size() < 2 || HasNoLength(work.crossings)) continue;
    LevelCrossing* const first = work.crossings[0];
    LevelCrossing* const second = work.crossings[1];
    work.crossings.push_back(first);
    work.crossings.push_back(second);
    traced.push_back({work.crossings, 1});
  }
}
