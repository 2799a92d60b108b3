#include "components/display/polygon_builder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <numeric>
#include <span>
#include <stdexcept>
#include <unordered_map>

#include "components/display/band_assignment.h"
#include "components/display/crowded_windows.h"
#include "components/display/face_tracing.h"
#include "components/display/line_preparation.h"
#include "components/display/parallel_for.h"
#include "components/display/segment_index.h"
#include "components/display/sliver_faces.h"

namespace display {

namespace {

constexpr int32_t kNone = -1;
// Segments of clean line kept on each side of a crowded one inside its window.
constexpr int32_t kWindowMargin = 2;
// Noded faces narrower than this many grid steps are slivers.
constexpr double kSliverSteps = 8;
// Lines, and components, handed to a thread at a time.
constexpr size_t kLinesPerTask = 512;

std::vector<float> BandLevels(const PolygonSource& source) {
  std::vector<float> levels = source.levels;
  for (const ContourLine& line : source.lines) levels.push_back(line.level);
  levels.erase(std::remove_if(levels.begin(), levels.end(), [](float v) { return !std::isfinite(v); }),
               levels.end());
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  return levels;
}

std::optional<GridRectangle> RectangleOf(const PolygonSource& source) {
  if (source.bounds) {
    const GridRectangle& b = *source.bounds;
    if (std::isfinite(b.x0) && std::isfinite(b.x1) && std::isfinite(b.y0) && std::isfinite(b.y1) &&
        b.x0 < b.x1 && b.y0 < b.y1)
      return b;
  }
  GridRectangle box{INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (const ContourLine& line : source.lines)
    for (const XY& p : line.points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      box.x0 = std::min(box.x0, p.x), box.x1 = std::max(box.x1, p.x);
      box.y0 = std::min(box.y0, p.y), box.y1 = std::max(box.y1, p.y);
    }
  if (!(box.x0 < box.x1 && box.y0 < box.y1)) return std::nullopt;
  return box;
}

class DisjointSets {
 public:
  explicit DisjointSets(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  int32_t Find(int32_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void Join(int32_t a, int32_t b) {
    a = Find(a), b = Find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<int32_t> parent_;
};

// A face of the result: its shell clockwise, the rings of its holes
// counter-clockwise with the faces that fill them, and the components that
// lie directly inside it.
struct Face {
  Ring shell;
  std::vector<Ring> holeRings;
  std::vector<int32_t> holes;
  std::vector<int32_t> children;
  int32_t ringLine = kNone;  // a closed line that is the shell, handed over at the end
  std::vector<int32_t> crossed;  // of a noded face: see FramedFaces
  double area = 0;
  int32_t band = kUnknownBand;
};

// A group of lines whose faces are built together: the rectangle with the
// open lines and all that comes near them (component 0), a closed line that
// keeps clear of every other line, or a cluster of closed lines that come
// near each other or themselves.
struct Component {
  std::vector<int32_t> lines;
  bool noded = false;
  XY anchor{INFINITY, INFINITY};  // its leftmost point
  std::vector<int32_t> faces;
  std::vector<Ring> outline;           // of a cluster: the rings around it, counter-clockwise
  std::vector<int32_t> outlineFaces;   // the faces just inside them
  int32_t parentFace = kNone;
};

// A clean stretch of a line of component 0 with the faces on its sides.
struct Piece {
  int32_t line;
  SegmentRun run;
  int32_t left = kNone, right = kNone;
};

class Builder {
 public:
  Builder(GEOSContextHandle_t h, const PolygonSource& source, std::vector<float> levels, GridRectangle r)
      : h_(h), source_(source), levels_(std::move(levels)), r_(r) {
    const double magnitude = std::max({std::abs(r.x0), std::abs(r.x1), std::abs(r.y0), std::abs(r.y1),
                                       r.x1 - r.x0, r.y1 - r.y0});
    // Points closer than merge are one point to 4-byte coordinates, and
    // lines closer than near are noded. The points handed over are 4-byte
    // reals, and so are those of the snapping grid: the step of 4-byte reals
    // at the largest coordinates. Read back as 4-byte reals, lines that keep
    // near apart, and noded lines, stay as they were; snapping moves lines by
    // less than near, so noded lines do not reach clean ones.
    merge_ = 2 * FLT_EPSILON * magnitude;
    near_ = 2 * FLT_EPSILON * magnitude;
    grid_ = std::ldexp(1.0, std::ilogb(magnitude) - (FLT_MANT_DIG - 1));
  }

  std::vector<ContourPolygon> Run() {
    PrepareLines();
    FindComponents();
    const size_t firstApart = components_.size();  // islands and loops follow
    RectangleParts rectangle = SplitRectangle();
    // Component 0 holds most of the points and, apart from the noded
    // stretches, nothing that needs noding: its faces are traced, and
    // polygonized by GEOS only where tracing gives up.
    std::optional<std::vector<PolygonizedFace>> faces = TraceFaces(rectangle.edges);
    if (!faces) faces = Polygonize(h_, rectangle.edges);
    std::sort(faces->begin(), faces->end(), [](const auto& a, const auto& b) { return a.area > b.area; });
    AddFaces(*faces, components_[0]);
    FindSides(rectangle.parts.anchors);
    for (auto& [c, edges] : rectangle.apart) AddFramed(c, Frame(h_, components_[c].lines, std::move(edges)));
    for (size_t c = firstApart; c < components_.size(); ++c)
      if (components_[c].lines.empty()) loopFaces_.insert(loopFaces_.end(), components_[c].faces.begin(), components_[c].faces.end());
    AssignRectangleBands();
    for (size_t c = firstApart; c < components_.size(); ++c) NestIsland(components_[c]);
    FrameClusters(firstApart);
    NestComponents(CastRays(firstApart), firstApart);
    return Output();
  }

 private:
  int32_t BandCount() const { return static_cast<int32_t>(levels_.size()) + 1; }
  int32_t BandOf(float z) const {
    return static_cast<int32_t>(std::lower_bound(levels_.begin(), levels_.end(), z) - levels_.begin());
  }
  int32_t Segments(int32_t line) const { return static_cast<int32_t>(lines_[line].points.size()) - 1; }
  // The pieces are in the order of their lines.
  auto PiecesOf(int32_t line) const {
    return std::equal_range(pieces_.begin(), pieces_.end(), Piece{line, {}},
                            [](const Piece& a, const Piece& b) { return a.line < b.line; });
  }
  bool OnSides(XY p) const { return p.x == r_.x0 || p.x == r_.x1 || p.y == r_.y0 || p.y == r_.y1; }

  // Lines and components -----------------------------------------------------

  void PrepareLines() {
    const double snap = std::max(4 * merge_, 1e-5 * std::hypot(r_.x1 - r_.x0, r_.y1 - r_.y0));
    std::vector<std::optional<PreparedLine>> prepared(source_.lines.size());
    ParallelFor(prepared.size(), kLinesPerTask, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        const ContourLine& source = source_.lines[i];
        if (std::isfinite(source.level)) prepared[i] = PrepareLine(source, BandOf(source.level), r_, merge_, snap);
      }
    });
    lines_.reserve(prepared.size());
    for (std::optional<PreparedLine>& line : prepared)
      if (line) lines_.push_back(std::move(*line));
  }

  // Marks the segments that need noding and groups the lines into components.
  void FindComponents() {
    index_.emplace(lines_, r_, near_);
    crowded_.assign(lines_.size(), {});
    CheckCrowdingBudget(index_->PairsToJudge());
    const Crowding crowding = index_->FindCrowding(near_);
    for (const SegmentRef& s : crowding.segments) crowded_[s.line].push_back(s.index);

    const int32_t rectangle = static_cast<int32_t>(lines_.size());
    std::vector<uint8_t> nearSides(lines_.size());
    std::vector<XY> leftmost(lines_.size());
    area2_.assign(lines_.size(), 0);
    ParallelFor(lines_.size(), kLinesPerTask, [&](size_t begin, size_t end) {
      for (size_t l = begin; l < end; ++l) {
        nearSides[l] = MarkNearSides(static_cast<int32_t>(l));
        std::sort(crowded_[l].begin(), crowded_[l].end());
        crowded_[l].erase(std::unique(crowded_[l].begin(), crowded_[l].end()), crowded_[l].end());
        const std::vector<XY>& points = lines_[l].points;
        leftmost[l] = *std::min_element(points.begin(), points.end(), [](XY a, XY b) { return a.x < b.x; });
        if (lines_[l].closed) area2_[l] = SignedArea2(points);
      }
    });
    DisjointSets sets(lines_.size() + 1);
    for (const auto& [a, b] : crowding.linePairs) sets.Join(a, b);
    for (int32_t l = 0; l < rectangle; ++l)
      if (!lines_[l].closed || nearSides[l]) sets.Join(l, rectangle);

    components_.emplace_back();
    component_.assign(lines_.size(), kNone);
    std::vector<int32_t> ofRoot(lines_.size() + 1, kNone);
    ofRoot[sets.Find(rectangle)] = 0;
    for (int32_t l = 0; l < rectangle; ++l) {
      int32_t& c = ofRoot[sets.Find(l)];
      if (c == kNone) {
        c = static_cast<int32_t>(components_.size());
        components_.emplace_back();
      }
      component_[l] = c;
      Component& component = components_[c];
      component.lines.push_back(l);
      component.noded = c != 0 && (component.noded || component.lines.size() > 1 || !crowded_[l].empty());
      if (leftmost[l].x < component.anchor.x) component.anchor = leftmost[l];
    }
  }

  // Marks the segments of a line that come near the rectangle's sides away
  // from the ends of an open line; true when there are any.
  bool MarkNearSides(int32_t l) {
    const PreparedLine& line = lines_[l];
    const int32_t segments = Segments(l);
    bool near = false;
    auto mark = [&](int32_t segment) {
      crowded_[l].push_back(segment);
      near = true;
    };
    for (int32_t k = line.closed ? 0 : 1; k < segments; ++k)
      if (DistanceToSides(r_, line.points[k]) < near_) mark(k), mark(k == 0 ? segments - 1 : k - 1);
    if (!line.closed)
      for (int32_t k : {0, segments - 1}) {
        const XY a = line.points[k], b = line.points[k + 1];
        if (DistanceToSides(r_, {(a.x + b.x) / 2, (a.y + b.y) / 2}) < near_) mark(k);
      }
    return near;
  }

  // Noding -------------------------------------------------------------------

  // Windows and pieces of the lines of a component, ready for polygonizing.
  struct Parts {
    std::deque<std::vector<XY>> owned;  // points of the windows and pieces
    std::vector<std::span<const XY>> windows, edges;
    std::vector<XY> anchors;  // where windows meet pieces
    size_t firstNoded = 0;    // edges before it are pieces
  };

  // Splits a line into windows and pieces; pieces go to edges, and those of
  // component 0 into pieces_. whole: one window for the whole line.
  void SplitLine(int32_t l, bool whole, Parts& parts) {
    const PreparedLine& line = lines_[l];
    const int32_t segments = Segments(l);
    if (crowded_[l].empty() && !whole) {
      parts.edges.push_back(line.points);
      if (component_[l] == 0) pieces_.push_back({l, {0, segments - 1}});
      return;
    }
    const LineParts split = whole ? LineParts{{{0, segments - 1}}, {}, true}
                                  : SplitAtCrowding(segments, line.closed, crowded_[l], kWindowMargin);
    for (const SegmentRun& w : split.windows) {
      parts.windows.push_back(parts.owned.emplace_back(PointsOfRun(line.points, w)));
      if (split.whole) continue;
      if (line.closed || w.first > 0) parts.anchors.push_back(line.points[w.first]);
      if (line.closed || w.last < segments - 1) parts.anchors.push_back(line.points[w.last + 1]);
    }
    for (const SegmentRun& p : split.pieces) {
      parts.edges.push_back(parts.owned.emplace_back(PointsOfRun(line.points, p)));
      if (component_[l] == 0) pieces_.push_back({l, p});
    }
  }

  // The component's lines split and their windows noded, the noded edges
  // joined to the pieces at the exact points of the anchors. Snap rounding
  // moves the ends of windows onto its grid; when some end cannot be told
  // apart from the others, every line is noded whole instead.
  Parts NodedParts(GEOSContextHandle_t h, const Component& c, bool withSides) {
    for (bool whole : {false, true}) {
      const size_t firstPiece = pieces_.size();
      Parts parts;
      for (int32_t l : c.lines) SplitLine(l, whole, parts);
      if (parts.windows.empty()) return parts;
      CheckNodingBudget(parts.windows);
      std::vector<std::vector<XY>> noded = SnapRoundNode(h, parts.windows, r_, grid_, withSides);
      if (RestoreAnchors(noded, parts.anchors)) {
        parts.firstNoded = parts.edges.size();
        for (std::vector<XY>& e : noded) parts.edges.push_back(parts.owned.emplace_back(std::move(e)));
        return parts;
      }
      if (pieces_.size() != firstPiece) pieces_.resize(firstPiece);
    }
    throw std::runtime_error("the lines could not be noded");
  }

  bool RestoreAnchors(std::vector<std::vector<XY>>& edges, const std::vector<XY>& anchors) const {
    if (anchors.empty()) return true;
    std::unordered_map<XY, int32_t, PointHash> degree;
    for (const std::vector<XY>& e : edges) ++degree[e.front()], ++degree[e.back()];
    // Loose ends that are no anchor are spikes: loops that snapping folded flat.
    std::vector<XY> loose;
    for (const auto& [p, n] : degree)
      if (n == 1 && !OnSides(p)) loose.push_back(p);
    if (loose.empty()) return false;
    std::unordered_map<XY, XY, PointHash> exact;
    for (const XY& a : anchors) {
      auto nearest = std::min_element(loose.begin(), loose.end(), [&](XY p, XY q) {
        return std::hypot(p.x - a.x, p.y - a.y) < std::hypot(q.x - a.x, q.y - a.y);
      });
      if (std::hypot(nearest->x - a.x, nearest->y - a.y) > 2 * grid_ || !exact.emplace(*nearest, a).second)
        return false;
    }
    for (std::vector<XY>& e : edges)
      for (XY* end : {&e.front(), &e.back()})
        if (auto it = exact.find(*end); it != exact.end()) *end = it->second;
    return true;
  }

  // Faces of component 0 ---------------------------------------------------

  double Perimeter(XY p) const {
    const double w = r_.x1 - r_.x0, hh = r_.y1 - r_.y0;
    if (p.y == r_.y0) return p.x - r_.x0;
    if (p.x == r_.x1) return w + (p.y - r_.y0);
    if (p.y == r_.y1) return w + hh + (r_.x1 - p.x);
    return 2 * w + hh + (r_.y1 - p.y);
  }

  // The rectangle's sides cut at the points on them, counter-clockwise.
  std::vector<std::vector<XY>> SidePieces(std::vector<XY> stops) const {
    for (XY corner : {XY{r_.x0, r_.y0}, XY{r_.x1, r_.y0}, XY{r_.x1, r_.y1}, XY{r_.x0, r_.y1}})
      stops.push_back(corner);
    std::sort(stops.begin(), stops.end(), [&](XY a, XY b) { return Perimeter(a) < Perimeter(b); });
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    std::vector<std::vector<XY>> pieces;
    for (size_t i = 0; i < stops.size(); ++i) pieces.push_back({stops[i], stops[(i + 1) % stops.size()]});
    return pieces;
  }

  // The edges of component 0, and the islands and loops built apart.
  struct RectangleParts {
    Parts parts;
    std::vector<std::span<const XY>> edges;
    std::vector<std::pair<int32_t, std::vector<std::span<const XY>>>> apart;  // component, edges
  };

  RectangleParts SplitRectangle() {
    RectangleParts result{NodedParts(h_, components_[0], true), {}, {}};
    Parts& parts = result.parts;
    std::vector<XY> stops;
    for (std::span<const XY> e : parts.edges)
      for (XY end : {e.front(), e.back()})
        if (OnSides(end)) stops.push_back(end);
    sides_ = SidePieces(std::move(stops));
    const size_t firstSide = parts.edges.size();
    for (const std::vector<XY>& side : sides_) parts.edges.push_back(side);

    // Closed lines that came near open ones, but not so near that noding
    // joined them, are islands, and so are the stretches of noded lines
    // that enclose faces and meet the rest at a single point. Left in, they
    // would be holes of the faces around them, which can be as large as the
    // grid; their faces are built apart.
    const std::vector<int32_t> group = EdgeGroups(parts.edges);
    std::vector<bool> attached(parts.edges.size(), false);
    for (size_t e = firstSide; e < parts.edges.size(); ++e) attached[group[e]] = true;
    std::unordered_map<int32_t, std::vector<std::span<const XY>>> islands;
    std::vector<bool> apart(parts.edges.size(), false);
    for (size_t e = 0; e < parts.edges.size(); ++e)
      if (!attached[group[e]]) islands[group[e]].push_back(parts.edges[e]), apart[e] = true;
    const std::vector<int32_t> islandComponents = SplitOffIslands(parts, group, islands);
    size_t island = 0;
    for (auto& [g, edges] : islands) result.apart.emplace_back(islandComponents[island++], std::move(edges));
    // Taking a region away may leave another hanging from a single point.
    for (bool found = true; found;) {
      found = false;
      for (const std::vector<size_t>& region : PendantRegions(parts, firstSide, apart)) {
        std::vector<std::span<const XY>> edges;
        for (size_t e : region) edges.push_back(parts.edges[e]), apart[e] = true;
        result.apart.emplace_back(static_cast<int32_t>(components_.size()), std::move(edges));
        components_.emplace_back();
        found = true;
      }
    }
    const std::vector<bool> dangles = Dangles(parts.edges, apart);
    for (size_t e = 0; e < parts.edges.size(); ++e)
      if (!apart[e] && !dangles[e]) result.edges.push_back(parts.edges[e]);
    return result;
  }

  // The regions of faces that the noded edges enclose by themselves and
  // that meet the rest of component 0 at one point at most: the edges of
  // each. Edges marked apart are left out.
  std::vector<std::vector<size_t>> PendantRegions(const Parts& parts, size_t firstSide,
                                                  const std::vector<bool>& apart) const {
    std::vector<std::span<const XY>> noded;
    std::vector<size_t> edgeOf;
    for (size_t e = parts.firstNoded; e < firstSide; ++e)
      if (!apart[e]) noded.push_back(parts.edges[e]), edgeOf.push_back(e);
    if (noded.empty()) return {};
    const std::vector<PolygonizedFace> faces = Polygonize(h_, noded);
    if (faces.empty()) return {};
    // Faces that share a point form one region.
    DisjointSets regions(faces.size());
    std::unordered_map<XY, int32_t, PointHash> pointFace;
    std::unordered_map<SegmentKey, int32_t, SegmentKeyHash> segmentFace;
    for (int32_t f = 0; f < static_cast<int32_t>(faces.size()); ++f) {
      std::vector<const Ring*> rings{&faces[f].shell};
      for (const Ring& hole : faces[f].holes) rings.push_back(&hole);
      for (const Ring* ring : rings)
        for (size_t k = 0; k < ring->size(); ++k) {
          if (auto [it, fresh] = pointFace.emplace((*ring)[k], f); !fresh) regions.Join(it->second, f);
          if (k > 0) segmentFace.emplace(Unordered((*ring)[k - 1], (*ring)[k]), f);
        }
    }
    // The edges of each region, and the points where other edges meet it.
    std::unordered_map<int32_t, std::vector<size_t>> regionEdges;
    std::vector<int32_t> regionOf(parts.edges.size(), kNone);
    for (size_t i = 0; i < noded.size(); ++i)
      if (auto it = segmentFace.find(Unordered(noded[i][0], noded[i][1])); it != segmentFace.end()) {
        regionOf[edgeOf[i]] = regions.Find(it->second);
        regionEdges[regionOf[edgeOf[i]]].push_back(edgeOf[i]);
      }
    const std::vector<bool> dangles = Dangles(parts.edges, apart);
    std::vector<std::vector<size_t>> pendants;
    for (auto& [region, edges] : regionEdges) {
      std::vector<XY> meets;
      for (size_t e = 0; e < parts.edges.size(); ++e) {
        if (apart[e] || dangles[e] || regionOf[e] == region) continue;
        for (XY end : {parts.edges[e].front(), parts.edges[e].back()}) {
          auto it = pointFace.find(end);
          if (it != pointFace.end() && regions.Find(it->second) == region &&
              std::find(meets.begin(), meets.end(), end) == meets.end())
            meets.push_back(end);
        }
      }
      if (meets.size() <= 1) pendants.push_back(std::move(edges));
    }
    return pendants;
  }

  // The edges that lead nowhere: they end, or lead only to such edges, at
  // a point that no other edge reaches.
  static std::vector<bool> Dangles(const std::vector<std::span<const XY>>& edges, const std::vector<bool>& apart) {
    std::unordered_map<XY, int32_t, PointHash> degree;
    for (size_t e = 0; e < edges.size(); ++e)
      if (!apart[e]) ++degree[edges[e].front()], ++degree[edges[e].back()];
    std::unordered_map<XY, std::vector<size_t>, PointHash> at;
    std::vector<size_t> queue;
    for (size_t e = 0; e < edges.size(); ++e) {
      if (apart[e]) continue;
      at[edges[e].front()].push_back(e), at[edges[e].back()].push_back(e);
      if (degree[edges[e].front()] == 1 || degree[edges[e].back()] == 1) queue.push_back(e);
    }
    std::vector<bool> dangle(edges.size(), false);
    while (!queue.empty()) {
      const size_t e = queue.back();
      queue.pop_back();
      if (dangle[e]) continue;
      dangle[e] = true;
      for (XY end : {edges[e].front(), edges[e].back()})
        if (--degree[end] == 1)
          for (size_t next : at[end])
            if (!dangle[next]) queue.push_back(next);
    }
    return dangle;
  }

  // Groups edges that meet at their ends.
  static std::vector<int32_t> EdgeGroups(const std::vector<std::span<const XY>>& edges) {
    DisjointSets sets(edges.size());
    std::unordered_map<XY, int32_t, PointHash> ends;
    for (int32_t e = 0; e < static_cast<int32_t>(edges.size()); ++e)
      for (XY end : {edges[e].front(), edges[e].back()})
        if (auto [it, fresh] = ends.emplace(end, e); !fresh) sets.Join(it->second, e);
    std::vector<int32_t> group(edges.size());
    for (int32_t e = 0; e < static_cast<int32_t>(edges.size()); ++e) group[e] = sets.Find(e);
    return group;
  }

  // Makes a component of every island, in the order of islands, with the
  // closed lines whose pieces, or snapped points, lie on its edges.
  std::vector<int32_t> SplitOffIslands(const Parts& parts, const std::vector<int32_t>& group,
                                       const std::unordered_map<int32_t, std::vector<std::span<const XY>>>& islands) {
    std::vector<int32_t> made;
    if (islands.empty()) return made;
    std::unordered_map<XY, int32_t, PointHash> nodedPoints;
    for (size_t e = parts.firstNoded; e < group.size() && e < parts.edges.size(); ++e)
      for (const XY& p : parts.edges[e]) nodedPoints.emplace(p, group[e]);
    std::unordered_map<int32_t, int32_t> islandOf;  // group, component
    for (const auto& [g, edges] : islands) {
      islandOf[g] = static_cast<int32_t>(components_.size());
      made.push_back(islandOf[g]);
      components_.emplace_back().noded = true;
    }
    auto snapped = [&](XY p) { return XY{std::round(p.x / grid_) * grid_, std::round(p.y / grid_) * grid_}; };
    std::vector<int32_t> stay;
    for (int32_t l : components_[0].lines) {
      int32_t g = kNone;
      if (lines_[l].closed) {
        // Piece i is edge i.
        if (const auto [begin, end] = PiecesOf(l); begin != end) g = group[begin - pieces_.begin()];
        for (size_t k = 0; g == kNone && k < lines_[l].points.size(); ++k)
          if (auto it = nodedPoints.find(snapped(lines_[l].points[k])); it != nodedPoints.end()) g = it->second;
      }
      auto island = islandOf.find(g);
      if (island == islandOf.end()) {
        stay.push_back(l);
        continue;
      }
      component_[l] = island->second;
      Component& c = components_[island->second];
      c.lines.push_back(l);
      for (const XY& p : lines_[l].points)
        if (p.x < c.anchor.x) c.anchor = p;
    }
    components_[0].lines = std::move(stay);
    pieces_.erase(std::remove_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return component_[p.line] != 0; }),
                  pieces_.end());
    return made;
  }

  // Adds the faces of one polygonizing to faces_ and to the component, with
  // the faces that fill the holes that polygonizing found.
  void AddFaces(std::vector<PolygonizedFace>& faces, Component& c) {
    const int32_t first = static_cast<int32_t>(faces_.size());
    for (int32_t f = 0; f < static_cast<int32_t>(faces.size()); ++f) {
      c.faces.push_back(first + f);
      faces_.emplace_back().holes = FacesInHoles(faces, f, first);
    }
    for (int32_t f = 0; f < static_cast<int32_t>(faces.size()); ++f) {
      Face& face = faces_[first + f];
      face.area = faces[f].area;
      face.shell = std::move(faces[f].shell);
      face.holeRings = std::move(faces[f].holes);
    }
  }

  // The faces (numbered from first) whose shells run along the holes of
  // face f: a shell runs the shared stretch in the other direction.
  static std::vector<int32_t> FacesInHoles(const std::vector<PolygonizedFace>& faces, int32_t f, int32_t first) {
    std::vector<int32_t> inside;
    if (faces[f].holes.empty()) return inside;
    std::unordered_map<SegmentKey, int32_t, SegmentKeyHash> holeSegments;
    for (const Ring& hole : faces[f].holes)
      for (size_t k = 1; k < hole.size(); ++k) holeSegments.emplace(SegmentKey{hole[k], hole[k - 1]}, 0);
    for (int32_t g = 0; g < static_cast<int32_t>(faces.size()); ++g) {
      const Ring& shell = faces[g].shell;
      for (size_t k = 1; g != f && k < shell.size(); ++k)
        if (holeSegments.count({shell[k - 1], shell[k]})) {
          inside.push_back(first + g);
          break;
        }
    }
    return inside;
  }

  // The faces on the two sides of every piece and side piece, found where
  // their first segment runs along a face's rings. A face lies right of
  // its rings (shells clockwise, holes counter-clockwise). Pieces start on
  // the sides or at anchors, so only segments from such points are looked up.
  void FindSides(std::vector<XY> anchors) {
    std::sort(anchors.begin(), anchors.end(), Before);
    auto starts = [&](XY p) { return OnSides(p) || std::binary_search(anchors.begin(), anchors.end(), p, Before); };
    std::unordered_map<SegmentKey, int32_t, SegmentKeyHash> firsts;  // pieces from 0, sides from −2 down
    for (int32_t p = 0; p < static_cast<int32_t>(pieces_.size()); ++p) {
      const std::vector<XY>& points = lines_[pieces_[p].line].points;
      firsts.emplace(SegmentKey{points[pieces_[p].run.first], points[pieces_[p].run.first + 1]}, p);
    }
    for (int32_t s = 0; s < static_cast<int32_t>(sides_.size()); ++s)
      firsts.emplace(SegmentKey{sides_[s][0], sides_[s][1]}, -2 - s);
    sideFaces_.assign(sides_.size(), kNone);
    for (int32_t f : components_[0].faces) {
      auto visit = [&](const Ring& ring) {
        for (size_t k = 1; k < ring.size(); ++k)
          for (bool forward : {true, false}) {
            const XY a = forward ? ring[k - 1] : ring[k], b = forward ? ring[k] : ring[k - 1];
            if (!starts(a)) continue;
            auto it = firsts.find({a, b});
            if (it == firsts.end()) continue;
            if (it->second >= 0) (forward ? pieces_[it->second].right : pieces_[it->second].left) = f;
            else if (!forward) sideFaces_[-2 - it->second] = f;
          }
      };
      visit(faces_[f].shell);
      for (const Ring& hole : faces_[f].holeRings) visit(hole);
    }
  }

  // Faces of a cluster -----------------------------------------------------

  // The faces that a component's noded edges enclose, polygonized inside a
  // frame: the frame's face has the component's outline for holes. None
  // when the lines are smaller than the grid and vanished in noding.
  struct FramedFaces {
    std::vector<PolygonizedFace> faces;  // largest first
    std::vector<Ring> outline;           // counter-clockwise
    std::vector<int32_t> outlineFaces;   // into faces
    // Per face, the levels of the component's lines that a ray from inside
    // it towards −x crosses: the band around the component changes by them.
    std::vector<std::vector<int32_t>> crossed;
  };

  std::optional<FramedFaces> Frame(GEOSContextHandle_t h, const std::vector<int32_t>& lines,
                                   std::vector<std::span<const XY>> edges) const {
    if (edges.empty()) return std::nullopt;
    Box box;
    for (std::span<const XY> e : edges)
      for (const XY& p : e) box.Add(p);
    const auto [low, high] = box;
    const double pad = 16 * grid_ + 1e-3 * std::max(high.x - low.x, high.y - low.y);
    const std::vector<XY> frame{{low.x - pad, low.y - pad}, {high.x + pad, low.y - pad}, {high.x + pad, high.y + pad},
                                {low.x - pad, high.y + pad}, {low.x - pad, low.y - pad}};
    edges.push_back(frame);
    std::vector<PolygonizedFace> faces = Polygonize(h, edges);
    if (faces.size() < 2) return std::nullopt;
    MergeSliversInHoles(h, faces, kSliverSteps * grid_);
    std::sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) { return a.area > b.area; });
    FramedFaces framed;
    framed.outlineFaces = FacesInHoles(faces, 0, -1);
    framed.outline = std::move(faces[0].holes);
    faces.erase(faces.begin());
    for (const PolygonizedFace& f : faces) framed.crossed.push_back(LevelsCrossedLeft(InteriorPoint(h, f.shell, f.holes), lines));
    framed.faces = std::move(faces);
    return framed;
  }

  std::vector<int32_t> LevelsCrossedLeft(XY p, const std::vector<int32_t>& lines) const {
    std::vector<int32_t> crossed;
    for (int32_t l : lines) {
      const std::vector<XY>& points = lines_[l].points;
      for (size_t k = 1; k < points.size(); ++k) {
        double x;
        if (CrossesAt(points[k - 1], points[k], p.y, &x) && x < p.x) crossed.push_back(lines_[l].level);
      }
    }
    return crossed;
  }

  // Adds the faces of a component, or, when it vanished, lets rays pass it by.
  void AddFramed(int32_t c, std::optional<FramedFaces> framed) {
    Component& component = components_[c];
    component.noded = true;
    if (!framed) {
      for (int32_t l : component.lines) component_[l] = kNone;
      return;
    }
    const int32_t first = static_cast<int32_t>(faces_.size());
    for (int32_t f : framed->outlineFaces) component.outlineFaces.push_back(first + f);
    component.outline = std::move(framed->outline);
    AddFaces(framed->faces, component);
    for (size_t f = 0; f < framed->crossed.size(); ++f) faces_[first + f].crossed = std::move(framed->crossed[f]);
  }

  // The clusters are noded and polygonized on several threads, each with
  // a GEOS context of its own.
  void FrameClusters(size_t firstApart) {
    std::vector<int32_t> clusters;
    for (size_t c = 1; c < firstApart; ++c)
      if (components_[c].noded) clusters.push_back(static_cast<int32_t>(c));
    std::vector<std::optional<FramedFaces>> framed(clusters.size());
    ParallelFor(clusters.size(), kLinesPerTask / 8, [&](size_t begin, size_t end) {
      GeosContext context;
      for (size_t i = begin; i < end; ++i) {
        const Component& c = components_[clusters[i]];
        framed[i] = Frame(context.get(), c.lines, NodedParts(context.get(), c, false).edges);
      }
    });
    for (size_t i = 0; i < clusters.size(); ++i) AddFramed(clusters[i], std::move(framed[i]));
  }

  // An island lies in the face of component 0, or of another island, that
  // holds it. The faces of a loop, which has no lines of its own, get their
  // bands from the lines of component 0.
  void NestIsland(Component& island) {
    if (island.faces.empty()) return;
    const XY p = InteriorPoint(h_, faces_[island.faces[0]].shell, faces_[island.faces[0]].holeRings);
    std::vector<int32_t> candidates;
    for (size_t c = 1; c < components_.size(); ++c)
      if (&components_[c] != &island && !components_[c].outline.empty())
        candidates.insert(candidates.end(), components_[c].faces.begin(), components_[c].faces.end());
    int32_t parent = FaceHolding(candidates, p);
    if (parent == kNone) parent = FaceHolding(components_[0].faces, p);
    if (parent == kNone) parent = components_[0].faces[0];
    island.parentFace = parent;
    faces_[parent].children.push_back(static_cast<int32_t>(&island - components_.data()));
    for (int32_t f : island.faces)
      faces_[f].band = island.lines.empty() ? BandFromCorner(f, cornerBand_)
                                            : BandAfterCrossings(faces_[parent].band, faces_[f].crossed, BandCount());
  }

  // Bands ----------------------------------------------------------------------

  void AssignRectangleBands() {
    std::vector<FaceBoundary> boundaries;
    for (const Piece& p : pieces_)
      if (p.left != kNone && p.right != kNone) boundaries.push_back({p.left, p.right, lines_[p.line].level});
    // Corner c is where side piece … starts: the sides begin at (x0, y0).
    std::vector<FaceSeed> seeds;
    const XY corners[4] = {{r_.x0, r_.y0}, {r_.x1, r_.y0}, {r_.x1, r_.y1}, {r_.x0, r_.y1}};
    for (int c = 0; c < 4 && source_.corners; ++c) {
      const float z = (*source_.corners)[c];
      const auto side = std::find_if(sides_.begin(), sides_.end(), [&](const auto& s) { return s[0] == corners[c]; });
      if (std::isfinite(z) && side != sides_.end()) seeds.push_back({sideFaces_[side - sides_.begin()], BandOf(z)});
    }
    if (seeds.empty()) {
      const FaceSeed guess = GuessSeed(boundaries);
      seeds.push_back(guess.face >= 0 ? guess : FaceSeed{sideFaces_[0], 0});
    }
    const int32_t count = static_cast<int32_t>(components_[0].faces.size());
    const std::vector<int32_t> bands = SpreadBands(count, boundaries, seeds, BandCount());
    cornerBand_ = sideFaces_[0] != kNone ? bands[sideFaces_[0]] : kUnknownBand;
    if (cornerBand_ == kUnknownBand) cornerBand_ = source_.corners ? BandOf((*source_.corners)[0]) : 0;
    for (int32_t f = 0; f < count; ++f)
      faces_[f].band = bands[f] != kUnknownBand ? bands[f] : BandFromCorner(f, cornerBand_);
  }

  // The band of a face of component 0 that no clean stretch leads to, from
  // the lines of component 0 that a path from (x0, y0) up the left side and
  // then right to a point inside the face crosses.
  int32_t BandFromCorner(int32_t f, int32_t cornerBand) const {
    const XY p = InteriorPoint(h_, faces_[f].shell, faces_[f].holeRings);
    std::vector<int32_t> crossed;
    index_->ForEachCrossingLeft(p, [&](SegmentRef s) {
      if (component_[s.line] == 0) crossed.push_back(lines_[s.line].level);
    });
    for (int32_t l : components_[0].lines)
      if (!lines_[l].closed)
        for (const XY& end : {lines_[l].points.front(), lines_[l].points.back()})
          if (end.x == r_.x0 && end.y > r_.y0 && end.y < p.y) crossed.push_back(lines_[l].level);
    return BandAfterCrossings(cornerBand, std::move(crossed), BandCount());
  }

  // Nesting --------------------------------------------------------------------

  // Where the ray from a component's leftmost point towards −x meets the
  // first line of another component.
  struct RayHit {
    bool found = false;
    SegmentRef segment{};
  };

  // Rays for the components nested by them: closed lines and clusters.
  std::vector<RayHit> CastRays(size_t firstApart) const {
    std::vector<RayHit> hits(firstApart);
    ParallelFor(firstApart, 1024, [&](size_t begin, size_t end) {
      for (size_t c = std::max<size_t>(begin, 1); c < end; ++c) {
        const Component& component = components_[c];
        if (component.lines.empty() || component_[component.lines[0]] == kNone) continue;
        auto other = [&](int32_t line) { return component_[line] != static_cast<int32_t>(c) && component_[line] != kNone; };
        double x;
        hits[c].found = index_->FirstCrossingLeft(component.anchor, other, &hits[c].segment, &x);
      }
    });
    return hits;
  }

  // Components in order of their leftmost points: what holds a component,
  // and what lies left of it, comes before it.
  void NestComponents(const std::vector<RayHit>& hits, size_t firstApart) {
    std::vector<int32_t> order(firstApart - 1);
    std::iota(order.begin(), order.end(), 1);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return components_[a].anchor.x < components_[b].anchor.x;
    });
    for (int32_t c : order) {
      Component& component = components_[c];
      if (component.lines.empty() || component_[component.lines[0]] == kNone) continue;  // vanished
      component.parentFace = FaceLeftOf(c, hits[c]);
      faces_[component.parentFace].children.push_back(c);
      const int32_t around = faces_[component.parentFace].band;
      if (component.noded) {
        for (int32_t f : component.faces) faces_[f].band = BandAfterCrossings(around, faces_[f].crossed, BandCount());
      } else {
        const int32_t l = component.lines[0];
        component.faces.push_back(static_cast<int32_t>(faces_.size()));
        component.outlineFaces = component.faces;
        Face& face = faces_.emplace_back();
        face.ringLine = l;
        face.area = 0.5 * std::abs(area2_[l]);
        face.band = BandAcross(around, lines_[l].level, BandCount());
      }
    }
  }

  // The face just left of the component's leftmost point.
  int32_t FaceLeftOf(int32_t c, RayHit ray) const {
    const XY q = components_[c].anchor;
    if (!ray.found) return FaceOnLeftSide(q.y);
    const SegmentRef hit = ray.segment;
    const std::vector<XY>& points = lines_[hit.line].points;
    const bool upward = points[hit.index + 1].y > points[hit.index].y;  // then q lies right of it
    const Component& next = components_[component_[hit.line]];
    if (component_[hit.line] == 0) {
      const auto [begin, end] = PiecesOf(hit.line);
      for (auto p = begin; p != end; ++p)
        if (RunHolds(p->run, hit.index) && (upward ? p->right : p->left) != kNone) return upward ? p->right : p->left;
    } else if (!next.noded) {
      const bool inside = (area2_[hit.line] > 0) != upward;
      return inside ? next.faces[0] : next.parentFace;
    }
    if (component_[hit.line] == 0)
      if (const int32_t f = FaceHolding(loopFaces_, q); f != kNone) return f;
    if (const int32_t f = FaceHolding(next.faces, q); f != kNone) return f;
    return next.parentFace != kNone ? next.parentFace : components_[0].faces[0];
  }

  int32_t FaceOnLeftSide(double y) const {
    int32_t best = sideFaces_[0];
    for (size_t s = 0; s < sides_.size(); ++s) {
      const XY a = sides_[s][0], b = sides_[s][1];
      if (a.x == r_.x0 && b.x == r_.x0 && y <= a.y && y >= b.y) best = sideFaces_[s];
    }
    return best;
  }

  int32_t FaceHolding(const std::vector<int32_t>& faces, XY p) const {
    for (int32_t f : faces) {
      const Face& face = faces_[f];
      if (!Box(face.shell).Holds(p) || !RingContains(face.shell, p)) continue;
      if (std::none_of(face.holeRings.begin(), face.holeRings.end(), [&](const Ring& hole) { return RingContains(hole, p); }))
        return f;
    }
    return kNone;
  }

  // Output -------------------------------------------------------------------

  std::pair<float, float> BandValues(int32_t band) const {
    const int32_t n = static_cast<int32_t>(levels_.size());
    float gap = 1;
    if (n > 1) {
      gap = INFINITY;
      for (int32_t i = 1; i < n; ++i) gap = std::min(gap, levels_[i] - levels_[i - 1]);
    }
    band = std::clamp(band, 0, n);
    if (band == 0) return {levels_[0] - gap, levels_[0]};
    if (band == n) return {levels_[n - 1], levels_[n - 1] + gap};
    return {levels_[band - 1], levels_[band]};
  }

  std::vector<ContourPolygon> Output() {
    // The faces of component 0, then the faces of every component after
    // the face that holds it.
    std::vector<int32_t> order = components_[0].faces;
    for (size_t i = 0; i < order.size(); ++i)
      for (int32_t c : faces_[order[i]].children)
        order.insert(order.end(), components_[c].faces.begin(), components_[c].faces.end());
    std::vector<int32_t> position(faces_.size(), kNone);
    for (size_t i = 0; i < order.size(); ++i) position[order[i]] = static_cast<int32_t>(i);

    // A closed line that is a face hands its points over, clockwise.
    ParallelFor(faces_.size(), kLinesPerTask, [&](size_t begin, size_t end) {
      for (size_t f = begin; f < end; ++f)
        if (const int32_t l = faces_[f].ringLine; l != kNone) {
          faces_[f].shell = std::move(lines_[l].points);
          if (area2_[l] > 0) std::reverse(faces_[f].shell.begin(), faces_[f].shell.end());
        }
    });
    std::vector<ContourPolygon> polygons(order.size());
    ParallelFor(order.size(), kLinesPerTask, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) FillPolygon(faces_[order[i]], position, polygons[i]);
    });
    return polygons;
  }

  void FillPolygon(Face& face, const std::vector<int32_t>& position, ContourPolygon& polygon) const {
    polygon.outer = std::move(face.shell);
    polygon.area = face.area;
    polygon.netArea = face.area;
    polygon.holeRings = std::move(face.holeRings);
    for (const Ring& ring : polygon.holeRings) polygon.netArea -= RingArea(ring);
    for (int32_t hole : face.holes) polygon.holes.push_back(position[hole]);
    for (int32_t c : face.children) {
      const Component& child = components_[c];
      if (child.noded) {
        polygon.holeRings.insert(polygon.holeRings.end(), child.outline.begin(), child.outline.end());
        for (const Ring& ring : child.outline) polygon.netArea -= RingArea(ring);
      } else {
        polygon.holeShells.push_back(position[child.faces[0]]);
        polygon.netArea -= faces_[child.faces[0]].area;
      }
      for (int32_t inside : child.outlineFaces) polygon.holes.push_back(position[inside]);
    }
    std::tie(polygon.minValue, polygon.maxValue) = BandValues(face.band);
  }

  GEOSContextHandle_t h_;
  const PolygonSource& source_;
  std::vector<float> levels_;
  GridRectangle r_;
  double merge_, grid_, near_;
  std::vector<PreparedLine> lines_;
  std::optional<SegmentIndex> index_;
  std::vector<std::vector<int32_t>> crowded_;  // per line, its segments that need noding
  std::vector<int32_t> component_;             // per line
  std::vector<double> area2_;                  // per closed line, twice its signed area
  std::vector<Component> components_;
  std::vector<Piece> pieces_;                  // of component 0
  std::vector<std::vector<XY>> sides_;         // the rectangle's sides, cut
  std::vector<int32_t> sideFaces_;             // the face inside each
  int32_t cornerBand_ = 0;                     // the band at (x0, y0)
  std::vector<int32_t> loopFaces_;             // of the loops that hang from lines of component 0
  std::vector<Face> faces_;
};

}  // namespace

std::vector<ContourPolygon> BuildContourPolygons(GEOSContextHandle_t h, const PolygonSource& source) {
  std::vector<float> levels = BandLevels(source);
  const std::optional<GridRectangle> rectangle = RectangleOf(source);
  if (levels.empty() || !rectangle) return {};
  return Builder(h, source, std::move(levels), *rectangle).Run();
}

}  // namespace display
