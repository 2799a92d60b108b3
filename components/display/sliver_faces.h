// Where noding merged lines only in part, thin faces remain between them,
// narrower than 4-byte coordinates resolve. Left alone they would make the
// faces around a hole share edges, and a hole polygon must not. This stage
// merges each such sliver into the neighbour it shares the most boundary
// with, and then merges faces that still share edges across one hole.
#pragma once

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "components/display/geos_support.h"

namespace display {

namespace sliver_detail {

template <class Visit>
void ForEachSegment(const PolygonizedFace& f, Visit&& visit) {
  auto ring = [&](const Ring& r) {
    for (size_t k = 1; k < r.size(); ++k) visit(r[k - 1], r[k]);
  };
  ring(f.shell);
  for (const Ring& hole : f.holes) ring(hole);
}

inline double NetArea(const PolygonizedFace& f) {
  double area = f.area;
  for (const Ring& hole : f.holes) area -= RingArea(hole);
  return area;
}

inline double Perimeter(const PolygonizedFace& f) {
  double length = 0;
  ForEachSegment(f, [&](XY p, XY q) { length += std::hypot(q.x - p.x, q.y - p.y); });
  return length;
}

// The length of the boundary that a and b share.
inline double SharedLength(const PolygonizedFace& a, const PolygonizedFace& b) {
  std::unordered_map<SegmentKey, int, SegmentKeyHash> edges;
  ForEachSegment(a, [&](XY p, XY q) { edges.emplace(Unordered(p, q), 0); });
  double length = 0;
  ForEachSegment(b, [&](XY p, XY q) {
    if (edges.count(Unordered(p, q))) length += std::hypot(q.x - p.x, q.y - p.y);
  });
  return length;
}

// Merges the faces of one island, the faces inside a hole of another face.
class IslandMerger {
 public:
  IslandMerger(GEOSContextHandle_t h, std::vector<PolygonizedFace>& faces, std::vector<bool>& gone)
      : h_(h), faces_(faces), gone_(gone) {}

  void Merge(const Ring& hole, std::vector<size_t> island, double width) {
    if (island.size() < 2) return;  // no neighbour to merge with
    std::sort(island.begin(), island.end(),
              [&](size_t a, size_t b) { return NetArea(faces_[a]) < NetArea(faces_[b]); });
    for (size_t f : island) {
      if (gone_[f] || 2 * NetArea(faces_[f]) >= width * Perimeter(faces_[f])) continue;
      size_t best = f;
      double bestLength = 0;
      for (size_t g : island)
        if (g != f && !gone_[g])
          if (const double length = SharedLength(faces_[f], faces_[g]); length > bestLength)
            best = g, bestLength = length;
      if (best != f) Join(best, f);
    }
    for (bool changed = true; changed;) {
      changed = false;
      const std::vector<size_t> along = FacesAlong(hole, island);
      for (size_t i = 0; i < along.size() && !changed; ++i)
        for (size_t j = i + 1; j < along.size() && !changed; ++j)
          if (SharedLength(faces_[along[i]], faces_[along[j]]) > 0)
            changed = NetArea(faces_[along[i]]) >= NetArea(faces_[along[j]]) ? Join(along[i], along[j])
                                                                             : Join(along[j], along[i]);
    }
  }

 private:
  bool Join(size_t into, size_t from) {
    std::optional<PolygonizedFace> both = Merged(h_, faces_[into], faces_[from]);
    if (!both) return false;
    faces_[into] = std::move(*both);
    gone_[from] = true;
    return true;
  }

  // The faces of the island whose shells run along the ring.
  std::vector<size_t> FacesAlong(const Ring& ring, const std::vector<size_t>& island) const {
    std::unordered_map<SegmentKey, int, SegmentKeyHash> edges;
    for (size_t k = 1; k < ring.size(); ++k) edges.emplace(Unordered(ring[k - 1], ring[k]), 0);
    std::vector<size_t> along;
    for (size_t g : island) {
      const Ring& shell = faces_[g].shell;
      for (size_t k = 1; !gone_[g] && k < shell.size(); ++k)
        if (edges.count(Unordered(shell[k - 1], shell[k]))) {
          along.push_back(g);
          break;
        }
    }
    return along;
  }

  GEOSContextHandle_t h_;
  std::vector<PolygonizedFace>& faces_;
  std::vector<bool>& gone_;
};

}  // namespace sliver_detail

// For every hole that polygonizing found, merges the slivers among the
// faces inside it, and then the faces along it that share edges. width: the
// narrowest face kept.
inline void MergeSliversInHoles(GEOSContextHandle_t h, std::vector<PolygonizedFace>& faces, double width) {
  using namespace sliver_detail;
  std::vector<bool> gone(faces.size(), false);
  std::vector<Box> boxes;
  boxes.reserve(faces.size());
  for (const PolygonizedFace& f : faces) boxes.emplace_back(f.shell);
  IslandMerger merger(h, faces, gone);
  for (size_t f = 0; f < faces.size(); ++f)
    for (size_t k = 0; !gone[f] && k < faces[f].holes.size(); ++k) {
      const Box hole(faces[f].holes[k]);
      std::vector<size_t> island;
      for (size_t g = 0; g < faces.size(); ++g)
        if (g != f && !gone[g] && hole.Holds(boxes[g])) island.push_back(g);
      merger.Merge(faces[f].holes[k], std::move(island), width);
    }
  size_t kept = 0;
  for (size_t f = 0; f < faces.size(); ++f)
    if (!gone[f]) {
      if (kept != f) faces[kept] = std::move(faces[f]);
      ++kept;
    }
  faces.resize(kept);
}

}  // namespace display
