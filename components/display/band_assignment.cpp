/*
 * Carries band numbers from faces where they are known across the level lines to the others.
 * SpreadBands walks breadth-first from the seeds, one BandAcross step per boundary, while
 * BandAfterCrossings takes a whole path at once. GuessSeed derives a seed from the boundaries
 * alone. The clamps need a bandCount of at least 1.
 */
#include "components/display/band_assignment.h"

#include <algorithm>
#include <deque>
#include <map>

namespace display {

int32_t BandAfterCrossings(int32_t from, std::vector<int32_t> levels, int32_t bandCount) {
  std::sort(levels.begin(), levels.end());
  // Levels are compared with the starting band, not the running one: from band 2, levels {3, 2, 3}
  // give 3, as the 2 adds one and the two 3s cancel.
  int32_t band = from;
  for (size_t i = 0; i < levels.size();) {
    size_t j = i;
    while (j < levels.size() && levels[j] == levels[i]) ++j;
    // Above a level the path left from below it, below one it left from above.
    if ((j - i) % 2 == 1) band += levels[i] >= from ? 1 : -1;
    i = j;
  }
  return std::clamp(band, 0, bandCount - 1);
}

int32_t BandAcross(int32_t from, int32_t level, int32_t bandCount) {
  return std::clamp(from + (level >= from ? 1 : -1), 0, bandCount - 1);
}

std::vector<int32_t> SpreadBands(int32_t faceCount, const std::vector<FaceBoundary>& boundaries,
                                 const std::vector<FaceSeed>& seeds, int32_t bandCount) {
  std::vector<uint32_t> start(static_cast<size_t>(faceCount) + 1, 0);
  for (const FaceBoundary& e : boundaries) ++start[e.a + 1], ++start[e.b + 1];
  // Now face f's boundaries fill touching from start[f] up to start[f + 1].
  for (size_t f = 1; f < start.size(); ++f) start[f] += start[f - 1];
  std::vector<uint32_t> touching(start.back()), next(start.begin(), start.end() - 1);
  for (uint32_t e = 0; e < boundaries.size(); ++e)
    touching[next[boundaries[e].a]++] = e, touching[next[boundaries[e].b]++] = e;

  std::vector<int32_t> band(faceCount, kUnknownBand);
  std::deque<int32_t> queue;
  // A face's first seed wins; a face out of range, such as GuessSeed's −1, is skipped.
  for (const FaceSeed& s : seeds)
    if (s.face >= 0 && s.face < faceCount && band[s.face] == kUnknownBand) {
      band[s.face] = std::clamp(s.band, 0, bandCount - 1);
      queue.push_back(s.face);
    }
  while (!queue.empty()) {
    const int32_t face = queue.front();
    queue.pop_front();
    for (uint32_t k = start[face]; k < start[face + 1]; ++k) {
      const FaceBoundary& e = boundaries[touching[k]];
      const int32_t other = e.a == face ? e.b : e.a;
      // The first band to reach a face stays, which also ends the walk on cycles.
      if (band[other] != kUnknownBand) continue;
      band[other] = BandAcross(band[face], e.level, bandCount);
      queue.push_back(other);
    }
  }
  return band;
}

FaceSeed GuessSeed(const std::vector<FaceBoundary>& boundaries) {
  std::map<int32_t, std::pair<int32_t, int32_t>> levels;  // per face: lowest and highest level around it
  for (const FaceBoundary& e : boundaries)
    for (int32_t face : {e.a, e.b}) {
      auto [it, inserted] = levels.try_emplace(face, e.level, e.level);
      it->second = {std::min(it->second.first, e.level), std::max(it->second.second, e.level)};
    }
  // Faces come in ascending order, so the lowest-numbered match wins: levels 3 and 4 around it
  // give band 4.
  for (const auto& [face, range] : levels)
    if (range.second > range.first) return {face, range.second};
  if (levels.empty()) return {-1, 0};
  return {levels.begin()->first, levels.begin()->second.first};
}

}  // namespace display
