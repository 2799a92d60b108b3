/*
 * Joins the four border lists into one ring of samples and passes it to ClipRing, which gets the
 * triangle list to extend.
 */
#include "interpolation/tin_boundary.h"

#include <algorithm>

#include "interpolation/ear_clipping.h"

namespace {

void AppendRingLabel(std::vector<RingEntry>& ring, int32_t label) {
  if (ring.empty() || ring.back().sample != label) ring.push_back({label, nullptr});
}

}  // namespace

std::vector<RingEntry> BuildBoundaryRing(const BorderLists& borders) {
  // The placeholder swallows a leading -1 label and is erased below.
  std::vector<RingEntry> ring{{-1, nullptr}};
  for (const int32_t label : borders[0]) AppendRingLabel(ring, label);
  for (const int32_t label : borders[1]) AppendRingLabel(ring, label);
  for (auto it = borders[2].rbegin(); it != borders[2].rend(); ++it) AppendRingLabel(ring, *it);
  for (auto it = borders[3].rbegin(); it != borders[3].rend(); ++it) AppendRingLabel(ring, *it);
  ring.erase(ring.begin());
  // Sides 0 1, 1 2, 3 2 and 0 3 join to 0 1 2 3 0; the last 0 goes, and the reversal gives 3 2 1
  // 0.
  if (ring.size() >= 2 && ring.front().sample == ring.back().sample) ring.pop_back();
  std::reverse(ring.begin(), ring.end());
  return ring;
}

void CloseTINBoundary(const TinFrame& frame, const BorderLists& borders, const SampleList& samples,
                      TinTriangleList& triangles) {
  std::vector<RingEntry> ring = BuildBoundaryRing(borders);
  if (ring.size() < 3) return;
  if (std::any_of(ring.begin(), ring.end(), [](const RingEntry& e) { return e.sample < 0; })) return;
  ClipRing(frame, samples, ring, triangles, 0);
}
