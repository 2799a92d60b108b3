// The contour-line record: what the engines produce and the control, the
// display hand-over and the writers read.
#pragma once

#include <cstdint>
#include <vector>

#include "core/line_point.h"

class CContourLine {
 public:
  LinePoints points;
  double level = 0.0;
  uint8_t closed = 0;
  int32_t colour = 0;  // 0x00BBGGRR
  int32_t size = 1;
  uint8_t selected = 0;  // selection and mark
};
