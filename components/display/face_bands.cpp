#include "components/display/face_bands.h"

#include <algorithm>
#include <unordered_map>

#include "components/display/parallel_for.h"

namespace display {

RectangleBands::RectangleBands(GEOSContextHandle_t h, const PolygonScale& scale,
                               const std::vector<float>& levels,
                               const std::optional<std::array<float, 4>>& corners,
                               const std::vector<PreparedLine>& lines, FaceLocator& locator,
                               PolygonFaces& faces)
    : h_(h), r_(scale.r), levels_(levels), lines_(lines), faces_(faces), locator_(locator) {
  AssignRectangleBands(corners);
}

void RectangleBands::AssignRectangleBands(const std::optional<std::array<float, 4>>& corners) {
  const std::vector<int32_t>& sideFaces = faces_.sideFaces;
  std::vector<FaceBoundary> boundaries;
  for (const Piece& p : faces_.pieces)
    if (p.left != kNone && p.right != kNone) boundaries.push_back({p.left, p.right, lines_[p.line].level});
  // Corner c is where side piece … starts: the sides begin at (x0, y0).
  std::vector<FaceSeed> seeds;
  const XY corner[4] = {{r_.x0, r_.y0}, {r_.x1, r_.y0}, {r_.x1, r_.y1}, {r_.x0, r_.y1}};
  for (int c = 0; c < 4 && corners; ++c) {
    const float z = (*corners)[c];
    const auto side = std::find_if(faces_.sides.begin(), faces_.sides.end(),
                                   [&](const auto& s) { return s[0] == corner[c]; });
    if (std::isfinite(z) && side != faces_.sides.end())
      seeds.push_back({sideFaces[side - faces_.sides.begin()], BandOf(levels_, z)});
  }
  if (seeds.empty()) {
    const FaceSeed guess = GuessSeed(boundaries);
    seeds.push_back(guess.face >= 0 ? guess : FaceSeed{sideFaces[0], 0});
  }
  const int32_t count = static_cast<int32_t>(faces_.found.components[0].faces.size());
  const std::vector<int32_t> bands = SpreadBands(count, boundaries, seeds, BandCount());
  cornerBand_ = sideFaces[0] != kNone ? bands[sideFaces[0]] : kUnknownBand;
  if (cornerBand_ == kUnknownBand) cornerBand_ = corners ? BandOf(levels_, (*corners)[0]) : 0;
  // The faces of the loops take their bands the same way when they are nested.
  std::vector<int32_t> unbanded;
  for (int32_t f = 0; f < count; ++f)
    if (bands[f] == kUnknownBand) unbanded.push_back(f);
  const std::vector<Component>& components = faces_.found.components;
  for (size_t c = faces_.firstApart; c < components.size(); ++c)
    if (components[c].lines.empty())
      unbanded.insert(unbanded.end(), components[c].faces.begin(), components[c].faces.end());
  FindBandsFromCorner(unbanded);
  for (int32_t f = 0; f < count; ++f)
    faces_.faces[f].band = bands[f] != kUnknownBand ? bands[f] : fromCorner_.at(f);
}

// An island lies in the face of component 0, or of another island, that
// holds a point inside its first face. Which face that is depends on no
// other island's nesting, so the islands from `first` on may be looked up
// on threads (kNone for one without faces).
// outlined: the components with outlines, which nesting does not change.
std::vector<int32_t> RectangleBands::IslandParents(size_t first, const std::vector<int32_t>& outlined,
                                                   bool onThreads) {
  const std::vector<Component>& components = faces_.found.components;
  std::vector<XY> inside(components.size() - first);
  for (size_t i = 0; i < inside.size(); ++i)
    if (const Component& island = components[first + i]; !island.faces.empty())
      inside[i] = PointInside(faces_.faces[island.faces[0]]);
  std::vector<int32_t> parents(inside.size(), kNone);
  auto find = [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const int32_t c = static_cast<int32_t>(first + i);
      if (components[c].faces.empty()) continue;
      std::vector<int32_t> candidates;
      for (int32_t other : outlined)
        if (other != c)
          candidates.insert(candidates.end(), components[other].faces.begin(), components[other].faces.end());
      int32_t parent = locator_.Holding(candidates, inside[i]);
      if (parent == kNone) parent = locator_.Holding(components[0].faces, inside[i]);
      parents[i] = parent != kNone ? parent : components[0].faces[0];
    }
  };
  if (onThreads)
    ParallelFor(parents.size(), 1, find);
  else
    find(0, parents.size());
  return parents;
}

// Nests an island in its parent face, in the order of islands: the faces
// of a loop, which has no lines of its own, get their bands from the lines
// of component 0, the others from the parent's band.
void RectangleBands::NestIsland(int32_t c, int32_t parent) {
  std::vector<Component>& components = faces_.found.components;
  std::vector<Face>& all = faces_.faces;
  Component& island = components[c];
  if (island.faces.empty()) return;
  island.parentFace = parent;
  all[parent].children.push_back(c);
  for (int32_t f : island.faces)
    all[f].band = island.lines.empty() ? fromCorner_.at(f)
                                       : BandAfterCrossings(all[parent].band, all[f].crossed, BandCount());
}

// The bands of faces of component 0 that no clean stretch leads to, from
// the lines of component 0 that a path from (x0, y0) up the left side and
// then right to a point inside each face crosses.
void RectangleBands::FindBandsFromCorner(const std::vector<int32_t>& unbanded) {
  std::vector<XY> points;
  for (int32_t f : unbanded) points.push_back(PointInside(faces_.faces[f]));
  std::vector<std::vector<int32_t>> crossed = LevelsCrossedFromCorner(points);
  for (size_t k = 0; k < points.size(); ++k) {
    for (int32_t l : faces_.found.components[0].lines)
      if (!lines_[l].closed)
        for (const XY end : {lines_[l].points.front(), lines_[l].points.back()})
          if (end.x == r_.x0 && end.y > r_.y0 && end.y < points[k].y) crossed[k].push_back(lines_[l].level);
    fromCorner_[unbanded[k]] = BandAfterCrossings(cornerBand_, std::move(crossed[k]), BandCount());
  }
}

// The levels of the segments of component 0's lines that the ray from each
// point towards −x crosses, in the order of the lines and their segments:
// the lines are scanned in stretches on threads, and their findings joined
// in order.
std::vector<std::vector<int32_t>> RectangleBands::LevelsCrossedFromCorner(std::span<const XY> points) const {
  if (points.empty()) return {};
  const std::vector<int32_t>& componentOf = faces_.found.componentOf;
  const int32_t lineCount = static_cast<int32_t>(lines_.size());
  size_t total = 0;
  for (int32_t l = 0; l < lineCount; ++l)
    if (componentOf[l] == 0) total += lines_[l].points.size();
  // Stretches of about equal numbers of points, a few a thread.
  constexpr size_t kLeastPointsPerStretch = 4096;
  const size_t perStretch = std::max(kLeastPointsPerStretch, total / (4 * ThreadLimit()) + 1);
  std::vector<int32_t> firstLine{0};
  size_t taken = 0;
  for (int32_t l = 0; l < lineCount; ++l) {
    if (componentOf[l] == 0) taken += lines_[l].points.size();
    if (taken >= perStretch && l + 1 < lineCount) firstLine.push_back(l + 1), taken = 0;
  }
  firstLine.push_back(lineCount);
  std::vector<std::vector<std::vector<int32_t>>> found(firstLine.size() - 1);
  ParallelFor(found.size(), 1, [&](size_t begin, size_t end) {
    for (size_t s = begin; s < end; ++s) {
      std::vector<std::vector<int32_t>>& crossed = found[s];
      crossed.resize(points.size());
      const int32_t first = firstLine[s], last = firstLine[s + 1];
      ForEachCrossingLeftOf(
          lines_, points,
          [&](int32_t line) { return line >= first && line < last && componentOf[line] == 0; },
          [&](size_t k, SegmentRef segment) { crossed[k].push_back(lines_[segment.line].level); });
    }
  });
  std::vector<std::vector<int32_t>> crossed = std::move(found[0]);
  for (size_t s = 1; s < found.size(); ++s)
    for (size_t k = 0; k < points.size(); ++k)
      crossed[k].insert(crossed[k].end(), found[s][k].begin(), found[s][k].end());
  return crossed;
}

XY RectangleBands::PointInside(const Face& face) const {
  std::vector<Ring> holes;
  holes.reserve(face.holeRings.size());
  for (const PolygonRing& hole : face.holeRings) holes.push_back(hole.Points());
  return InteriorPoint(h_, face.shell.Points(), holes);
}

void RectangleBands::NestIslands(bool onThreads) {
  const std::vector<Component>& components = faces_.found.components;
  std::vector<int32_t> outlined;
  if (faces_.firstApart < components.size())
    for (size_t c = 1; c < components.size(); ++c)
      if (!components[c].outline.empty()) outlined.push_back(static_cast<int32_t>(c));
  const std::vector<int32_t> parents = IslandParents(faces_.firstApart, outlined, onThreads);
  for (size_t c = faces_.firstApart; c < components.size(); ++c)
    NestIsland(static_cast<int32_t>(c), parents[c - faces_.firstApart]);
}

}  // namespace display
