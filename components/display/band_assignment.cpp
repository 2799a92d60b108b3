#include "components/display/band_assignment.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace display {

namespace {

// The band across a boundary from a face in band `band`. A face whose band
// is neither side of the boundary (inconsistent input) counts as lying on
// the nearer side.
int32_t Across(const FaceBoundary& edge, int32_t band) {
  const int32_t below = edge.lo, above = edge.hi + 1;
  return std::abs(band - below) <= std::abs(band - above) ? above : below;
}

}  // namespace

std::vector<int32_t> AssignBands(int32_t faceCount, const std::vector<FaceBoundary>& boundaries,
                                 const std::vector<FaceSeed>& seeds) {
  std::vector<std::vector<int32_t>> touching(faceCount);
  for (int32_t e = 0; e < static_cast<int32_t>(boundaries.size()); ++e) {
    touching[boundaries[e].a].push_back(e);
    touching[boundaries[e].b].push_back(e);
  }
  constexpr int32_t kUnknown = INT32_MIN;
  std::vector<int32_t> band(faceCount, kUnknown);
  std::deque<int32_t> queue;
  auto spread = [&] {
    while (!queue.empty()) {
      const int32_t face = queue.front();
      queue.pop_front();
      for (int32_t e : touching[face]) {
        const FaceBoundary& edge = boundaries[e];
        const int32_t other = edge.a == face ? edge.b : edge.a;
        if (band[other] != kUnknown) continue;
        band[other] = Across(edge, band[face]);
        queue.push_back(other);
      }
    }
  };
  auto seed = [&](int32_t face, int32_t value) {
    if (band[face] != kUnknown) return;
    band[face] = value;
    queue.push_back(face);
    spread();
  };
  for (const FaceSeed& s : seeds)
    if (s.face >= 0 && s.face < faceCount) seed(s.face, s.band);
  for (int32_t face = 0; face < faceCount; ++face) {
    if (band[face] != kUnknown) continue;
    int32_t lowest = INT32_MAX, highest = INT32_MIN;
    for (int32_t e : touching[face]) {
      lowest = std::min(lowest, boundaries[e].lo);
      highest = std::max(highest, boundaries[e].hi);
    }
    if (highest > lowest) seed(face, highest);
  }
  for (int32_t face = 0; face < faceCount; ++face) {
    if (band[face] != kUnknown) continue;
    int32_t lowest = 0;
    if (!touching[face].empty()) {
      lowest = INT32_MAX;
      for (int32_t e : touching[face]) lowest = std::min(lowest, boundaries[e].lo);
    }
    seed(face, lowest);
  }
  return band;
}

}  // namespace display
