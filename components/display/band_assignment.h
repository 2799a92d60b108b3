// Which band between neighbouring levels each face lies in. Bands are
// numbered by the levels below them: band k lies between levels k − 1 and k
// (band 0 below the lowest level, band n above the highest of n levels).
//
// Crossing a line of level k takes a point from band k to k + 1 or back.
// Where several lines run together, or a path crosses many of them, only
// the levels crossed an odd number of times count: two lines of one level
// (a ridge, a valley, a saddle's two branches) leave the band as it was.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace display {

inline constexpr int32_t kUnknownBand = INT32_MIN;

// The band of a value among levels sorted without repeats: the number of
// levels below it, so that a value on a level lies in the band under it.
inline int32_t BandOf(const std::vector<float>& levels, float z) {
  return static_cast<int32_t>(std::lower_bound(levels.begin(), levels.end(), z) - levels.begin());
}

// The band after a path from band `from` crossed lines of these levels
// (level indices, one entry per crossing), clamped to 0 … bandCount − 1.
// Inconsistent crossings (a level that does not border the band the path is
// in) move the band towards them.
int32_t BandAfterCrossings(int32_t from, std::vector<int32_t> levels, int32_t bandCount);

// The band across one line of the level from band `from`.
int32_t BandAcross(int32_t from, int32_t level, int32_t bandCount);

// A line of one level with face a on one side and face b on the other.
struct FaceBoundary {
  int32_t a, b;
  int32_t level;
};

struct FaceSeed {
  int32_t face;
  int32_t band;
};

// Bands of faces 0 … faceCount − 1 spread from the seeds across the
// boundaries; faces that no seed reaches stay kUnknownBand.
std::vector<int32_t> SpreadBands(int32_t faceCount, const std::vector<FaceBoundary>& boundaries,
                                 const std::vector<FaceSeed>& seeds, int32_t bandCount);

// A seed for faces that no known value reaches: a face between lines of
// two levels lies between them; else a face lies below the lowest level
// around it. Face −1 when there are no boundaries.
FaceSeed GuessSeed(const std::vector<FaceBoundary>& boundaries);

}  // namespace display
