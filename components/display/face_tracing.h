// The faces of edges that meet only at their ends, traced by the order of
// the edges around each point where they meet: from each edge, the next one
// around the face is the first that turns from it counter-clockwise.
// Tracing needs no geometry beyond the edges' first segments, so it is fast
// on edges of many points; it gives up (and the caller polygonizes with
// GEOS) where the edges do not cut the plane into simple faces: a loose end,
// a face that touches itself, or parts that do not hang together.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "components/display/geos_support.h"

namespace display {

namespace tracing_detail {

// Directions compared by the angle from +x, counter-clockwise.
inline int HalfPlane(XY d) { return (d.y < 0 || (d.y == 0 && d.x < 0)) ? 1 : 0; }
inline bool TurnsBefore(XY a, XY b) {
  const int ha = HalfPlane(a), hb = HalfPlane(b);
  if (ha != hb) return ha < hb;
  return a.x * b.y - a.y * b.x > 0;
}

}  // namespace tracing_detail

// The faces of the edges, shells clockwise, without the unbounded face.
inline std::optional<std::vector<PolygonizedFace>> TraceFaces(const std::vector<std::span<const XY>>& edges) {
  using namespace tracing_detail;
  // Half-edge 2e runs edge e forwards, 2e + 1 backwards.
  const size_t halves = 2 * edges.size();
  std::vector<int32_t> origin(halves);
  std::vector<XY> direction(halves);
  std::unordered_map<XY, int32_t, PointHash> nodes;
  nodes.reserve(halves);
  for (size_t e = 0; e < edges.size(); ++e) {
    const std::span<const XY> p = edges[e];
    if (p.size() < 2) return std::nullopt;
    for (int side = 0; side < 2; ++side) {
      const XY from = side == 0 ? p.front() : p.back();
      const XY towards = side == 0 ? p[1] : p[p.size() - 2];
      origin[2 * e + side] = nodes.try_emplace(from, static_cast<int32_t>(nodes.size())).first->second;
      direction[2 * e + side] = {towards.x - from.x, towards.y - from.y};
    }
  }
  // The half-edges leaving each point, counter-clockwise.
  std::vector<uint32_t> start(nodes.size() + 1, 0);
  for (int32_t o : origin) ++start[o + 1];
  for (size_t n = 1; n < start.size(); ++n) start[n] += start[n - 1];
  std::vector<uint32_t> around(halves), fill(start.begin(), start.end() - 1);
  for (uint32_t h = 0; h < halves; ++h) around[fill[origin[h]]++] = h;
  std::vector<uint32_t> slot(halves);
  for (size_t n = 0; n + 1 < start.size(); ++n) {
    if (start[n + 1] - start[n] < 2) return std::nullopt;  // a loose end
    std::sort(around.begin() + start[n], around.begin() + start[n + 1],
              [&](uint32_t a, uint32_t b) { return TurnsBefore(direction[a], direction[b]); });
    for (uint32_t k = start[n]; k < start[n + 1]; ++k) slot[around[k]] = k;
  }
  // Arriving over half-edge h, the face on the right goes on with the
  // half-edge after h's twin, counter-clockwise.
  auto next = [&](uint32_t h) {
    const uint32_t twin = h ^ 1u;
    const int32_t at = origin[twin];
    const uint32_t k = slot[twin] + 1 == start[at + 1] ? start[at] : slot[twin] + 1;
    return around[k];
  };

  std::vector<PolygonizedFace> faces;
  std::vector<bool> used(halves, false);
  std::vector<uint32_t> seenAt(nodes.size(), UINT32_MAX);
  double outside = 0, inside = 0;
  int outerRings = 0;
  for (uint32_t first = 0; first < halves; ++first) {
    if (used[first]) continue;
    Ring ring;
    for (uint32_t h = first; !used[h]; h = next(h)) {
      used[h] = true;
      if (seenAt[origin[h]] == first) return std::nullopt;  // the face touches itself
      seenAt[origin[h]] = first;
      const std::span<const XY> p = edges[h / 2];
      if (h % 2 == 0)
        ring.insert(ring.end(), p.begin(), p.end() - 1);
      else
        ring.insert(ring.end(), p.rbegin(), p.rend() - 1);
    }
    ring.push_back(ring.front());
    const double area2 = SignedArea2(ring);
    if (area2 > 0) {
      if (++outerRings > 1) return std::nullopt;  // parts that do not hang together
      outside = area2 / 2;
      continue;
    }
    inside -= area2 / 2;
    faces.push_back({std::move(ring), {}, -area2 / 2});
  }
  if (outerRings != 1 || !(std::abs(inside - outside) <= 1e-9 * outside)) return std::nullopt;
  return faces;
}

}  // namespace display
