// A line as traced: the crossings it passes, in order.
#pragma once

#include <cstdint>
#include <vector>

#include "contour/tri_line.h"

struct TracedLine {
  // The crossings belong to the mesh. A closed line lists its crossings once
  // around and then its first and second crossing again.
  std::vector<LevelCrossing*> crossings;
  uint8_t closed = 0;
};
