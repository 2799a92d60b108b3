// One coordinate line of the map, in pixels.
#pragma once

#include <cstdint>

class CCoordinateLine {
 public:
  virtual ~CCoordinateLine() = default;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t colour = 1;
  int32_t width = 1;
  int32_t style = 0;
  uint8_t border = 0;
  uint8_t main = 0;
};
