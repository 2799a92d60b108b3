// One vertex of a contour line: two doubles and nothing else, since the
// lines of a busy grid run to tens of millions of points.
#pragma once

#include <type_traits>
#include <utility>
#include <vector>

#include "platform/framework/line_point_arena.h"

struct LinePoint {
  double x = 0.0;
  double y = 0.0;
};
static_assert(sizeof(LinePoint) == 16);

// The allocator of a line's points: LinePointAllocator, except that the
// points a count or a resize adds are left unwritten. Every stage that sizes
// a line writes each of its points next, and on a busy grid a zero fill
// first would pass once more over tens of millions of points.
struct LinePointsAllocator : LinePointAllocator<LinePoint> {
  template <class U>
  struct rebind {
    using other = std::conditional_t<std::is_same_v<U, LinePoint>, LinePointsAllocator, LinePointAllocator<U>>;
  };
  LinePointsAllocator() = default;
  template <class U>
  LinePointsAllocator(const LinePointAllocator<U>&) {}

  void construct(LinePoint*) noexcept {}
  template <class... Args>
  void construct(LinePoint* at, Args&&... args) {
    ::new (static_cast<void*>(at)) LinePoint(std::forward<Args>(args)...);
  }
};

// A line's points, from the arena open on the thread that makes them. A
// count or a resize leaves the new points unwritten (see above).
using LinePoints = std::vector<LinePoint, LinePointsAllocator>;

inline LinePoint Midpoint(const LinePoint& a, const LinePoint& b) {
  return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
}

// (k·vertex + neighbour) / (k + 1): the point 1/(k + 1) of the way from
// vertex to neighbour.
inline LinePoint Towards(const LinePoint& vertex, const LinePoint& neighbour, double k) {
  return {(k * vertex.x + neighbour.x) / (k + 1.0), (k * vertex.y + neighbour.y) / (k + 1.0)};
}
