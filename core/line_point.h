// One vertex of a contour line: two doubles and nothing else, since the
// lines of a busy grid run to tens of millions of points.
#pragma once

#include <vector>

#include "platform/framework/line_point_arena.h"

struct LinePoint {
  double x = 0.0;
  double y = 0.0;
};
static_assert(sizeof(LinePoint) == 16);

// A line's points, from the arena open on the thread that makes them.
using LinePoints = std::vector<LinePoint, LinePointAllocator<LinePoint>>;

inline LinePoint Midpoint(const LinePoint& a, const LinePoint& b) {
  return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
}

// (k·vertex + neighbour) / (k + 1): the point 1/(k + 1) of the way from
// vertex to neighbour.
inline LinePoint Towards(const LinePoint& vertex, const LinePoint& neighbour, double k) {
  return {(k * vertex.x + neighbour.x) / (k + 1.0), (k * vertex.y + neighbour.y) / (k + 1.0)};
}
