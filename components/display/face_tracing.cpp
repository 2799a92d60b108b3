#include "components/display/face_tracing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "components/display/parallel_for.h"

namespace display {

namespace {

// Directions compared by the angle from +x, counter-clockwise.
int HalfPlane(XY d) { return (d.y < 0 || (d.y == 0 && d.x < 0)) ? 1 : 0; }
bool TurnsBefore(XY a, XY b) {
  const int ha = HalfPlane(a), hb = HalfPlane(b);
  if (ha != hb) return ha < hb;
  return a.x * b.y - a.y * b.x > 0;
}

constexpr uint32_t kNoEdge = UINT32_MAX;
constexpr size_t kEdgesPerTask = 4096;

// Half-edge 2e runs edge e forwards, 2e + 1 backwards; h ^ 1 is h's twin.
// Around each point the half-edges leaving it are kept counter-clockwise.
class HalfEdges {
 public:
  explicit HalfEdges(const std::vector<std::span<const XY>>& edges) : edges_(edges) {}

  // False where an edge has no length or a point has a loose end.
  bool Build() {
    const size_t halves = 2 * edges_.size();
    origin_.resize(halves);
    std::vector<XY> direction(halves);
    std::unordered_map<XY, uint32_t, PointHash> nodes;
    nodes.reserve(halves);
    for (size_t e = 0; e < edges_.size(); ++e) {
      const std::span<const XY> p = edges_[e];
      // The first point apart from each end gives the direction there.
      size_t second = 1, secondLast = p.size() >= 2 ? p.size() - 2 : 0;
      while (second < p.size() && p[second] == p.front()) ++second;
      while (secondLast > 0 && p[secondLast] == p.back()) --secondLast;
      if (second >= p.size() || p[secondLast] == p.back()) return false;
      for (int side = 0; side < 2; ++side) {
        const XY from = side == 0 ? p.front() : p.back();
        const XY towards = side == 0 ? p[second] : p[secondLast];
        origin_[2 * e + side] = nodes.try_emplace(from, static_cast<uint32_t>(nodes.size())).first->second;
        direction[2 * e + side] = {towards.x - from.x, towards.y - from.y};
      }
    }
    start_.assign(nodes.size() + 1, 0);
    for (uint32_t o : origin_) ++start_[o + 1];
    for (size_t n = 1; n < start_.size(); ++n) start_[n] += start_[n - 1];
    around_.resize(halves);
    std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
    for (uint32_t h = 0; h < halves; ++h) around_[fill[origin_[h]]++] = h;
    for (size_t n = 0; n < nodes.size(); ++n) {
      if (start_[n + 1] - start_[n] < 2) return loose_ = true, false;
      std::sort(around_.begin() + start_[n], around_.begin() + start_[n + 1],
                [&](uint32_t a, uint32_t b) { return TurnsBefore(direction[a], direction[b]); });
    }
    next_.assign(halves, kNoEdge);
    return true;
  }

  // Whether Build failed at a point with a loose end.
  bool Loose() const { return loose_; }

  // After Build failed at a loose end: the edges left, in their order, when
  // every edge with a loose end is taken away, and then those that this
  // left loose, as GEOS takes dangles away before it follows the rings.
  std::vector<std::span<const XY>> Tied() const {
    std::vector<uint32_t> degree(Nodes()), loose;
    for (size_t n = 0; n < Nodes(); ++n)
      if ((degree[n] = start_[n + 1] - start_[n]) == 1) loose.push_back(static_cast<uint32_t>(n));
    std::vector<bool> gone(edges_.size(), false);
    while (!loose.empty()) {
      const uint32_t n = loose.back();
      loose.pop_back();
      if (degree[n] != 1) continue;
      const uint32_t* out = &around_[start_[n]];
      while (gone[*out / 2]) ++out;
      gone[*out / 2] = true;
      --degree[n];
      const uint32_t other = origin_[*out ^ 1u];
      if (--degree[other] == 1) loose.push_back(other);
    }
    std::vector<std::span<const XY>> tied;
    for (size_t e = 0; e < edges_.size(); ++e)
      if (!gone[e]) tied.push_back(edges_[e]);
    return tied;
  }

  size_t Halves() const { return origin_.size(); }
  size_t Nodes() const { return start_.size() - 1; }
  uint32_t Origin(uint32_t h) const { return origin_[h]; }
  uint32_t Next(uint32_t h) const { return next_[h]; }

  // Arriving over a half-edge, the face on its right goes on with the
  // half-edge leaving after the twin's, counter-clockwise.
  void LinkAround() {
    for (size_t n = 0; n < Nodes(); ++n) {
      uint32_t first = kNoEdge, previous = kNoEdge;
      for (uint32_t k = start_[n]; k < start_[n + 1]; ++k) {
        const uint32_t out = around_[k];
        if (first == kNoEdge) first = out;
        if (previous != kNoEdge) next_[previous ^ 1u] = out;
        previous = out;
      }
      if (previous != kNoEdge) next_[previous ^ 1u] = first;
    }
  }

  // Where a ring of `label` passes a point more than once, each half-edge of
  // the ring arriving there goes on with the ring's first half-edge leaving
  // clockwise from it, which splits the ring into rings that pass once.
  void SplitAt(uint32_t node, const std::vector<int32_t>& label, int32_t ring) {
    uint32_t firstOut = kNoEdge, arriving = kNoEdge;
    for (uint32_t k = start_[node + 1]; k-- > start_[node];) {
      const uint32_t out = around_[k], in = out ^ 1u;
      if (label[in] == ring) arriving = in;
      if (label[out] == ring) {
        if (arriving != kNoEdge) next_[arriving] = out, arriving = kNoEdge;
        if (firstOut == kNoEdge) firstOut = out;
      }
    }
    if (arriving != kNoEdge) next_[arriving] = firstOut;
  }

  // The points of a half-edge's edge in its direction.
  std::span<const XY> Points(uint32_t h) const { return edges_[h / 2]; }

 private:
  const std::vector<std::span<const XY>>& edges_;
  std::vector<uint32_t> origin_;
  std::vector<uint32_t> start_, around_;  // per point, the half-edges leaving it
  std::vector<uint32_t> next_;
  bool loose_ = false;
};

// Labels the rings that the next links make, in the order of their first
// half-edges; the count of rings.
int32_t LabelRings(const HalfEdges& graph, std::vector<int32_t>& label) {
  label.assign(graph.Halves(), -1);
  int32_t rings = 0;
  for (uint32_t first = 0; first < graph.Halves(); ++first) {
    if (label[first] >= 0) continue;
    for (uint32_t h = first; label[h] < 0; h = graph.Next(h)) label[h] = rings;
    ++rings;
  }
  return rings;
}

// Points: Ring, or 4-byte pairs when every point of the edge is one.
template <class Points>
void AppendPoints(const HalfEdges& graph, uint32_t h, Points& ring) {
  const std::span<const XY> p = graph.Points(h);
  auto add = [&](XY q) {
    if (!ring.empty() && XY(ring.back()) == q) return;
    if constexpr (std::is_same_v<typename Points::value_type, XY>)
      ring.push_back(q);
    else
      ring.push_back(FloatXY::Nearest(q));
  };
  if (h % 2 == 0)
    for (const XY& q : p) add(q);
  else
    for (auto q = p.rbegin(); q != p.rend(); ++q) add(*q);
}

struct TracedRing {
  PolygonRing points;
  Box box;
  int32_t face = -1;  // the maximal ring it was split from
  double area2 = 0;
};

// The smallest rings in the order of their first half-edges; none where
// one passes a point twice, runs into another or has too few points to
// enclose an area. The rings are followed in turn, and their points
// gathered on several threads.
std::optional<std::vector<TracedRing>> SmallestRings(const HalfEdges& graph,
                                                     const std::vector<int32_t>& label,
                                                     const std::vector<uint8_t>& narrowEdge,
                                                     std::vector<uint32_t>& ringOf) {
  std::vector<uint32_t> halves;  // ring after ring
  halves.reserve(graph.Halves());
  std::vector<size_t> ringStart{0};
  std::vector<bool> used(graph.Halves(), false);
  std::vector<uint32_t> seenAt(graph.Nodes(), kNoEdge);
  for (uint32_t first = 0; first < graph.Halves(); ++first) {
    if (used[first]) continue;
    uint32_t h = first;
    do {
      // A ring that runs into another, or passes a point twice.
      if (used[h] || seenAt[graph.Origin(h)] == first) return std::nullopt;
      used[h] = true;
      seenAt[graph.Origin(h)] = first;
      halves.push_back(h);
      h = graph.Next(h);
    } while (h != first);
    ringStart.push_back(halves.size());
  }
  std::vector<TracedRing> rings(ringStart.size() - 1);
  ringOf.resize(graph.Halves());
  for (uint32_t r = 0; r < rings.size(); ++r)
    for (size_t k = ringStart[r]; k < ringStart[r + 1]; ++k) ringOf[halves[k]] = r;
  std::atomic<bool> degenerate{false};
  ParallelFor(rings.size(), 8, [&](size_t begin, size_t end) {
    for (size_t r = begin; r < end; ++r) {
      TracedRing& ring = rings[r];
      ring.face = label[halves[ringStart[r]]];
      // Each half-edge after the first starts where the one before ended,
      // so this is the ring's size unless an edge repeats a point in turn.
      size_t points = 1;
      for (size_t k = ringStart[r]; k < ringStart[r + 1]; ++k) points += graph.Points(halves[k]).size() - 1;
      auto gather = [&](auto kept) {
        kept.reserve(points);
        for (size_t k = ringStart[r]; k < ringStart[r + 1]; ++k) AppendPoints(graph, halves[k], kept);
        ring.area2 = SignedArea2(kept);
        for (const auto& q : kept) ring.box.Add(XY(q));
        if (kept.size() <= 3 || ring.area2 == 0) degenerate = true;
        ring.points = PolygonRing(std::move(kept));
      };
      // In 4-byte pairs when every edge of the ring is in them.
      bool narrow = true;
      for (size_t k = ringStart[r]; k < ringStart[r + 1] && narrow; ++k) narrow = narrowEdge[halves[k] / 2];
      if (narrow)
        gather(std::vector<FloatXY>());
      else
        gather(Ring());
    }
  });
  if (degenerate) return std::nullopt;
  return rings;
}

// The faces of edges that hang together, or whose parts hung from each
// other by edges left out, and the rings around the parts.
struct TracedEdges {
  std::vector<TracedFace> faces;
  std::vector<PolygonRing> outlines;  // counter-clockwise, in ring order
  std::vector<bool> alongOutline;     // per face: whether an edge of its shell is one of the outlines'
  std::vector<TracedEdge> edges;      // when asked for
};

std::optional<TracedEdges> TraceFacesAndOutlines(const std::vector<std::span<const XY>>& edges,
                                                 bool withEdges = false) {
  std::optional<HalfEdges> graph(std::in_place, edges);
  std::vector<std::span<const XY>> tied;
  if (!graph->Build()) {
    if (!graph->Loose()) return std::nullopt;
    tied = graph->Tied();
    if (tied.empty()) return std::nullopt;
    graph.emplace(tied);
    if (!graph->Build()) return std::nullopt;
  }
  const std::vector<std::span<const XY>>& input = tied.empty() ? edges : tied;
  graph->LinkAround();
  std::vector<int32_t> label;
  int32_t maximal = LabelRings(*graph, label);
  // An edge with one face on both sides joins parts that hang together by
  // it alone. GEOS leaves such edges out before it follows the rings, and a
  // part that hung by one becomes a hole of the face around it: the rings
  // of the edges left are traced, each knowing the ring of all the edges
  // that it was part of (whole).
  std::vector<std::span<const XY>> kept;
  std::vector<int32_t> keptLabel;  // per half-edge of the edges kept
  for (uint32_t h = 0; h < graph->Halves(); h += 2)
    if (label[h] != label[h + 1]) keptLabel.push_back(label[h]), keptLabel.push_back(label[h + 1]);
  const bool bridged = keptLabel.size() < graph->Halves();
  const int32_t wholeRings = maximal;
  std::vector<int32_t> whole(maximal);
  std::iota(whole.begin(), whole.end(), 0);
  if (bridged) {
    for (uint32_t h = 0; h < graph->Halves(); h += 2)
      if (label[h] != label[h + 1]) kept.push_back(input[h / 2]);
    graph.emplace(kept);
    if (!graph->Build()) return std::nullopt;
    graph->LinkAround();
    maximal = LabelRings(*graph, label);
    whole.assign(maximal, -1);
    for (uint32_t h = 0; h < graph->Halves(); ++h) whole[label[h]] = keptLabel[h];
    for (uint32_t h = 0; h < graph->Halves(); h += 2)
      if (label[h] == label[h + 1]) return std::nullopt;  // one left out made another
  }
  const std::vector<std::span<const XY>>& traced = bridged ? kept : input;

  // The points that a ring passes more than once, ring by ring.
  std::vector<std::vector<uint32_t>> touching(maximal);
  {
    std::vector<int32_t> seenBy(graph->Nodes(), -1), listedBy(graph->Nodes(), -1);
    std::vector<bool> walked(graph->Halves(), false);
    for (uint32_t first = 0; first < graph->Halves(); ++first) {
      if (walked[first]) continue;
      const int32_t ring = label[first];
      for (uint32_t h = first; !walked[h]; h = graph->Next(h)) {
        walked[h] = true;
        const uint32_t node = graph->Origin(h);
        if (seenBy[node] != ring)
          seenBy[node] = ring;
        else if (listedBy[node] != ring)
          listedBy[node] = ring, touching[ring].push_back(node);
      }
    }
  }
  for (int32_t ring = 0; ring < maximal; ++ring)
    for (uint32_t node : touching[ring]) graph->SplitAt(node, label, ring);

  std::vector<uint8_t> narrowEdge(traced.size());
  ParallelFor(traced.size(), kEdgesPerTask, [&](size_t begin, size_t end) {
    for (size_t e = begin; e < end; ++e)
      narrowEdge[e] = std::all_of(traced[e].begin(), traced[e].end(), [](XY p) { return FloatXY::Holds(p); });
  });
  std::vector<uint32_t> ringOf;  // per half-edge
  std::optional<std::vector<TracedRing>> rings = SmallestRings(*graph, label, narrowEdge, ringOf);
  if (!rings) return std::nullopt;
  // Each clockwise ring is a face; the counter-clockwise rings split from
  // its ring are its holes, and so are those of a part that hung from it.
  // The one counter-clockwise ring left without a shell is the outer
  // boundary.
  std::vector<int32_t> shellCount(maximal, 0), faceOf(maximal, -1);
  std::vector<bool> hasHoles(maximal, false);
  for (const TracedRing& ring : *rings) {
    if (ring.area2 < 0)
      ++shellCount[ring.face];
    else
      hasHoles[ring.face] = true;
  }
  TracedEdges result;
  std::vector<TracedFace>& faces = result.faces;
  double outside = 0, inside = 0;
  constexpr int32_t kNoRing = -1;
  int32_t outerWhole = kNoRing;  // the ring of all the edges around the rest
  std::vector<int32_t> faceOfShell(rings->size(), -1);
  std::vector<int32_t> faceOfRing(rings->size(), -1);  // -1: the outer boundary
  for (size_t r = 0; r < rings->size(); ++r) {
    TracedRing& ring = (*rings)[r];
    if (ring.area2 >= 0) continue;
    if (shellCount[ring.face] > 1 && hasHoles[ring.face]) return std::nullopt;
    faceOf[ring.face] = faceOfShell[r] = faceOfRing[r] = static_cast<int32_t>(faces.size());
    inside -= ring.area2 / 2;
    faces.push_back({ring.box, std::move(ring.points), {}, -ring.area2 / 2});
  }
  // The face made from each ring of all the edges; none where several are.
  constexpr int32_t kSeveral = -2;
  std::vector<int32_t> faceOfWhole(wholeRings, -1);
  for (int32_t m = 0; m < maximal; ++m)
    if (faceOf[m] >= 0) {
      int32_t& face = faceOfWhole[whole[m]];
      face = face == -1 && shellCount[m] == 1 ? faceOf[m] : kSeveral;
    }
  std::vector<bool> outlineRing(rings->size(), false);
  for (size_t r = 0; r < rings->size(); ++r) {
    TracedRing& ring = (*rings)[r];
    if (ring.area2 < 0) continue;
    if (faceOf[ring.face] < 0) {
      const int32_t around = faceOfWhole[whole[ring.face]];
      if (around == kSeveral) return std::nullopt;
      if (around >= 0) {
        inside -= ring.area2 / 2;
        faceOfRing[r] = around;
        faces[around].holes.push_back(std::move(ring.points));
        continue;
      }
      // The rings around parts that touch at a point, or hung from each
      // other by edges left out, lie side by side; parts that do not hang
      // together at all may nest.
      if (outerWhole != kNoRing && whole[ring.face] != outerWhole) return std::nullopt;
      outerWhole = whole[ring.face];
      outside += ring.area2 / 2;
      outlineRing[r] = true;
      result.outlines.push_back(std::move(ring.points));
      continue;
    }
    inside -= ring.area2 / 2;
    faceOfRing[r] = faceOf[ring.face];
    faces[faceOf[ring.face]].holes.push_back(std::move(ring.points));
  }
  if (outerWhole == kNoRing || !(std::abs(inside - outside) <= 1e-9 * outside)) return std::nullopt;
  result.alongOutline.assign(faces.size(), false);
  for (uint32_t h = 0; h < graph->Halves(); ++h)
    if (outlineRing[ringOf[h]])
      if (const int32_t face = faceOfShell[ringOf[h ^ 1u]]; face >= 0) result.alongOutline[face] = true;
  if (withEdges) {
    result.edges.reserve(traced.size());
    for (uint32_t e = 0; e < traced.size(); ++e)
      result.edges.push_back({traced[e], faceOfRing[ringOf[2 * e]], faceOfRing[ringOf[2 * e + 1]]});
  }
  return result;
}

}  // namespace

std::optional<std::vector<TracedFace>> TraceFaces(const std::vector<std::span<const XY>>& edges,
                                                  std::vector<TracedEdge>* traced) {
  std::optional<TracedEdges> found = TraceFacesAndOutlines(edges, traced != nullptr);
  if (!found || found->outlines.size() != 1) return std::nullopt;
  if (traced) *traced = std::move(found->edges);
  return std::move(found->faces);
}

std::optional<TracedInFrame> TraceFacesInFrame(const std::vector<std::span<const XY>>& edges,
                                               std::span<const XY> frame) {
  std::optional<TracedEdges> traced = TraceFacesAndOutlines(edges);
  if (!traced) return std::nullopt;
  TracedInFrame result{std::vector<PolygonizedFace>(traced->faces.size() + 1), std::move(traced->alongOutline)};
  std::vector<PolygonizedFace>& faces = result.faces;
  for (size_t f = 0; f < traced->faces.size(); ++f) {
    faces[f].shell = traced->faces[f].shell.Points();
    faces[f].area = traced->faces[f].area;
    for (const PolygonRing& hole : traced->faces[f].holes) faces[f].holes.push_back(hole.Points());
  }
  // The frame's one edge runs backwards around its face, from its last point.
  PolygonizedFace& framed = faces.back();
  framed.shell.assign(frame.rbegin(), frame.rend());
  framed.area = RingArea(framed.shell);
  for (const PolygonRing& outline : traced->outlines) framed.holes.push_back(outline.Points());
  return result;
}

}  // namespace display
