// Which band between neighbouring levels each face lies in. Bands are
// numbered by the levels below them: band k lies between levels k − 1 and k
// (band 0 below the lowest level, band n above the highest of n levels).
// Across a boundary that carries the levels lo … hi (indices; several when
// lines of neighbouring levels run together), one side lies in band lo and
// the other in band hi + 1.
#pragma once

#include <cstdint>
#include <vector>

namespace display {

struct FaceBoundary {
  int32_t a, b;   // faces
  int32_t lo, hi;  // level indices
};

struct FaceSeed {
  int32_t face;
  int32_t band;
};

// Bands of faces 0 … faceCount − 1, spread from the seeds across the
// boundaries. Faces that no seed reaches are seeded from a face that touches
// two levels (it lies between them), else from the lowest level they touch.
std::vector<int32_t> AssignBands(int32_t faceCount, const std::vector<FaceBoundary>& boundaries,
                                 const std::vector<FaceSeed>& seeds);

}  // namespace display
