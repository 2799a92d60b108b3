// The first stage of the polygon builder: the component's lines as the
// builder needs them. Points are clamped into the grid rectangle, points
// closer together than the 4-byte coordinates resolve are merged, closed
// lines repeat their first point at the end, and open lines end on the
// rectangle. Lines that can bound no face are left out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "components/display/contour_data.h"

namespace display {

// Most lines come out of preparing as they went in: their points are then
// the source line's own (so the source lines must outlive the prepared
// ones), else a copy that the prepared line owns. Moving a prepared line
// keeps its points where they are; it is never copied. A line made empty
// is a slot for one moved in (so that a list of them can be sized first
// and filled on threads).
struct PreparedLine {
  std::span<const FloatXY> points;
  bool closed = false;
  int32_t level = 0;  // index into the band levels
  std::vector<FloatXY> owned;

  static PreparedLine Viewing(std::span<const FloatXY> source, bool closed, int32_t level) {
    return PreparedLine(source, closed, level, {});
  }
  static PreparedLine Owning(std::vector<FloatXY> copy, bool closed, int32_t level) {
    PreparedLine line({}, closed, level, std::move(copy));
    line.points = line.owned;
    return line;
  }
  PreparedLine() = default;
  PreparedLine(PreparedLine&&) noexcept = default;
  PreparedLine& operator=(PreparedLine&&) noexcept = default;
  PreparedLine(const PreparedLine&) = delete;
  PreparedLine& operator=(const PreparedLine&) = delete;

  // Gives the copy back too (assigning {} would keep its memory).
  void Release() {
    points = {};
    std::vector<FloatXY>().swap(owned);
  }

 private:
  PreparedLine(std::span<const FloatXY> source, bool closed, int32_t level, std::vector<FloatXY> copy)
      : points(source), closed(closed), level(level), owned(std::move(copy)) {}
};

inline bool Within(XY a, XY b, double tol) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy < tol * tol;
}

// The distance to the rectangle's sides from a point inside it.
inline double DistanceToSides(const GridRectangle& r, XY p) {
  return std::min({p.x - r.x0, r.x1 - p.x, p.y - r.y0, r.y1 - p.y});
}

// The nearest point on the rectangle's sides.
inline XY SnapToSides(const GridRectangle& r, XY p) {
  const double d[4] = {p.x - r.x0, r.x1 - p.x, p.y - r.y0, r.y1 - p.y};
  switch (std::min_element(d, d + 4) - d) {
    case 0:
      return {r.x0, p.y};
    case 1:
      return {r.x1, p.y};
    case 2:
      return {p.x, r.y0};
    default:
      return {p.x, r.y1};
  }
}

// A closed line that comes round to its start and runs over its first
// points once more (as traced lines do) ends where it first comes back.
inline void DropRetracedStart(std::vector<FloatXY>& points, double tol) {
  constexpr size_t kLongestRetrace = 4;
  const size_t n = points.size();
  for (size_t back = 1; back <= kLongestRetrace && back < n / 2; ++back) {
    const size_t j = n - 1 - back;  // where the retrace would begin
    bool retraced = true;
    for (size_t i = 0; i <= back && retraced; ++i) retraced = Within(points[j + i], points[i], tol);
    if (retraced) {
      points.resize(j);
      return;
    }
  }
}

// tol: the distance below which two points are one; a line whose ends are
// one point is closed. An open line counts as ending on the rectangle when
// both ends lie within snap of it; its ends are moved onto it. Other open
// lines end inside the grid and bound no face. Each y is first scaled by
// 2^yScale (exact in doubles), r is in the scaled plane, and its sides are
// 4-byte reals; so are the scaled points, but for a y that the scaling
// takes below the normal range of 4-byte reals, which is rounded to the
// nearest. points: room to prepare the line in.
inline std::optional<PreparedLine> PrepareLineIn(std::vector<FloatXY>& points, const ContourLine& source,
                                                 int32_t level, const GridRectangle& r, double tol, double snap,
                                                 int yScale) {
  points.clear();
  points.reserve(source.points.size() + 1);
  for (const XY given : source.points) {
    const XY raw{given.x, yScale == 0 ? given.y : std::ldexp(given.y, yScale)};
    if (!std::isfinite(raw.x) || !std::isfinite(raw.y)) continue;
    const FloatXY p = FloatXY::Nearest({std::clamp(raw.x, r.x0, r.x1), std::clamp(raw.y, r.y0, r.y1)});
    if (!points.empty() && Within(p, points.back(), tol)) continue;
    points.push_back(p);
  }
  bool closed = source.closed;
  auto prepared = [&] {
    if (std::ranges::equal(points, source.points)) return PreparedLine::Viewing(source.points, closed, level);
    return PreparedLine::Owning(std::vector<FloatXY>(points.begin(), points.end()), closed, level);
  };
  // A line handed over as open that comes back to its start away from the
  // rectangle's sides is a ring all the same; one whose ends meet on the
  // sides is a loop from the rectangle, made below.
  if (!closed && points.size() > 3 && Within(points.front(), points.back(), tol) &&
      DistanceToSides(r, points.front()) > snap)
    closed = true;
  if (closed) {
    DropRetracedStart(points, tol);
    while (points.size() > 1 && Within(points.back(), points.front(), tol)) points.pop_back();
    if (points.size() < 3) return std::nullopt;
    points.push_back(points.front());
    return prepared();
  }
  if (points.size() < 2) return std::nullopt;
  const XY first = points.front(), last = points.back();
  if (DistanceToSides(r, first) > snap || DistanceToSides(r, last) > snap) return std::nullopt;
  points.front() = FloatXY::Nearest(SnapToSides(r, first));
  points.back() = FloatXY::Nearest(SnapToSides(r, last));
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 2) return std::nullopt;
  if (points.front() == points.back()) {
    // A loop from the rectangle back to the same point of it.
    if (points.size() < 4) return std::nullopt;
    closed = true;
  }
  return prepared();
}

// Each thread prepares its lines in the same room; what a long line needed
// beyond kKeptRoom points is given back after it.
inline std::optional<PreparedLine> PrepareLine(const ContourLine& source, int32_t level,
                                               const GridRectangle& r, double tol, double snap, int yScale) {
  constexpr size_t kKeptRoom = size_t{1} << 16;
  thread_local std::vector<FloatXY> room;
  std::optional<PreparedLine> line = PrepareLineIn(room, source, level, r, tol, snap, yScale);
  if (room.capacity() > kKeptRoom) std::vector<FloatXY>().swap(room);
  return line;
}

}  // namespace display
