#include "components/compensation/idw_fill.h"

#include <algorithm>
#include <cmath>

namespace compensation {

namespace {

struct Candidate {
  double distance2;
  float value;
};

// Looks outwards in square rings until `wanted` valued nodes are found, then
// far enough beyond (√2 times the ring) that no nearer node can be missed.
void NearestValued(const NodeGrid& g, const std::vector<float>& source, int32_t row, int32_t col,
                   int wanted, std::vector<Candidate>* found) {
  found->clear();
  const int32_t maxRing = std::max(g.rows, g.cols);
  int32_t stopAt = maxRing;
  for (int32_t ring = 1; ring <= stopAt; ++ring) {
    for (int32_t r = row - ring; r <= row + ring; ++r) {
      if (r < 0 || r >= g.rows) continue;
      const bool edgeRow = r == row - ring || r == row + ring;
      for (int32_t c = col - ring; c <= col + ring; c += edgeRow ? 1 : 2 * ring) {
        if (c < 0 || c >= g.cols) continue;
        const float v = source[static_cast<size_t>(r) * g.cols + c];
        if (v == kNoValue) continue;
        const double ddx = (c - col) * g.dx, ddy = (r - row) * g.dy;
        found->push_back({ddx * ddx + ddy * ddy, v});
      }
    }
    if (stopAt == maxRing && static_cast<int>(found->size()) >= wanted)
      stopAt = std::min(maxRing, static_cast<int32_t>(std::ceil(ring * 1.4142135623730951)) + 1);
  }
  const size_t keep = std::min(found->size(), static_cast<size_t>(wanted));
  std::partial_sort(found->begin(), found->begin() + static_cast<std::ptrdiff_t>(keep), found->end(),
                    [](const Candidate& a, const Candidate& b) { return a.distance2 < b.distance2; });
  found->resize(keep);
}

}  // namespace

void FillBlanks(NodeGrid& grid, int neighbours) {
  const std::vector<float> source = grid.values;  // fill from the given values only
  if (std::none_of(source.begin(), source.end(), [](float v) { return v != kNoValue; })) return;
  std::vector<Candidate> found;
  for (int32_t r = 0; r < grid.rows; ++r)
    for (int32_t c = 0; c < grid.cols; ++c) {
      float& node = grid.values[static_cast<size_t>(r) * grid.cols + c];
      if (node != kNoValue) continue;
      NearestValued(grid, source, r, c, neighbours, &found);
      double weights = 0, sum = 0;
      for (const Candidate& k : found) {
        const double w = 1.0 / k.distance2;
        weights += w;
        sum += w * k.value;
      }
      node = static_cast<float>(sum / weights);
    }
}

}  // namespace compensation
