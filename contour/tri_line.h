// Records of the cell mesh: the triangle sides (segments) and the level
// crossings on them.
//
// Every cell (r, c) is cut into four triangles around its centre C. Node
// (r, c) owns six segments, numbered k = 0..5:
//   0: N(r, c) – N(r, c + 1)      1: N(r, c) – N(r + 1, c)
//   2: C – N(r, c)                3: C – N(r, c + 1)
//   4: C – N(r + 1, c)            5: C – N(r + 1, c + 1)
// A segment is named by one 32-bit index, (r · cols + c) · 6 + k.
#pragma once

#include <cstdint>

using SegmentIndex = uint32_t;
inline constexpr SegmentIndex kNoSegment = 0xFFFFFFFFu;

struct LevelCrossing {
  SegmentIndex segment = kNoSegment;  // the segment that holds the crossing
  uint8_t used = 0;                   // 1 once a traced line has taken it
  double x = 0.0;
  double y = 0.0;
  double level = 0.0;
};

// The crossings of one segment, in ascending order of level: count of them
// from position first of the mesh's crossing array.
struct TriLine {
  int32_t count = 0;
  uint32_t first = 0;
};
