// Checks of a triangulated network's geometry, in doubles on positions
// shifted to the first corner's, for the tests of the network and of its
// automation: degenerate triangles, triangles whose insides overlap, and
// samples that no triangle uses.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "interpolation/random_interpolator.h"

struct TinQuality {
  int degenerate = 0;     // triangles of no area
  int overlapping = 0;    // pairs whose insides share area
  int unusedSamples = 0;  // samples that are no triangle's corner
};

namespace tin_quality_detail {

struct Tri {
  std::array<double, 6> p;  // x0 y0 x1 y1 x2 y2, shifted
  double minX, minY, maxX, maxY;
};

inline double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether an edge normal of a separates the two triangles (touching counts
// as apart, with a tolerance of eps relative to the edge length).
inline bool Separates(const Tri& a, const Tri& b, double eps) {
  for (int k = 0; k < 3; ++k) {
    const double ax = a.p[2 * k], ay = a.p[2 * k + 1];
    const double bx = a.p[2 * ((k + 1) % 3)], by = a.p[2 * ((k + 1) % 3) + 1];
    const double len = std::hypot(bx - ax, by - ay);
    const double own = Cross(ax, ay, bx, by, a.p[2 * ((k + 2) % 3)], a.p[2 * ((k + 2) % 3) + 1]);
    bool allOutside = true;
    for (int m = 0; m < 3 && allOutside; ++m) {
      const double c = Cross(ax, ay, bx, by, b.p[2 * m], b.p[2 * m + 1]);
      allOutside = (own > 0 ? c : -c) <= eps * len;
    }
    if (allOutside) return true;
  }
  return false;
}

}  // namespace tin_quality_detail

// eps: the distance, in the network's units, within which two triangles
// count as touching rather than overlapping.
inline TinQuality CheckTin(const CRandomInterpolator& s, double eps) {
  using namespace tin_quality_detail;
  TinQuality q;
  if (s.tinTriangles.empty()) {
    q.unusedSamples = static_cast<int>(s.samples.size());
    return q;
  }
  const double x0 = s.tinTriangles[0]->corners[0]->x, y0 = s.tinTriangles[0]->corners[0]->y;
  std::vector<Tri> tris;
  std::set<const CRandomPoint*> used;
  double cell = 0;
  for (const auto& t : s.tinTriangles) {
    Tri tri{};
    for (int k = 0; k < 3; ++k) {
      tri.p[2 * k] = t->corners[k]->x - x0;
      tri.p[2 * k + 1] = t->corners[k]->y - y0;
      used.insert(t->corners[k]);
    }
    tri.minX = std::min({tri.p[0], tri.p[2], tri.p[4]});
    tri.maxX = std::max({tri.p[0], tri.p[2], tri.p[4]});
    tri.minY = std::min({tri.p[1], tri.p[3], tri.p[5]});
    tri.maxY = std::max({tri.p[1], tri.p[3], tri.p[5]});
    const double area = Cross(tri.p[0], tri.p[1], tri.p[2], tri.p[3], tri.p[4], tri.p[5]);
    const double longest = std::max({std::hypot(tri.p[2] - tri.p[0], tri.p[3] - tri.p[1]),
                                     std::hypot(tri.p[4] - tri.p[2], tri.p[5] - tri.p[3]),
                                     std::hypot(tri.p[0] - tri.p[4], tri.p[1] - tri.p[5])});
    if (!(std::fabs(area) > eps * longest)) ++q.degenerate;
    cell = std::max(cell, longest);
    tris.push_back(tri);
  }
  for (const auto& sample : s.samples)
    if (!used.count(sample.get())) ++q.unusedSamples;
  // Buckets of the longest side, so each pair that can overlap meets in one.
  std::unordered_map<long long, std::vector<int>> buckets;
  const auto key = [](long long i, long long j) { return i * 2000003LL + j; };
  for (int t = 0; t < static_cast<int>(tris.size()); ++t) {
    const Tri& tri = tris[t];
    for (long long i = static_cast<long long>(std::floor(tri.minX / cell)); i <= std::floor(tri.maxX / cell);
         ++i)
      for (long long j = static_cast<long long>(std::floor(tri.minY / cell));
           j <= std::floor(tri.maxY / cell); ++j)
        buckets[key(i, j)].push_back(t);
  }
  std::set<std::pair<int, int>> seen;
  for (const auto& [k, list] : buckets)
    for (size_t u = 0; u < list.size(); ++u)
      for (size_t v = u + 1; v < list.size(); ++v) {
        const Tri& a = tris[list[u]];
        const Tri& b = tris[list[v]];
        if (a.maxX <= b.minX || b.maxX <= a.minX || a.maxY <= b.minY || b.maxY <= a.minY) continue;
        if (Separates(a, b, eps) || Separates(b, a, eps)) continue;
        if (seen.insert({std::min(list[u], list[v]), std::max(list[u], list[v])}).second) ++q.overlapping;
      }
  return q;
}
