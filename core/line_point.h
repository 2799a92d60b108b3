// One vertex of a contour line.
#pragma once

#include <cstdint>

struct LinePoint {
  double x = 0.0;
  double y = 0.0;
  uint8_t flag = 0;  // written as 0 everywhere; nothing reads it
};

inline LinePoint Midpoint(const LinePoint& a, const LinePoint& b) {
  return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
}

// (k·vertex + neighbour) / (k + 1): the point 1/(k + 1) of the way from
// vertex to neighbour.
inline LinePoint Towards(const LinePoint& vertex, const LinePoint& neighbour, double k) {
  return {(k * vertex.x + neighbour.x) / (k + 1.0), (k * vertex.y + neighbour.y) / (k + 1.0)};
}
