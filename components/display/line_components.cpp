#include "components/display/line_components.h"

#include <emmintrin.h>

#include <algorithm>
#include <optional>

#include "components/display/band_assignment.h"
#include "components/display/crowded_windows.h"
#include "components/display/disjoint_sets.h"
#include "components/display/parallel_for.h"
#include "platform/framework/huge_page_array.h"

namespace display {

namespace {

// What the components need of a line, found in one pass over its points.
struct LineSummary {
  bool nearSides = false;  // segments away from an open line's ends come near the rectangle's sides
  XY leftmost;             // the first of its leftmost points
  double area2 = 0;        // of a closed line, twice its signed area
};

// Also marks the segments of a line that come near the rectangle's sides
// away from the ends of an open line.
LineSummary Summarise(const PolygonScale& scale, const PreparedLine& line, std::vector<int32_t>& crowded) {
  const std::span<const FloatXY> points = line.points;
  const int32_t segments = static_cast<int32_t>(points.size()) - 1;
  LineSummary summary;
  auto mark = [&](int32_t segment) {
    crowded.push_back(segment);
    summary.nearSides = true;
  };
  auto nearSides = [&](XY p) { return DistanceToSides(scale.r, p) < scale.near; };
  // The area's terms are added in the order of the points, as SignedArea2
  // adds them: (before − o).x · (at − o).y − (at − o).x · (before − o).y.
  // Each point's offset from o, its term and its distances to the sides
  // are worked out on x and y at once; a point lies near the sides when
  // one of its four distances is below near.
  const XY o = points[0];
  XY leftmost = o;
  double sum = 0;
  if (line.closed && nearSides(o)) mark(0), mark(segments - 1);
  const __m128d origin = _mm_set_pd(o.y, o.x), low = _mm_set_pd(scale.r.y0, scale.r.x0),
                high = _mm_set_pd(scale.r.y1, scale.r.x1), near = _mm_set1_pd(scale.near);
  __m128d before = _mm_sub_pd(origin, origin);  // the offset of the point before
  for (int32_t k = 1; k <= segments; ++k) {
    const __m128d at = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&points[k]))));
    const __m128d offset = _mm_sub_pd(at, origin);
    const __m128d products = _mm_mul_pd(before, _mm_shuffle_pd(offset, offset, 1));
    sum += _mm_cvtsd_f64(_mm_sub_sd(products, _mm_unpackhi_pd(products, products)));
    if (const double x = _mm_cvtsd_f64(at); x < leftmost.x) leftmost = points[k];
    const __m128d closeBelow = _mm_cmplt_pd(_mm_sub_pd(at, low), near),
                  closeAbove = _mm_cmplt_pd(_mm_sub_pd(high, at), near);
    if (k < segments && _mm_movemask_pd(_mm_or_pd(closeBelow, closeAbove)) != 0) mark(k), mark(k - 1);
    before = offset;
  }
  if (!line.closed)
    for (int32_t k : {0, segments - 1}) {
      const XY a = points[k], b = points[k + 1];
      if (nearSides({(a.x + b.x) / 2, (a.y + b.y) / 2})) mark(k);
    }
  summary.leftmost = leftmost;
  if (line.closed) summary.area2 = sum;
  return summary;
}

}  // namespace

std::vector<PreparedLine> PrepareLines(const PolygonScale& scale, const std::vector<ContourLine>& lines,
                                       const std::vector<float>& levels, int yScale) {
  const GridRectangle& r = scale.r;
  const double snap = std::max(4 * scale.merge, 1e-5 * std::hypot(r.x1 - r.x0, r.y1 - r.y0));
  // Each chunk of lines keeps what it prepared at the start of its own
  // slots; the chunks' lines are then moved into place on threads, each
  // chunk's after those the chunks before it kept. The slots are one block,
  // given back whole, not many small ones left in the threads' heaps.
  std::vector<PreparedLine> prepared;
  zfw::ResizeFaultedOnThreads(prepared, lines.size());
  const size_t chunks = std::max<size_t>(1, (lines.size() + kLinesPerTask - 1) / kLinesPerTask);
  std::vector<size_t> keptIn(chunks, 0);
  ParallelFor(lines.size(), kLinesPerTask, [&](size_t begin, size_t end) {
    size_t slot = begin;
    for (size_t i = begin; i < end; ++i) {
      const ContourLine& source = lines[i];
      if (!std::isfinite(source.level)) continue;
      if (std::optional<PreparedLine> line =
              PrepareLine(source, BandOf(levels, source.level), r, scale.merge, snap, yScale))
        prepared[slot++] = std::move(*line);
    }
    keptIn[begin / kLinesPerTask] = slot - begin;
  });
  std::vector<size_t> firstOf(chunks + 1, 0);
  for (size_t c = 0; c < chunks; ++c) firstOf[c + 1] = firstOf[c] + keptIn[c];
  if (firstOf[1] == firstOf[chunks]) {  // one chunk (or thread) kept them all
    prepared.resize(firstOf[1]);
    return prepared;
  }
  std::vector<PreparedLine> kept;
  zfw::ResizeFaultedOnThreads(kept, firstOf[chunks]);
  ParallelFor(chunks, 1, [&](size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c) {
      const auto from = prepared.begin() + static_cast<ptrdiff_t>(c * kLinesPerTask);
      std::move(from, from + static_cast<ptrdiff_t>(keptIn[c]),
                kept.begin() + static_cast<ptrdiff_t>(firstOf[c]));
    }
  });
  return kept;
}

LineComponents FindComponents(const PolygonScale& scale, const std::vector<PreparedLine>& lines,
                              const Crowding& crowding) {
  LineComponents found;
  found.crowded.assign(lines.size(), {});
  for (const SegmentRef& s : crowding.segments) found.crowded[s.line].push_back(s.index);

  const int32_t rectangle = static_cast<int32_t>(lines.size());
  std::vector<uint8_t> nearSides(lines.size());
  std::vector<XY> leftmost(lines.size());
  found.area2.assign(lines.size(), 0);
  ParallelFor(lines.size(), kLinesPerTask, [&](size_t begin, size_t end) {
    for (size_t l = begin; l < end; ++l) {
      std::vector<int32_t>& crowded = found.crowded[l];
      const LineSummary summary = Summarise(scale, lines[l], crowded);
      std::sort(crowded.begin(), crowded.end());
      crowded.erase(std::unique(crowded.begin(), crowded.end()), crowded.end());
      nearSides[l] = summary.nearSides;
      leftmost[l] = summary.leftmost;
      found.area2[l] = summary.area2;
    }
  });
  DisjointSets sets(lines.size() + 1);
  for (const auto& [a, b] : crowding.linePairs) sets.Join(a, b);
  for (int32_t l = 0; l < rectangle; ++l)
    if (!lines[l].closed || nearSides[l]) sets.Join(l, rectangle);

  // Components are numbered in the order of their first lines, component 0
  // first; each is sized before its lines go in, and the sizing allocates
  // on several threads.
  std::vector<Component>& components = found.components;
  found.componentOf.assign(lines.size(), kNone);
  std::vector<int32_t> ofRoot(lines.size() + 1, kNone);
  ofRoot[sets.Find(rectangle)] = 0;
  int32_t count = 1;
  for (int32_t l = 0; l < rectangle; ++l) {
    int32_t& c = ofRoot[sets.Find(l)];
    if (c == kNone) c = count++;
    found.componentOf[l] = c;
  }
  ofRoot = {};
  std::vector<int32_t> sizes(count, 0);
  for (int32_t c : found.componentOf) ++sizes[c];
  components.reserve(2 * static_cast<size_t>(count));  // room for the ones split off later, unwritten
  AdviseHugePages(components.data(), count * sizeof(Component));
  zfw::ResizeFaultedOnThreads(components, count);
  ParallelFor(components.size(), kLinesPerTask, [&](size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c) components[c].lines.reserve(sizes[c]);
  });
  for (int32_t l = 0; l < rectangle; ++l) {
    const int32_t c = found.componentOf[l];
    Component& component = components[c];
    component.lines.push_back(l);
    component.noded = c != 0 && (component.noded || component.lines.size() > 1 || !found.crowded[l].empty());
    if (leftmost[l].x < component.anchor.x) component.anchor = leftmost[l];
  }
  return found;
}

}  // namespace display
