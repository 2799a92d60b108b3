#include "contour/line_tracer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "platform/framework/line_point_arena.h"
#include "platform/framework/parallel_for.h"

namespace {

// Opens an arena on this thread while it lives, when there is one.
class OpenIfAny {
 public:
  explicit OpenIfAny(LinePointArena* arena) {
    if (arena) open_.emplace(*arena);
  }

 private:
  std::optional<LinePointArena::Open> open_;
};

// A crossing by its position in the mesh's crossing array.
using CrossingIndex = uint32_t;
constexpr CrossingIndex kNoCrossing = UINT32_MAX;
// In the second place of a crossing's pair: it has more than two partners.
constexpr CrossingIndex kMorePartners = UINT32_MAX - 1;

// The first crossing of segment whose level lies within half a step of
// level, or null. The levels of a segment ascend, so the differences do
// too: the first crossing above level − half is the only candidate.
[[gnu::always_inline]] inline const LevelCrossing* FirstCrossingNear(std::span<const LevelCrossing> crossings, double level, double half) {
  const auto candidate = std::partition_point(
      crossings.begin(), crossings.end(), [&](const LevelCrossing& x) { return !(x.level - level > -half); });
  if (candidate == crossings.end() || !(std::fabs(candidate->level - level) < half)) return nullptr;
  return &*candidate;
}

// The crossings of the four sides linked to a segment, in the links' order;
// empty for a link that names no segment or one without crossings.
using LinkedSides = std::array<std::span<const LevelCrossing>, 4>;

[[gnu::always_inline]] inline LinkedSides SidesLinkedTo(const TriLineMesh& mesh, SegmentIndex s) {
  LinkedSides sides;
  const std::array<SegmentIndex, 4> links = mesh.Links(s);
  for (size_t n = 0; n < 4; ++n)
    if (links[n] != kNoSegment) sides[n] = mesh.Crossings(links[n]);
  return sides;
}

// The partners of a crossing at level on a segment with these linked sides:
// for each side, in order, the crossing that a line at that level goes on to.
// Gives their number.
[[gnu::always_inline]] inline size_t PartnersOn(const LinkedSides& sides, const LevelCrossing* all, double level, double half,
                  std::array<CrossingIndex, 4>& partners) {
  size_t count = 0;
  for (const std::span<const LevelCrossing>& side : sides)
    if (const LevelCrossing* match = FirstCrossingNear(side, level, half))
      partners[count++] = static_cast<CrossingIndex>(match - all);
  return count;
}

[[gnu::always_inline]] inline size_t PartnersOf(const TriLineMesh& mesh, const LevelCrossing& x, double half,
                  std::array<CrossingIndex, 4>& partners) {
  return PartnersOn(SidesLinkedTo(mesh, x.segment), mesh.AllCrossings().data(), x.level, half, partners);
}

// The first two partners of a crossing, kMorePartners in the second place
// when it has more than two.
struct PartnerPair {
  CrossingIndex first, second;
};

// The partner pairs of crossings [begin, end): the sides linked to a
// segment are looked up once for all its crossings. The record look-ups
// count bits: the function is built for CPUs with and without a popcount
// instruction, and the loader picks the one this CPU runs.
__attribute__((target_clones("popcnt", "default"))) void FillPartnerPairs(const TriLineMesh& mesh,
                                                                         double half, size_t begin,
                                                                         size_t end, PartnerPair* pairs) {
  const std::span<const LevelCrossing> all = mesh.AllCrossings();
  std::array<CrossingIndex, 4> partners;
  for (size_t i = begin; i < end;) {
    const SegmentIndex s = all[i].segment;
    const LinkedSides sides = SidesLinkedTo(mesh, s);
    for (; i < end && all[i].segment == s; ++i) {
      const size_t count = PartnersOn(sides, all.data(), all[i].level, half, partners);
      pairs[i] = {count > 0 ? partners[0] : kNoCrossing, count > 2   ? kMorePartners
                                                         : count > 1 ? partners[1]
                                                                     : kNoCrossing};
    }
  }
}

// The partners of every crossing, found once for all on threads: a line's
// walk then only chooses among them. A crossing inside the grid has two (one
// per triangle of its segment), one on the border has one; the rare one
// with more (lines that meet on a node with a level's value) is marked and
// looked up again when a walk reaches it.
class PartnerTable {
 public:
  PartnerTable(const TriLineMesh& mesh, double half) : mesh_(mesh), half_(half) {
    pairs_.resize(mesh.AllCrossings().size());
    zfw::ParallelFor(pairs_.size(), kCrossingsPerChunk, [&](size_t begin, size_t end) {
      FillPartnerPairs(mesh, half, begin, end, pairs_.data());
    });
  }

  // Whether crossing i has exactly two partners (one, on the border) and is
  // a partner of each of them: the crossings then form lines that neither
  // branch nor meet, and each line is the same whichever end it is walked
  // from.
  bool IsSimple(const TriLineMesh& mesh, CrossingIndex i) const {
    const auto [first, second] = pairs_[i];
    if (second == kMorePartners || first == kNoCrossing) return false;
    if ((second == kNoCrossing) != mesh.IsBorderSegment(mesh.AllCrossings()[i].segment)) return false;
    auto hasPartner = [this](CrossingIndex of, CrossingIndex partner) {
      return pairs_[of].second != kMorePartners &&
             (pairs_[of].first == partner || pairs_[of].second == partner);
    };
    return hasPartner(first, i) && (second == kNoCrossing || hasPartner(second, i));
  }
  // On a simple line, the partner of crossing i that is not from: where a
  // walk that came from crossing from goes on (kNoCrossing at an end).
  CrossingIndex Beyond(CrossingIndex i, CrossingIndex from) const {
    const auto [first, second] = pairs_[i];
    return first == from ? second : first;
  }
  CrossingIndex First(CrossingIndex i) const { return pairs_[i].first; }
  CrossingIndex Second(CrossingIndex i) const { return pairs_[i].second; }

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
  UnwrittenVector<PartnerPair> pairs_;
};

bool AllUsed(std::span<const LevelCrossing> crossings) {
  return std::all_of(crossings.begin(), crossings.end(), [](const LevelCrossing& x) { return x.used != 0; });
}

// Whether a walk at a crossing may go on to partner, found on side: a side
// whose crossings are all taken is passed over; one taken crossing on a
// side that has others ends the line there.
[[gnu::always_inline]] inline bool MayGoOnTo(const LevelCrossing& partner, std::span<const LevelCrossing> side) {
  return !partner.used || !AllUsed(side);
}

// Where a walk at crossing x, whose segment lies at place, that came from
// segment previous goes on: the first partner, in the order of the linked
// sides, whose segment is not the one it came from and that MayGoOnTo;
// kNoCrossing when there is none, else with its segment's place in
// nextPlace. The sides after the one that decides are not looked at.
[[gnu::always_inline]] inline CrossingIndex NextCrossing(const TriLineMesh& mesh, const LevelCrossing& x,
                                                         const TriLineMesh::Place& place, double half,
                                                         SegmentIndex previous, TriLineMesh::Place& nextPlace) {
  const LevelCrossing* const all = mesh.AllCrossings().data();
  CrossingIndex next = kNoCrossing;
  mesh.VisitLinks(place, [&](SegmentIndex link, const TriLineMesh::Place& at) __attribute__((always_inline)) {
    // A partner lies on its own side, so the side the walk came from gives none.
    if (link == previous) return false;
    const std::span<const LevelCrossing> side = mesh.Crossings(link);
    const LevelCrossing* const match = FirstCrossingNear(side, x.level, half);
    if (!match || !MayGoOnTo(*match, side)) return false;
    next = static_cast<CrossingIndex>(match - all);
    nextPlace = at;
    return true;
  });
  return next;
}

// Appends to line the crossings of one line, starting with crossing start;
// previous is the segment the walk came from (kNoSegment at the start). The
// walk goes on to the first partner whose segment is not the one it came
// from and still has a crossing left; it ends at a crossing already taken.
// The partners come from table, or without one are looked up as the walk
// reaches each crossing.
[[gnu::always_inline]] inline void FollowLine(TriLineMesh& mesh, const PartnerTable* table, double half,
                                              CrossingIndex start, SegmentIndex previous,
                                              std::vector<LevelCrossing*>& line) {
  LevelCrossing* const all = mesh.AllCrossings().data();
  std::array<CrossingIndex, 4> partners;
  TriLineMesh::Place place = mesh.PlaceOf(all[start].segment);
  for (CrossingIndex i = start; i != kNoCrossing;) {
    LevelCrossing& crossing = all[i];
    if (crossing.used) return;
    line.push_back(&crossing);
    crossing.used = 1;

    CrossingIndex next = kNoCrossing;
    if (!table) {
      TriLineMesh::Place nextPlace;
      next = NextCrossing(mesh, crossing, place, half, previous, nextPlace);
      place = nextPlace;
    } else {
      const size_t count = table->Of(i, partners);
      for (size_t p = 0; p < count; ++p) {
        const LevelCrossing& partner = all[partners[p]];
        if (partner.segment == previous || !MayGoOnTo(partner, mesh.Crossings(partner.segment))) continue;
        next = partners[p];
        break;
      }
    }
    previous = crossing.segment;
    i = next;
  }
}

// Whether a line of several crossings has them all on one point in 4-byte
// reals: the walk around a node that lies exactly on a level makes such a
// line of no length. A line of one crossing is left as it is.
bool HasNoLength(std::span<LevelCrossing* const> crossings) {
  if (crossings.size() < 2) return false;
  const auto samePoint = [first = crossings.front()](const LevelCrossing* x) {
    return static_cast<float>(x->x) == static_cast<float>(first->x) &&
           static_cast<float>(x->y) == static_cast<float>(first->y);
  };
  return std::all_of(crossings.begin(), crossings.end(), samePoint);
}

// The open lines and then the closed lines of a mesh whose crossings are all
// simple (PartnerTable::IsSimple) and not yet taken, traced on threads;
// false, with nothing traced or marked, when some crossing is not. On such a mesh the walk in
// turn does no more than this: each open line starts at whichever of its
// two border ends comes first in the order of the border starts; each
// closed line at its crossing of least index, towards that crossing's first
// partner; the lines come in that order, open before closed.
class SimpleLineTracer {
 public:
  // With an arena, the lines' crossings are cut from it on each thread.
  SimpleLineTracer(TriLineMesh& mesh, const PartnerTable& table, LinePointArena* arena)
      : mesh_(mesh),
        table_(table),
        arena_(arena),
        all_(mesh.AllCrossings().data()),
        count_(mesh.AllCrossings().size()) {}

  bool Trace(const std::vector<CrossingIndex>& borderStarts, std::vector<TracedLine>& traced) {
    std::atomic<bool> simple{true};
    zfw::ParallelFor(count_, kCrossingsPerChunk, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end && simple.load(std::memory_order_relaxed); ++i)
        if (all_[i].used || !table_.IsSimple(mesh_, static_cast<CrossingIndex>(i))) simple = false;
    });
    if (!simple) return false;
    std::vector<TracedLine> open = OpenLines(borderStarts);
    zfw::ParallelFor(open.size(), kStartsPerChunk, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) Take(open[i]);
    });
    DropEmpty(open);
    std::vector<std::vector<TracedLine>> closed = ClosedLines();
    // One chunk's lines to a thread: the chunks are many and their lines short.
    zfw::ParallelFor(closed.size(), 1, [&](size_t begin, size_t end) {
      for (size_t c = begin; c < end; ++c) {
        for (TracedLine& line : closed[c]) Take(line);
        DropEmpty(closed[c]);
      }
    });
    // Where each chunk's closed lines go in traced, after the open lines;
    // the lines are moved there on threads.
    std::vector<size_t> firsts(closed.size() + 1);
    firsts[0] = traced.size() + open.size();
    for (size_t c = 0; c < closed.size(); ++c) firsts[c + 1] = firsts[c] + closed[c].size();
    zfw::ResizeFaultedOnThreads(traced, firsts.back());
    const auto openSlots = traced.begin() + static_cast<std::ptrdiff_t>(firsts[0] - open.size());
    zfw::ParallelFor(open.size(), kLinesPerMove, [&](size_t begin, size_t end) {
      std::move(open.begin() + begin, open.begin() + end, openSlots + begin);
    });
    zfw::ParallelFor(closed.size(), 1, [&](size_t begin, size_t end) {
      for (size_t c = begin; c < end; ++c)
        std::move(closed[c].begin(), closed[c].end(), traced.begin() + firsts[c]);
    });
    return true;
  }

 private:
  static constexpr size_t kCrossingsPerChunk = 1 << 14;
  static constexpr size_t kStartsPerChunk = 16;
  static constexpr size_t kLinesPerMove = 4096;

  // The walk from crossing start towards next until it comes back to start
  // or ends; with stopBelow, it gives up (false) at a crossing of smaller
  // index than start's.
  bool Walk(CrossingIndex start, CrossingIndex next, bool stopBelow,
            std::vector<LevelCrossing*>& line) const {
    line.clear();
    line.push_back(&all_[start]);
    for (CrossingIndex from = start, at = next; at != kNoCrossing && at != start;) {
      if (stopBelow && at < start) return false;
      line.push_back(&all_[at]);
      const CrossingIndex beyond = table_.Beyond(at, from);
      from = at;
      at = beyond;
    }
    return true;
  }

  // Slot j holds the open line of border start j when that start is the
  // first of its line's two ends; the other slots stay empty.
  std::vector<TracedLine> OpenLines(const std::vector<CrossingIndex>& starts) const {
    std::unordered_map<CrossingIndex, size_t> firstStart;
    for (size_t j = 0; j < starts.size(); ++j) firstStart.emplace(starts[j], j);
    std::vector<TracedLine> lines(starts.size());
    zfw::ParallelFor(starts.size(), kStartsPerChunk, [&](size_t begin, size_t end) {
      const OpenIfAny open(arena_);
      std::vector<LevelCrossing*> line;
      for (size_t j = begin; j < end; ++j) {
        if (firstStart.at(starts[j]) != j) continue;
        Walk(starts[j], table_.First(starts[j]), false, line);
        const CrossingIndex otherEnd = static_cast<CrossingIndex>(line.back() - all_);
        if (firstStart.at(otherEnd) < j) continue;
        lines[j] = {{line.begin(), line.end()}, 0};
      }
    });
    return lines;
  }

  // The closed lines, each walked from the crossings that come before both
  // their partners and kept from the one that meets no crossing before
  // itself; by chunks of the crossing array, each in the order of its first
  // crossing, so that the chunks one after the other give that order.
  std::vector<std::vector<TracedLine>> ClosedLines() const {
    // A range run as one chunk (one thread, or no crossing) fills the first.
    std::vector<std::vector<TracedLine>> chunks(
        std::max<size_t>(1, (count_ + kCrossingsPerChunk - 1) / kCrossingsPerChunk));
    zfw::ParallelFor(count_, kCrossingsPerChunk, [&](size_t begin, size_t end) {
      std::vector<TracedLine>& found = chunks[begin / kCrossingsPerChunk];
      const OpenIfAny open(arena_);
      std::vector<LevelCrossing*> line;
      for (CrossingIndex i = static_cast<CrossingIndex>(begin); i < end; ++i) {
        if (all_[i].used || table_.Second(i) == kNoCrossing) continue;
        if (table_.First(i) < i || table_.Second(i) < i) continue;
        if (!Walk(i, table_.First(i), true, line)) continue;
        TracedLine closed;
        closed.closed = 1;
        closed.crossings.reserve(line.size() + 2);
        closed.crossings.assign(line.begin(), line.end());
        // Once around, then the first and second crossing again.
        closed.crossings.push_back(line[0]);
        closed.crossings.push_back(line[1]);
        found.push_back(std::move(closed));
      }
    });
    return chunks;
  }

  // Marks the crossings of a line as taken; a line of no length is emptied
  // (its crossings stay taken), for DropEmpty to remove.
  static void Take(TracedLine& line) {
    for (LevelCrossing* x : line.crossings) x->used = 1;
    if (HasNoLength(line.crossings)) line.crossings.clear();
  }
  static void DropEmpty(std::vector<TracedLine>& lines) {
    std::erase_if(lines, [](const TracedLine& line) { return line.crossings.empty(); });
  }

  TriLineMesh& mesh_;
  const PartnerTable& table_;
  LinePointArena* const arena_;
  LevelCrossing* const all_;
  const size_t count_;
};

// The walk in turn: the lines of the border starts, then those of the inner
// crossings not yet taken, segment by segment in the order of rows, columns
// and segment numbers, which is the order of the mesh's crossing array.
// Built for CPUs with and without a popcount instruction, as the partner
// search.
__attribute__((target_clones("popcnt", "default"))) void WalkInTurn(
    TriLineMesh& mesh, const PartnerTable* table, double half, const std::vector<CrossingIndex>& borderStarts,
    TracedLineSink& sink) {
  LevelCrossing* const all = mesh.AllCrossings().data();
  // Grown on the heap, line after line; the sink copies each line at its size.
  std::vector<LevelCrossing*> work;
  // Inlined, so that it is built for the CPU this function is built for.
  auto startFrom = [&](CrossingIndex x) __attribute__((always_inline)) {
    work.clear();
    FollowLine(mesh, table, half, x, kNoSegment, work);
  };
  for (const CrossingIndex x : borderStarts) {
    startFrom(x);
    if (!work.empty() && !HasNoLength(work)) sink.Take(work, 0);
  }
  // The sweep goes down the rows, and the lines it starts go down from where
  // it is, into crossings not read yet: those about two rows ahead of the
  // sweep are asked for early.
  const size_t count = mesh.AllCrossings().size();
  const size_t ahead = 2 * count / static_cast<size_t>(std::max(mesh.Rows(), 1));
  for (const LevelCrossing& x : mesh.AllCrossings()) {
    const size_t i = static_cast<size_t>(&x - all);
    // Once a cache line: a crossing takes half of one.
    if (i % 2 == 0 && i + ahead < count) __builtin_prefetch(&x + ahead, 1);
    if (x.used || mesh.IsBorderSegment(x.segment)) continue;
    startFrom(static_cast<CrossingIndex>(i));
    // A walk that finds no neighbour at all is no line.
    if (work.size() < 2 || HasNoLength(work)) continue;
    LevelCrossing* const first = work[0];
    LevelCrossing* const second = work[1];
    work.push_back(first);
    work.push_back(second);
    sink.Take(work, 1);
  }
}

// A sink that keeps every line, each at its size.
class TracedLineList final : public TracedLineSink {
 public:
  explicit TracedLineList(std::vector<TracedLine>& lines) : lines_(lines) {}
  void Take(std::span<LevelCrossing* const> crossings, uint8_t closed) override {
    lines_.push_back({{crossings.begin(), crossings.end()}, closed});
  }

 private:
  std::vector<TracedLine>& lines_;
};

// Crossings per thread from which the traced lines' crossings come from an
// arena: a megabyte of them, about half of a thread's last huge page.
constexpr size_t kArenaCrossingsPerThread = (size_t{1} << 20) / sizeof(LevelCrossing*);

// The open lines start from the four borders, in this order.
std::vector<CrossingIndex> BorderStarts(const TriLineMesh& mesh) {
  const int rows = mesh.Rows(), cols = mesh.Cols();
  const LevelCrossing* const all = mesh.AllCrossings().data();
  std::vector<CrossingIndex> borderStarts;
  auto startsOf = [&](int r, int c, int k) {
    for (const LevelCrossing& x : mesh.Crossings(mesh.Index(r, c, k)))
      borderStarts.push_back(static_cast<CrossingIndex>(&x - all));
  };
  for (int r = 0; r < rows; ++r) startsOf(r, 0, 1);
  for (int c = 0; c < cols; ++c) startsOf(0, c, 0);
  for (int r = 0; r < rows; ++r) startsOf(r, cols - 1, 1);
  for (int c = 0; c < cols; ++c) startsOf(rows - 1, c, 0);
  return borderStarts;
}

}  // namespace

bool TraceLines(TriLineMesh& mesh, double step, std::vector<TracedLine>& traced, LineTracing tracing) {
  const double half = step / 2.0;
  const std::vector<CrossingIndex> borderStarts = BorderStarts(mesh);
  TracedLineList list(traced);
  const bool onThreads =
      tracing == LineTracing::kOnThreads || (tracing == LineTracing::kAuto && zfw::ThreadLimit() > 1);
  // A busy grid's lines take their crossings from the blocks of an arena:
  // its hundreds of thousands of lines then neither grow the heaps a small
  // page at a time nor each take a heap allocation, and the blocks go back
  // whole when the last line cut from them is freed. Each thread's last
  // block ends in a huge page partly used, which fewer lines would not fill.
  LinePointArena arena;
  const bool inArena = mesh.AllCrossings().size() >=
                       kArenaCrossingsPerThread * std::max<size_t>(4, static_cast<size_t>(zfw::ThreadLimit()));
  // One thread walks without a partner table: each crossing's partners are
  // looked up once either way, and the walk's are still in the cache.
  if (!onThreads) {
    const OpenIfAny open(inArena ? &arena : nullptr);
    WalkInTurn(mesh, nullptr, half, borderStarts, list);
    return false;
  }
  const PartnerTable table(mesh, half);
  if (SimpleLineTracer(mesh, table, inArena ? &arena : nullptr).Trace(borderStarts, traced)) return true;
  const OpenIfAny open(inArena ? &arena : nullptr);
  WalkInTurn(mesh, &table, half, borderStarts, list);
  return false;
}

void WalkLinesInTurn(TriLineMesh& mesh, double step, TracedLineSink& sink) {
  WalkInTurn(mesh, nullptr, step / 2.0, BorderStarts(mesh), sink);
}
