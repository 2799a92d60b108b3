#include "components/display/line_noding.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "components/display/parallel_for.h"

namespace display {

namespace {

// Segments of clean line kept on each side of a crowded one inside its window.
constexpr int32_t kWindowMargin = 2;

// Splits a line into windows and pieces; pieces go to edges and pieces.
// whole: one window for the whole line.
void SplitLine(const PreparedLine& line, int32_t l, const std::vector<int32_t>& crowded, bool whole,
               NodedParts& parts) {
  const int32_t segments = static_cast<int32_t>(line.points.size()) - 1;
  if (crowded.empty() && !whole) {
    parts.edges.push_back(parts.owned.emplace_back(line.points.begin(), line.points.end()));
    parts.pieces.push_back({l, {0, segments - 1}});
    return;
  }
  const LineParts split = whole ? LineParts{{{0, segments - 1}}, {}, true}
                                : SplitAtCrowding(segments, line.closed, crowded, kWindowMargin);
  for (const SegmentRun& w : split.windows) {
    parts.windows.push_back(parts.owned.emplace_back(PointsOfRun(line.points, w)));
    if (split.whole) continue;
    if (line.closed || w.first > 0) parts.anchors.push_back(line.points[w.first]);
    if (line.closed || w.last < segments - 1) parts.anchors.push_back(line.points[w.last + 1]);
  }
  for (const SegmentRun& p : split.pieces) {
    parts.edges.push_back(parts.owned.emplace_back(PointsOfRun(line.points, p)));
    parts.pieces.push_back({l, p});
  }
}

// The lines that one task splits. Splitting copies a line's points into
// the parts, which come to millions for a busy grid's component 0.
constexpr size_t kSplitLinesPerTask = 32;

// Splits the component's lines into parts (onThreads: in chunks of lines
// on threads, their parts joined in the order of the lines). Moving the
// owned points keeps them where the edges and windows point.
NodedParts SplitLines(const std::vector<PreparedLine>& lines, const LineComponents& found,
                      const Component& component, bool whole, bool onThreads) {
  const IndexList& ls = component.lines;
  const size_t perTask = onThreads ? kSplitLinesPerTask : std::max<size_t>(ls.size(), 1);
  std::vector<NodedParts> chunks((ls.size() + perTask - 1) / perTask);
  ParallelFor(chunks.size(), 1, [&](size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c)
      for (size_t i = c * perTask; i < std::min(ls.size(), (c + 1) * perTask); ++i)
        SplitLine(lines[ls[i]], ls[i], found.crowded[ls[i]], whole, chunks[c]);
  });
  if (chunks.size() == 1) return std::move(chunks[0]);
  NodedParts parts;
  for (NodedParts& chunk : chunks) {
    std::move(chunk.owned.begin(), chunk.owned.end(), std::back_inserter(parts.owned));
    parts.windows.insert(parts.windows.end(), chunk.windows.begin(), chunk.windows.end());
    parts.edges.insert(parts.edges.end(), chunk.edges.begin(), chunk.edges.end());
    parts.anchors.insert(parts.anchors.end(), chunk.anchors.begin(), chunk.anchors.end());
    parts.pieces.insert(parts.pieces.end(), chunk.pieces.begin(), chunk.pieces.end());
  }
  return parts;
}

// Snap rounding moves the ends of windows onto its grid: puts the anchors
// back where the windows' ends went. False when some end cannot be told
// apart from the others.
bool RestoreAnchors(const PolygonScale& scale, std::vector<std::vector<XY>>& edges,
                    const std::vector<XY>& anchors) {
  if (anchors.empty()) return true;
  std::unordered_map<XY, int32_t, PointHash> degree;
  for (const std::vector<XY>& e : edges) ++degree[e.front()], ++degree[e.back()];
  // Loose ends that are no anchor are spikes: loops that snapping folded flat.
  std::vector<XY> loose;
  for (const auto& [p, n] : degree)
    if (n == 1 && !scale.OnSides(p)) loose.push_back(p);
  if (loose.empty()) return false;
  std::unordered_map<XY, XY, PointHash> exact;
  for (const XY& a : anchors) {
    auto nearest = std::min_element(loose.begin(), loose.end(), [&](XY p, XY q) {
      return std::hypot(p.x - a.x, p.y - a.y) < std::hypot(q.x - a.x, q.y - a.y);
    });
    if (std::hypot(nearest->x - a.x, nearest->y - a.y) > 2 * scale.grid || !exact.emplace(*nearest, a).second)
      return false;
  }
  for (std::vector<XY>& e : edges)
    for (XY* end : {&e.front(), &e.back()})
      if (auto it = exact.find(*end); it != exact.end()) *end = it->second;
  return true;
}

}  // namespace

// When the anchors cannot be restored, every line is noded whole instead.
// Component 0, noded with the sides, splits its lines on threads; clusters
// are noded on threads of their own.
NodedParts NodeComponent(GEOSContextHandle_t h, const PolygonScale& scale,
                         const std::vector<PreparedLine>& lines, const LineComponents& found,
                         const Component& component, bool withSides) {
  for (bool whole : {false, true}) {
    NodedParts parts = SplitLines(lines, found, component, whole, withSides);
    if (parts.windows.empty()) return parts;
    CheckNodingBudget(parts.windows);
    std::vector<std::vector<XY>> noded = SnapRoundNode(h, parts.windows, scale.r, scale.grid, withSides);
    if (RestoreAnchors(scale, noded, parts.anchors)) {
      parts.firstNoded = parts.edges.size();
      for (std::vector<XY>& e : noded) parts.edges.push_back(parts.owned.emplace_back(std::move(e)));
      return parts;
    }
  }
  throw std::runtime_error("the lines could not be noded");
}

}  // namespace display
