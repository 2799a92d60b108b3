#include "components/display/rectangle_faces.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "components/display/cluster_faces.h"
#include "components/display/disjoint_sets.h"
#include "components/display/face_tracing.h"
#include "components/display/parallel_for.h"

namespace display {

namespace {

// The edges of component 0, and the islands and loops built apart.
struct RectangleParts {
  NodedParts parts;
  std::vector<std::span<const XY>> edges;
  std::vector<std::pair<int32_t, std::vector<std::span<const XY>>>> apart;  // component, edges
};

class RectangleSplitter {
 public:
  RectangleSplitter(GEOSContextHandle_t h, const PolygonScale& scale, const std::vector<PreparedLine>& lines,
                    PolygonFaces& faces)
      : h_(h), scale_(scale), r_(scale.r), lines_(lines), faces_(faces), found_(faces.found) {}

  RectangleParts Split() {
    RectangleParts result{NodeComponent(h_, scale_, lines_, found_, found_.components[0], true), {}, {}};
    NodedParts& parts = result.parts;
    faces_.pieces = std::move(parts.pieces);
    std::vector<XY> stops;
    for (std::span<const XY> e : parts.edges)
      for (XY end : {e.front(), e.back()})
        if (scale_.OnSides(end)) stops.push_back(end);
    faces_.sides = SidePieces(std::move(stops));
    const size_t firstSide = parts.edges.size();
    for (const std::vector<XY>& side : faces_.sides) parts.edges.push_back(side);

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
        result.apart.emplace_back(static_cast<int32_t>(found_.components.size()), std::move(edges));
        found_.components.emplace_back();
        found = true;
      }
    }
    const std::vector<bool> dangles = Dangles(parts.edges, apart);
    for (size_t e = 0; e < parts.edges.size(); ++e)
      if (!apart[e] && !dangles[e]) result.edges.push_back(parts.edges[e]);
    return result;
  }

  // The faces on the two sides of every piece and side piece, found where
  // their first segment runs along a face's rings. A face lies right of
  // its rings (shells clockwise, holes counter-clockwise). Pieces start on
  // the sides or at anchors, so only segments from such points are looked up.
  // Where the faces were traced, the rings are the traced edges' points run
  // both ways, so each edge is read once for both faces beside it.
  void FindSides(std::vector<XY> anchors, const std::vector<TracedEdge>* traced) {
    std::vector<Piece>& pieces = faces_.pieces;
    const std::vector<std::vector<XY>>& sides = faces_.sides;
    std::sort(anchors.begin(), anchors.end(), Before);
    // Few points are anchors: a bit per hash of the anchors' x sends on to
    // the search only the points that may be one.
    constexpr int kXBits = 12;
    std::vector<uint64_t> anchorX(size_t{1} << (kXBits - 6), 0);
    auto xHash = [](double x) {
      uint64_t bits;
      x += 0.0;  // −0 as +0, which the search takes as equal
      std::memcpy(&bits, &x, sizeof bits);
      return (bits * 0x9E3779B97F4A7C15ull) >> (64 - kXBits);
    };
    for (XY a : anchors) anchorX[xHash(a.x) >> 6] |= uint64_t{1} << (xHash(a.x) & 63);
    auto mayBeAnchor = [&](XY p) {
      const uint64_t h = xHash(p.x);
      return std::isnan(p.x) || (anchorX[h >> 6] >> (h & 63) & 1) != 0;
    };
    auto starts = [&](XY p) {
      return scale_.OnSides(p) ||
             (mayBeAnchor(p) && std::binary_search(anchors.begin(), anchors.end(), p, Before));
    };
    std::unordered_map<SegmentKey, int32_t, SegmentKeyHash> firsts;  // pieces from 0, sides from −2 down
    for (int32_t p = 0; p < static_cast<int32_t>(pieces.size()); ++p) {
      const std::span<const FloatXY> points = lines_[pieces[p].line].points;
      firsts.emplace(SegmentKey{points[pieces[p].run.first], points[pieces[p].run.first + 1]}, p);
    }
    for (int32_t s = 0; s < static_cast<int32_t>(sides.size()); ++s)
      firsts.emplace(SegmentKey{sides[s][0], sides[s][1]}, -2 - s);
    faces_.sideFaces.assign(sides.size(), kNone);
    if (traced && FindSidesAlongEdges(*traced, starts, firsts)) return;
    // The rings are looked up by stretches on several threads and their
    // findings set in the order of the faces and their rings, so a later
    // face wins as it would alone.
    struct Finding {
      int32_t face, first;
      bool forward;
    };
    struct Stretch {
      int32_t face;
      const PolygonRing* ring;
      size_t begin, end;  // segments ending at points begin … end − 1
    };
    constexpr size_t kSegmentsPerStretch = 4096;
    std::vector<Stretch> stretches;
    for (const int32_t f : found_.components[0].faces) {
      auto cut = [&](const PolygonRing& ring) {
        for (size_t k = 1; k < ring.size(); k += kSegmentsPerStretch)
          stretches.push_back({f, &ring, k, std::min(ring.size(), k + kSegmentsPerStretch)});
      };
      cut(faces_.faces[f].shell);
      for (const PolygonRing& hole : faces_.faces[f].holeRings) cut(hole);
    }
    std::vector<std::vector<Finding>> findings(stretches.size());
    ParallelFor(stretches.size(), 4, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        const Stretch& stretch = stretches[i];
        // Each point is read and tested once, as the end of one segment
        // and the start of the next.
        auto find = [&](XY a, XY b, bool forward) {
          if (auto it = firsts.find({a, b}); it != firsts.end())
            findings[i].push_back({stretch.face, it->second, forward});
        };
        XY before = (*stretch.ring)[stretch.begin - 1];
        bool beforeStarts = starts(before);
        for (size_t k = stretch.begin; k < stretch.end; ++k) {
          const XY at = (*stretch.ring)[k];
          const bool atStarts = starts(at);
          if (beforeStarts) find(before, at, true);
          if (atStarts) find(at, before, false);
          before = at, beforeStarts = atStarts;
        }
      }
    });
    for (const std::vector<Finding>& found : findings)
      for (const Finding& hit : found) {
        if (hit.first >= 0)
          (hit.forward ? pieces[hit.first].right : pieces[hit.first].left) = hit.face;
        else if (!hit.forward)
          faces_.sideFaces[-2 - hit.first] = hit.face;
      }
  }

 private:
  // FindSides over the traced edges, whose faces are those of component 0.
  // A ring drops a point equal to the one before it and keeps the first;
  // run backwards it keeps the last, which has the same bits unless a
  // coordinate is −0. Gives up, and the rings are read, where one is, or
  // where a piece or side piece runs along the rings of two faces (the one
  // read last would win).
  template <class Starts, class Firsts>
  bool FindSidesAlongEdges(const std::vector<TracedEdge>& traced, const Starts& starts,
                           const Firsts& firsts) {
    std::vector<Piece>& pieces = faces_.pieces;
    // Per piece its right (2p) and left (2p + 1) face, then per side piece its face.
    struct Finding {
      size_t slot;
      int32_t face;
    };
    auto negativeZero = [](XY p) {
      return (p.x == 0 && std::signbit(p.x)) || (p.y == 0 && std::signbit(p.y));
    };
    // Long edges are cut into stretches, each read on from the point before it.
    struct Stretch {
      const TracedEdge* edge;
      size_t begin, end;  // segments ending at points begin … end − 1
    };
    constexpr size_t kSegmentsPerStretch = 4096;
    std::vector<Stretch> stretches;
    for (const TracedEdge& edge : traced)
      for (size_t k = 1; k < edge.points.size(); k += kSegmentsPerStretch)
        stretches.push_back({&edge, k, std::min(edge.points.size(), k + kSegmentsPerStretch)});
    std::vector<std::vector<Finding>> findings(stretches.size());
    std::atomic<bool> signedZero{false};
    ParallelFor(stretches.size(), 4, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        const TracedEdge& edge = *stretches[i].edge;
        // A segment (a, b) from a start: the forward ring runs it as
        // (a, b), the backward one as (b, a).
        auto find = [&](XY a, XY b, int32_t alongFace, int32_t againstFace) {
          const auto it = firsts.find({a, b});
          if (it == firsts.end()) return;
          const int32_t first = it->second;
          if (first >= 0) {
            if (alongFace != kNone) findings[i].push_back({2 * size_t(first), alongFace});
            if (againstFace != kNone) findings[i].push_back({2 * size_t(first) + 1, againstFace});
          } else if (againstFace != kNone) {
            findings[i].push_back({2 * pieces.size() + size_t(-2 - first), againstFace});
          }
        };
        // The point before the stretch has the bits of the last one kept
        // before it: points dropped equal it, and none is −0.
        const std::span<const XY> p = edge.points;
        XY before = p[stretches[i].begin - 1];
        bool beforeStarts = starts(before), zero = negativeZero(before);
        for (size_t k = stretches[i].begin; k < stretches[i].end; ++k) {
          const XY at = p[k];
          zero |= negativeZero(at);
          if (at == before) continue;
          const bool atStarts = starts(at);
          if (beforeStarts) find(before, at, edge.forward, edge.backward);
          if (atStarts) find(at, before, edge.backward, edge.forward);
          before = at, beforeStarts = atStarts;
        }
        if (zero) signedZero = true;
      }
    });
    if (signedZero) return false;
    std::vector<Finding> all;
    for (const std::vector<Finding>& found : findings) all.insert(all.end(), found.begin(), found.end());
    std::sort(all.begin(), all.end(), [](const Finding& a, const Finding& b) {
      return a.slot < b.slot || (a.slot == b.slot && a.face < b.face);
    });
    for (size_t i = 1; i < all.size(); ++i)
      if (all[i].slot == all[i - 1].slot && all[i].face != all[i - 1].face) return false;
    for (const Finding& hit : all) {
      if (hit.slot < 2 * pieces.size())
        (hit.slot % 2 == 0 ? pieces[hit.slot / 2].right : pieces[hit.slot / 2].left) = hit.face;
      else
        faces_.sideFaces[hit.slot - 2 * pieces.size()] = hit.face;
    }
    return true;
  }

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

  // The regions of faces that the noded edges enclose by themselves and
  // that meet the rest of component 0 at one point at most: the edges of
  // each. Edges marked apart are left out.
  std::vector<std::vector<size_t>> PendantRegions(const NodedParts& parts, size_t firstSide,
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
  static std::vector<bool> Dangles(const std::vector<std::span<const XY>>& edges,
                                   const std::vector<bool>& apart) {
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
  std::vector<int32_t> SplitOffIslands(
      const NodedParts& parts, const std::vector<int32_t>& group,
      const std::unordered_map<int32_t, std::vector<std::span<const XY>>>& islands) {
    std::vector<int32_t> made;
    if (islands.empty()) return made;
    std::vector<Component>& components = found_.components;
    std::vector<Piece>& pieces = faces_.pieces;
    std::unordered_map<XY, int32_t, PointHash> nodedPoints;
    for (size_t e = parts.firstNoded; e < group.size() && e < parts.edges.size(); ++e)
      for (const XY& p : parts.edges[e]) nodedPoints.emplace(p, group[e]);
    std::unordered_map<int32_t, int32_t> islandOf;  // group, component
    for (const auto& [g, edges] : islands) {
      islandOf[g] = static_cast<int32_t>(components.size());
      made.push_back(islandOf[g]);
      components.emplace_back().noded = true;
    }
    const double grid = scale_.grid;
    auto snapped = [&](XY p) { return XY{std::round(p.x / grid) * grid, std::round(p.y / grid) * grid}; };
    std::vector<int32_t> stay;
    for (int32_t l : components[0].lines) {
      int32_t g = kNone;
      if (lines_[l].closed) {
        // Piece i is edge i.
        if (const auto [begin, end] = PiecesOf(pieces, l); begin != end) g = group[begin - pieces.begin()];
        for (size_t k = 0; g == kNone && k < lines_[l].points.size(); ++k)
          if (auto it = nodedPoints.find(snapped(lines_[l].points[k])); it != nodedPoints.end())
            g = it->second;
      }
      auto island = islandOf.find(g);
      if (island == islandOf.end()) {
        stay.push_back(l);
        continue;
      }
      found_.componentOf[l] = island->second;
      Component& c = components[island->second];
      c.lines.push_back(l);
      for (const XY p : lines_[l].points)
        if (p.x < c.anchor.x) c.anchor = p;
    }
    components[0].lines = std::move(stay);
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [&](const Piece& p) { return found_.componentOf[p.line] != 0; }),
                 pieces.end());
    return made;
  }

  GEOSContextHandle_t h_;
  const PolygonScale& scale_;
  const GridRectangle& r_;
  const std::vector<PreparedLine>& lines_;
  PolygonFaces& faces_;
  LineComponents& found_;
};

// Puts items[order[k]] at k, following each cycle of the order.
template <class T>
void PermuteInPlace(std::vector<T>& items, const std::vector<int32_t>& order) {
  std::vector<bool> placed(items.size(), false);
  for (size_t start = 0; start < items.size(); ++start) {
    if (placed[start]) continue;
    T held = std::move(items[start]);
    size_t at = start;
    for (size_t from = order[at]; from != start; at = from, from = order[at]) {
      items[at] = std::move(items[from]);
      placed[at] = true;
    }
    items[at] = std::move(held);
    placed[at] = true;
  }
}

}  // namespace

PolygonFaces FaceRectangle(GEOSContextHandle_t h, const PolygonScale& scale,
                           const std::vector<PreparedLine>& lines, LineComponents found) {
  PolygonFaces faces;
  faces.found = std::move(found);
  faces.firstApart = faces.found.components.size();
  RectangleSplitter splitter(h, scale, lines, faces);
  RectangleParts rectangle = splitter.Split();
  std::vector<TracedEdge> tracedEdges;
  std::optional<std::vector<TracedFace>> traced = TraceFaces(rectangle.edges, &tracedEdges);
  const bool wasTraced = traced.has_value();
  if (!traced) traced = Narrowed(Polygonize(h, rectangle.edges));
  // Largest first; the traced edges follow their faces to their places.
  std::vector<int32_t> order(traced->size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int32_t a, int32_t b) { return (*traced)[a].area > (*traced)[b].area; });
  std::vector<int32_t> placeOf(order.size());
  for (size_t k = 0; k < order.size(); ++k) placeOf[order[k]] = static_cast<int32_t>(k);
  PermuteInPlace(*traced, order);
  AddFaces(*traced, faces.found.components[0], faces.faces);
  const IndexList& rectangleFaces = faces.found.components[0].faces;
  for (TracedEdge& edge : tracedEdges)
    for (int32_t* face : {&edge.forward, &edge.backward})
      if (*face != kNone) *face = rectangleFaces[placeOf[*face]];
  splitter.FindSides(rectangle.parts.anchors, wasTraced ? &tracedEdges : nullptr);

  for (auto& [c, edges] : rectangle.apart)
    AddFramed(faces, c, FrameFaces(h, scale, lines, faces.found.components[c].lines, std::move(edges)));
  // The pendant regions, loops with no lines of their own.
  for (size_t c = faces.firstApart; c < faces.found.components.size(); ++c) {
    const Component& component = faces.found.components[c];
    if (component.lines.empty())
      faces.loopFaces.insert(faces.loopFaces.end(), component.faces.begin(), component.faces.end());
  }
  return faces;
}

}  // namespace display
