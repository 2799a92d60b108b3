#include "components/display/component_nesting.h"

#include <algorithm>
#include <numeric>

#include "components/display/parallel_for.h"
#include "platform/framework/huge_page_array.h"

namespace display {

namespace {

RayHit CastRay(const LineComponents& found, size_t c, const SegmentIndex& index) {
  const Component& component = found.components[c];
  RayHit hit;
  if (component.lines.empty() || found.componentOf[component.lines[0]] == kNone) return hit;
  auto other = [&](int32_t line) {
    return found.componentOf[line] != static_cast<int32_t>(c) && found.componentOf[line] != kNone;
  };
  double x;
  hit.found = index.FirstCrossingLeft(component.anchor, other, &hit.segment, &x);
  // Read while the segment's points are at hand.
  if (hit.found) hit.upward = index.Upward(hit.segment);
  return hit;
}

}  // namespace

std::vector<RayHit> CastNestingRays(const LineComponents& found, const SegmentIndex& index) {
  constexpr size_t kRaysAhead = 8;
  std::vector<RayHit> hits(found.components.size());
  ParallelFor(hits.size(), 1024, [&](size_t begin, size_t end) {
    for (size_t c = std::max<size_t>(begin, 1); c < end; ++c) {
      // A ray waits on its first cell's table and entries, far apart from
      // one ray to the next: they are fetched a few rays ahead, the table
      // first. (A component without lines has no anchor.)
      if (const size_t k = c + kRaysAhead; k < end && !found.components[k].lines.empty())
        index.PrefetchCellOf(found.components[k].anchor);
      if (const size_t k = c + kRaysAhead / 2; k < end && !found.components[k].lines.empty())
        index.PrefetchEntriesOf(found.components[k].anchor);
      hits[c] = CastRay(found, c, index);
    }
  });
  return hits;
}

// A vanished component's lines are taken by no ray, and the others stay,
// so only a ray that met one of them can meet another line now.
void RecastVanished(const PolygonFaces& faces, SegmentIndexOnDemand& index, std::vector<RayHit>& hits) {
  std::vector<size_t> again;
  for (size_t c = 1; c < hits.size(); ++c)
    if (hits[c].found && faces.found.componentOf[hits[c].segment.line] == kNone) again.push_back(c);
  if (again.empty()) return;
  const SegmentIndex& rebuilt = index.Get();
  ParallelFor(again.size(), 64, [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) hits[again[k]] = CastRay(faces.found, again[k], rebuilt);
  });
}

namespace {

// What lies left of a component: a face, or the face that holds a
// component further left (parentOf), or that of component 0's largest.
struct Left {
  int32_t face = kNone, parentOf = kNone;
};

class Nester {
 public:
  // ringFace: the face that each closed line of its own becomes.
  Nester(const GridRectangle& r, const PolygonFaces& faces, const std::vector<int32_t>& ringFace,
         FaceLocator& locator)
      : r_(r), faces_(faces), found_(faces.found), ringFace_(ringFace), locator_(locator) {}

  // What lies just left of the component's leftmost point; asked from
  // several threads at once.
  Left LeftOf(int32_t c, RayHit ray) {
    const std::vector<Component>& components = found_.components;
    const XY q = components[c].anchor;
    if (!ray.found) return {FaceOnLeftSide(q.y)};
    const SegmentRef hit = ray.segment;
    const bool upward = ray.upward;  // then q lies right of it
    const int32_t nextComponent = found_.componentOf[hit.line];
    const Component& next = components[nextComponent];
    if (nextComponent == 0) {
      const auto [begin, end] = PiecesOf(faces_.pieces, hit.line);
      for (auto p = begin; p != end; ++p)
        if (RunHolds(p->run, hit.index) && (upward ? p->right : p->left) != kNone)
          return {upward ? p->right : p->left};
    } else if (!next.noded) {
      const bool inside = (found_.area2[hit.line] > 0) != upward;
      return inside ? Left{ringFace_[nextComponent]} : Left{kNone, nextComponent};
    }
    if (nextComponent == 0)
      if (const int32_t f = locator_.Holding(faces_.loopFaces, q); f != kNone) return {f};
    if (const int32_t f = locator_.Holding(next.faces, q); f != kNone) return {f};
    return {kNone, nextComponent};
  }

 private:
  int32_t FaceOnLeftSide(double y) const {
    int32_t best = faces_.sideFaces[0];
    for (size_t s = 0; s < faces_.sides.size(); ++s) {
      const XY a = faces_.sides[s][0], b = faces_.sides[s][1];
      if (a.x == r_.x0 && b.x == r_.x0 && y <= a.y && y >= b.y) best = faces_.sideFaces[s];
    }
    return best;
  }

  const GridRectangle& r_;
  const PolygonFaces& faces_;
  const LineComponents& found_;
  const std::vector<int32_t>& ringFace_;
  FaceLocator& locator_;
};

// The face that holds each component: the face left of it, or the face
// that holds the component left of it, which comes before it in order
// (else that of component 0's largest). Islands, split off before, have
// their parents already. On a busy grid most components take their
// parents from others, in chains a hundred long, so the chains are
// followed in order on one thread, but over arrays in the order's
// sequence: what each component reads elsewhere is gathered on threads
// before, and the parents are scattered on threads after.
std::vector<int32_t> ParentFaces(const PolygonFaces& faces, const std::vector<int32_t>& order,
                                 const std::vector<int32_t>& position, const std::vector<Left>& left) {
  const std::vector<Component>& components = faces.found.components;
  const size_t firstApart = faces.firstApart;
  const int32_t outermost = components[0].faces[0];
  // Per place in order: the parent when it is known from the component
  // alone, else the place of the component whose parent it takes.
  std::vector<int32_t> known(order.size(), kNone), from(order.size(), kNone);
  ParallelFor(order.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const int32_t c = order[i];
      if (position[c] == kNone) continue;  // vanished
      const Left l = left[c];
      if (l.face != kNone) {
        known[i] = l.face;
        continue;
      }
      const size_t p = static_cast<size_t>(l.parentOf);
      if (p < firstApart && position[p] != kNone && position[p] < position[c]) {
        from[i] = position[p];
        continue;
      }
      // An island's parent is known; any other has none yet.
      const int32_t around = p >= firstApart ? components[p].parentFace : kNone;
      known[i] = around != kNone ? around : outermost;
    }
  });
  for (size_t i = 0; i < order.size(); ++i)
    if (from[i] != kNone) known[i] = known[from[i]];
  std::vector<int32_t> parent(components.size(), kNone);
  for (size_t c = firstApart; c < components.size(); ++c) parent[c] = components[c].parentFace;
  ParallelFor(order.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) parent[order[i]] = known[i];
  });
  return parent;
}

}  // namespace

std::future<std::vector<int32_t>> StartNestingOrder(const LineComponents& found) {
  const std::vector<Component>& components = found.components;
  std::vector<std::pair<double, int32_t>> byAnchor(components.size() - 1);
  ParallelFor(byAnchor.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      byAnchor[i] = {components[i + 1].anchor.x, static_cast<int32_t>(i + 1)};
  });
  const auto policy = ThreadLimit() > 1 ? std::launch::async : std::launch::deferred;
  return std::async(policy, [byAnchor = std::move(byAnchor)]() mutable {
    std::sort(byAnchor.begin(), byAnchor.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int32_t> order(byAnchor.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = byAnchor[i].second;
    return order;
  });
}

// What lies left of each component is looked up on threads first; the
// parents then follow in order.
void NestComponents(const GridRectangle& r, int32_t bandCount, const std::vector<PreparedLine>& lines,
                    const std::vector<RayHit>& hits, const std::vector<int32_t>& order, FaceLocator& locator,
                    PolygonFaces& faces) {
  std::vector<Component>& components = faces.found.components;
  std::vector<Face>& all = faces.faces;
  auto vanished = [&](const Component& c) {
    return c.lines.empty() || faces.found.componentOf[c.lines[0]] == kNone;
  };
  std::vector<int32_t> ringFace(faces.firstApart, kNone), position(faces.firstApart, kNone);
  const int32_t firstRingFace = static_cast<int32_t>(all.size());
  // The ring faces are numbered in order, stretch by stretch of it: each
  // stretch counts its own on threads, and numbers them from the sum of
  // the counts before it.
  constexpr size_t kPlacesPerStretch = 4096;
  const size_t stretches = (order.size() + kPlacesPerStretch - 1) / kPlacesPerStretch;
  std::vector<int32_t> ringsBefore(stretches + 1, 0);
  // What each component is, read in the components' own order.
  enum : uint8_t { kVanished, kKept, kRing };
  std::vector<uint8_t> kind(faces.firstApart, kVanished), isRing(order.size(), 0);
  ParallelFor(kind.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t c = std::max<size_t>(begin, 1); c < end; ++c)
      if (!vanished(components[c])) kind[c] = components[c].noded ? kKept : kRing;
  });
  auto stretchOf = [&](size_t s) {
    return std::pair{s * kPlacesPerStretch, std::min(order.size(), (s + 1) * kPlacesPerStretch)};
  };
  ParallelFor(stretches, 1, [&](size_t begin, size_t end) {
    for (size_t s = begin; s < end; ++s) {
      const auto [first, last] = stretchOf(s);
      for (size_t i = first; i < last; ++i)
        if (const int32_t c = order[i]; kind[c] != kVanished) {
          position[c] = static_cast<int32_t>(i);
          isRing[i] = kind[c] == kRing;
          ringsBefore[s + 1] += isRing[i];
        }
    }
  });
  std::partial_sum(ringsBefore.begin(), ringsBefore.end(), ringsBefore.begin());
  ParallelFor(stretches, 1, [&](size_t begin, size_t end) {
    for (size_t s = begin; s < end; ++s) {
      int32_t next = firstRingFace + ringsBefore[s];
      const auto [first, last] = stretchOf(s);
      for (size_t i = first; i < last; ++i)
        if (isRing[i]) ringFace[order[i]] = next++;
    }
  });
  const int32_t faceCount = firstRingFace + ringsBefore.back();

  Nester nester(r, faces, ringFace, locator);
  std::vector<Left> left(faces.firstApart);
  // Looked up component by component, whose anchors, rays and lines are
  // read in about their own order, rather than in the order of places.
  ParallelFor(left.size(), 1024, [&](size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c)
      if (position[c] != kNone) left[c] = nester.LeftOf(static_cast<int32_t>(c), hits[c]);
  });
  // The bands follow in order, each from one further left, through an
  // array of their own; the faces of the closed lines are made on threads
  // before.
  const std::vector<int32_t> parent = ParentFaces(faces, order, position, left);
  // One face a closed line: on a busy grid nearly all of them, made here.
  all.reserve(faceCount);
  AdviseHugePages(all.data() + all.size(), (faceCount - all.size()) * sizeof(Face));
  all.resize(faceCount);
  std::vector<int32_t> band(faceCount, kUnknownBand);
  for (int32_t f = 0; f < firstRingFace; ++f) band[f] = all[f].band;
  // What the bands read of each component, by its place in order.
  struct Place {
    int32_t parent = kNone, ringFace = kNone, level = 0;
  };
  std::vector<Place> places(order.size());
  // Filled component by component too.
  ParallelFor(faces.firstApart, 1024, [&](size_t begin, size_t end) {
    for (size_t c = std::max<size_t>(begin, 1); c < end; ++c) {
      if (parent[c] == kNone) continue;  // vanished
      const size_t i = position[c];
      components[c].parentFace = parent[c];
      places[i].parent = parent[c];
      if (ringFace[c] == kNone) continue;
      const int32_t l = components[c].lines[0];
      components[c].faces.push_back(ringFace[c]);
      all[ringFace[c]].ringLine = l;
      all[ringFace[c]].area = 0.5 * std::abs(faces.found.area2[l]);
      places[i] = {parent[c], ringFace[c], lines[l].level};
    }
  });
  for (size_t i = 0; i < places.size(); ++i) {
    const Place& at = places[i];
    if (at.parent == kNone) continue;
    const int32_t around = band[at.parent];
    if (at.ringFace != kNone) {
      band[at.ringFace] = BandAcross(around, at.level, bandCount);
    } else {
      for (int32_t f : components[order[i]].faces)
        band[f] = BandAfterCrossings(around, all[f].crossed, bandCount);
    }
  }
  ParallelFor(all.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t f = begin; f < end; ++f) all[f].band = band[f];
  });
  for (size_t i = 0; i < places.size(); ++i)
    if (places[i].parent != kNone) all[places[i].parent].children.push_back(order[i]);
}

}  // namespace display
