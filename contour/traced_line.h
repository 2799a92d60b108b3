// A line as traced: the crossings it passes, in order.
#pragma once

#include <cstdint>
#include <vector>

#include "contour/tri_line.h"
#include "platform/framework/line_point_arena.h"

// Pointers to the crossings of one line, made at the line's final size:
// while a LinePointArena is open on the thread that makes them, they come
// from its blocks on huge pages, else from the heap.
using TracedCrossings = std::vector<LevelCrossing*, LinePointAllocator<LevelCrossing*>>;

struct TracedLine {
  // The crossings belong to the mesh. A closed line lists its crossings once
  // around and then its first and second crossing again.
  TracedCrossings crossings;
  uint8_t closed = 0;
};
