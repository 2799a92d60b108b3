#include "components/display/polygon_faces.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace display {

namespace {

// Segments with a number each, looked up exactly: an open-addressing table,
// as they are many and each is looked up about once.
class SegmentTable {
 public:
  explicit SegmentTable(size_t count)
      : mask_(std::bit_ceil(std::max<size_t>(2 * count, 16)) - 1), slots_(mask_ + 1) {}

  void Add(const SegmentKey& key, uint32_t value) {
    size_t k = SlotOf(key);
    while (slots_[k].used) k = (k + 1) & mask_;
    slots_[k] = {key, value, true};
  }
  template <class Visit>
  void ForEach(const SegmentKey& key, Visit&& visit) const {
    for (size_t k = SlotOf(key); slots_[k].used; k = (k + 1) & mask_)
      if (slots_[k].key == key) visit(slots_[k].value);
  }

 private:
  struct Slot {
    SegmentKey key;
    uint32_t value;
    bool used;
  };
  size_t SlotOf(const SegmentKey& key) const { return SegmentKeyHash()(key) & mask_; }

  size_t mask_;
  std::vector<Slot> slots_;
};

// Whether the boxes share a point.
bool Overlap(const Box& a, const Box& b) {
  return a.low.x <= b.high.x && b.low.x <= a.high.x && a.low.y <= b.high.y && b.low.y <= a.high.y;
}

}  // namespace

void AddFaces(std::vector<PolygonizedFace>& faces, Component& c, std::vector<Face>& all) {
  std::vector<TracedFace> kept = Narrowed(std::move(faces));
  AddFaces(kept, c, all);
}

void AddFaces(std::vector<TracedFace>& faces, Component& c, std::vector<Face>& all) {
  const int32_t first = static_cast<int32_t>(all.size());
  std::vector<int32_t> everyFace(faces.size());
  std::iota(everyFace.begin(), everyFace.end(), 0);
  std::vector<std::vector<int32_t>> inHoles = FacesInHoles(faces, everyFace, first);
  for (int32_t f = 0; f < static_cast<int32_t>(faces.size()); ++f) {
    c.faces.push_back(first + f);
    Face& face = all.emplace_back();
    face.holes = std::move(inHoles[f]);
    face.area = faces[f].area;
    face.shell = std::move(faces[f].shell);
    face.box = faces[f].box;
    face.holeRings = std::move(faces[f].holes);
  }
}

template <class FaceList>
std::vector<std::vector<int32_t>> FacesInHoles(const FaceList& faces, std::span<const int32_t> of,
                                               int32_t first) {
  std::vector<std::vector<int32_t>> inside(of.size());
  // Every segment of the holes, reversed, to the entry of `of` whose hole it is.
  size_t segments = 0;
  for (size_t i = 0; i < of.size(); ++i)
    for (const auto& hole : faces[of[i]].holes) segments += hole.size() - 1;
  if (segments == 0) return inside;
  SegmentTable holeSegments(segments);
  Box holesBox;
  for (size_t i = 0; i < of.size(); ++i)
    for (const auto& hole : faces[of[i]].holes)
      for (size_t k = 1; k < hole.size(); ++k) {
        holeSegments.Add(SegmentKey{hole[k], hole[k - 1]}, static_cast<uint32_t>(i));
        holesBox.Add(hole[k - 1]);
      }
  // One pass over the shells, in order, so each list comes out ascending
  // and a face is listed once however many segments it shares.
  for (int32_t g = 0; g < static_cast<int32_t>(faces.size()); ++g) {
    if constexpr (requires { faces[g].box; })
      if (!Overlap(faces[g].box, holesBox)) continue;  // no hole has a point of this shell
    const auto& shell = faces[g].shell;
    for (size_t k = 1; k < shell.size(); ++k) {
      if (!holesBox.Holds(shell[k])) continue;  // no hole has this point
      holeSegments.ForEach({shell[k - 1], shell[k]}, [&](uint32_t i) {
        std::vector<int32_t>& list = inside[i];
        if (of[i] != g && (list.empty() || list.back() != first + g)) list.push_back(first + g);
      });
    }
  }
  return inside;
}
template std::vector<std::vector<int32_t>> FacesInHoles(const std::vector<PolygonizedFace>&,
                                                        std::span<const int32_t>, int32_t);
template std::vector<std::vector<int32_t>> FacesInHoles(const std::vector<TracedFace>&,
                                                        std::span<const int32_t>, int32_t);

int32_t FaceLocator::Holding(std::span<const int32_t> faces, XY p) const {
  for (int32_t f : faces) {
    const Face& face = all_[f];
    if (!face.box.Holds(p) || !Contains(f, 0, p)) continue;
    bool inHole = false;
    for (size_t k = 0; k < face.holeRings.size() && !inHole; ++k) inHole = Contains(f, k + 1, p);
    if (!inHole) return f;
  }
  return kNone;
}

// The same crossings as RingContains counts, from the segments of p's strip
// only: a segment that the ray crosses spans p.y, so it is filed there.
bool FaceLocator::Contains(int32_t face, size_t ring, XY p) const {
  const PolygonRing& points = ring == 0 ? all_[face].shell : all_[face].holeRings[ring - 1];
  constexpr size_t kFewPoints = 64;
  if (points.size() < kFewPoints) return RingContains(points, p);
  const FaceStrips::Strips& strips = strips_.For(face, ring, points);
  if (!(p.y >= strips.y0 && p.y < strips.y1)) return false;  // no segment spans p.y
  const int32_t k = strips.Of(p.y);
  bool inside = false;
  for (uint32_t s = strips.start[k]; s < strips.start[k + 1]; ++s) {
    const XY a = points[strips.segments[s] - 1], b = points[strips.segments[s]];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

const FaceStrips::Strips& FaceStrips::For(int32_t face, size_t ring, const PolygonRing& points) {
  const uint64_t key = (static_cast<uint64_t>(face) << 32) | ring;
  Shard& shard = shards_[(static_cast<uint64_t>(face) * 0x9E3779B97F4A7C15ull + ring) >> 58];
  Entry* entry;
  {
    std::lock_guard<std::mutex> finding(shard.lock);
    entry = &shard.entries.try_emplace(key).first->second;
  }
  std::call_once(entry->built, [&] { entry->strips = StripsOf(points); });
  return entry->strips;
}

// Each point's strip is worked out once: as Of is monotonic, a segment
// spans the strips from its lower end's to its upper end's.
FaceStrips::Strips FaceStrips::StripsOf(const PolygonRing& ring) {
  const size_t n = ring.size();
  Strips strips;
  double y0 = INFINITY, y1 = -INFINITY;
  for (size_t k = 0; k < n; ++k) y0 = std::min(y0, ring[k].y), y1 = std::max(y1, ring[k].y);
  strips.count = std::max<int32_t>(1, static_cast<int32_t>(2 * std::sqrt(static_cast<double>(n))));
  strips.y0 = y0, strips.y1 = y1;
  strips.height = y1 > y0 ? (y1 - y0) / strips.count : 1;
  std::vector<int32_t> stripOf(n);
  for (size_t k = 0; k < n; ++k) stripOf[k] = strips.Of(ring[k].y);
  // Segments begin … end − 1 in strip k, in order of segments. Most
  // segments lie in the strip of the one before: such runs come whole, so
  // that a strip's count and place are not read and written back at each.
  auto forStrips = [&](auto&& f) {
    for (uint32_t i = 1; i < n;) {
      const int32_t k = stripOf[i - 1];
      if (stripOf[i] != k) {
        const auto [first, last] = std::minmax(k, stripOf[i]);
        for (int32_t across = first; across <= last; ++across) f(across, i, i + 1);
        ++i;
        continue;
      }
      const uint32_t begin = i;
      while (i < n && stripOf[i] == k) ++i;
      f(k, begin, i);
    }
  };
  strips.start.assign(strips.count + 1, 0);
  forStrips([&](int32_t k, uint32_t begin, uint32_t end) { strips.start[k + 1] += end - begin; });
  for (int32_t k = 0; k < strips.count; ++k) strips.start[k + 1] += strips.start[k];
  strips.segments.resize(strips.start.back());
  std::vector<uint32_t> fill(strips.start.begin(), strips.start.end() - 1);
  forStrips([&](int32_t k, uint32_t begin, uint32_t end) {
    uint32_t* to = &strips.segments[fill[k]];
    for (uint32_t i = begin; i < end; ++i) *to++ = i;
    fill[k] += end - begin;
  });
  return strips;
}

}  // namespace display
