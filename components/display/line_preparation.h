// The first stage of the polygon builder: the component's lines as the
// builder needs them. Points are clamped into the grid rectangle, points
// closer together than the 4-byte coordinates resolve are merged, closed
// lines repeat their first point at the end, and open lines end on the
// rectangle. Lines that can bound no face are left out.
#pragma once

#include <emmintrin.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The points a line is prepared into. Most lines come through preparing
// as they went in: while the points made are the source's own, bit for
// bit, they are only counted; from the first that differs they are copied
// into room and made there. Reads and writes as a vector would.
class PreparingPoints {
 public:
  PreparingPoints(std::span<const FloatXY> source, std::vector<FloatXY>& room)
      : source_(source), room_(room) {
    room_.clear();
  }

  size_t size() const { return copied_ ? room_.size() : viewed_; }
  bool empty() const { return size() == 0; }
  FloatXY operator[](size_t i) const { return copied_ ? room_[i] : source_[i]; }
  FloatXY front() const { return (*this)[0]; }
  FloatXY back() const { return (*this)[size() - 1]; }

  void push_back(FloatXY p) {
    if (!copied_) {
      if (viewed_ < source_.size() && Same(source_[viewed_], p)) {
        ++viewed_;
        return;
      }
      Copy();
    }
    room_.push_back(p);
  }
  // The source's points at … at + count − 1, pushed back one by one.
  void Append(size_t at, size_t count) {
    if (!copied_ && viewed_ == at) {
      viewed_ += count;
    } else if (copied_) {
      room_.insert(room_.end(), source_.begin() + static_cast<ptrdiff_t>(at),
                   source_.begin() + static_cast<ptrdiff_t>(at + count));
    } else {
      for (size_t i = at; i < at + count; ++i) push_back(source_[i]);
    }
  }
  // Whether the last point is the source's point i, bit for bit.
  bool EndsWith(size_t i) const { return !empty() && Same(back(), source_[i]); }
  void pop_back() { copied_ ? room_.pop_back() : void(--viewed_); }
  void resize(size_t n) {  // to fewer points
    copied_ ? room_.resize(n) : void(viewed_ = n);
  }
  void SetFront(FloatXY p) { Set(0, p); }
  void SetBack(FloatXY p) { Set(size() - 1, p); }
  // Merges runs of equal points into one.
  void EraseRepeats() {
    if (!copied_) {
      const std::span<const FloatXY> viewed = source_.first(viewed_);
      if (std::adjacent_find(viewed.begin(), viewed.end()) == viewed.end()) return;
      Copy();
    }
    room_.erase(std::unique(room_.begin(), room_.end()), room_.end());
  }

  // The source's points when they came through whole, else a copy.
  PreparedLine Prepared(bool closed, int32_t level) const {
    if (copied_ ? std::ranges::equal(room_, source_) : viewed_ == source_.size())
      return PreparedLine::Viewing(source_, closed, level);
    const std::span<const FloatXY> made = copied_ ? std::span<const FloatXY>(room_) : source_.first(viewed_);
    return PreparedLine::Owning(std::vector<FloatXY>(made.begin(), made.end()), closed, level);
  }

 private:
  static bool Same(FloatXY a, FloatXY b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  void Copy() {
    room_.reserve(source_.size() + 1);
    room_.assign(source_.begin(), source_.begin() + static_cast<ptrdiff_t>(viewed_));
    copied_ = true;
  }
  void Set(size_t i, FloatXY p) {
    if (!copied_) {
      if (Same(source_[i], p)) return;
      Copy();
    }
    room_[i] = p;
  }

  std::span<const FloatXY> source_;
  std::vector<FloatXY>& room_;
  size_t viewed_ = 0;
  bool copied_ = false;
};

// How many points from k on (k > 0) each lie in r and farther than tol
// from the point before: with the points before them kept as they are,
// such points are kept as they are too. The test is Within's and the
// clamp's, two coordinates at a time.
inline size_t PointsKeptAsTheyAre(std::span<const FloatXY> points, size_t k, const GridRectangle& r,
                                  double tol) {
  const __m128d low = _mm_set_pd(r.y0, r.x0), high = _mm_set_pd(r.y1, r.x1), tol2 = _mm_set1_pd(tol * tol);
  auto load = [&](size_t i) {
    return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&points[i]))));
  };
  __m128d before = load(k - 1);
  size_t i = k;
  for (; i < points.size(); ++i) {
    const __m128d at = load(i);
    const __m128d inside = _mm_and_pd(_mm_cmpge_pd(at, low), _mm_cmple_pd(at, high));
    const __m128d d = _mm_sub_pd(at, before), d2 = _mm_mul_pd(d, d);
    const __m128d near = _mm_cmplt_pd(_mm_add_pd(d2, _mm_shuffle_pd(d2, d2, 1)), tol2);
    if (_mm_movemask_pd(inside) != 3 || (_mm_movemask_pd(near) & 1) != 0) break;
    before = at;
  }
  return i - k;
}

// A closed line that comes round to its start and runs over its first
// points once more (as traced lines do) ends where it first comes back.
template <class Points>
void DropRetracedStart(Points& points, double tol) {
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
// nearest. room: where the line is prepared when it does not come through
// as it is.
inline std::optional<PreparedLine> PrepareLineIn(std::vector<FloatXY>& room, const ContourLine& source,
                                                 int32_t level, const GridRectangle& r, double tol,
                                                 double snap, int yScale) {
  const std::span<const FloatXY> from = source.points;
  PreparingPoints points(from, room);
  for (size_t k = 0; k < from.size(); ++k) {
    if (yScale == 0 && k > 0 && points.EndsWith(k - 1)) {
      const size_t kept = PointsKeptAsTheyAre(from, k, r, tol);
      points.Append(k, kept);
      if ((k += kept) == from.size()) break;
    }
    const XY given = from[k];
    const XY raw{given.x, yScale == 0 ? given.y : std::ldexp(given.y, yScale)};
    if (!std::isfinite(raw.x) || !std::isfinite(raw.y)) continue;
    const FloatXY p = FloatXY::Nearest({std::clamp(raw.x, r.x0, r.x1), std::clamp(raw.y, r.y0, r.y1)});
    if (!points.empty() && Within(p, points.back(), tol)) continue;
    points.push_back(p);
  }
  bool closed = source.closed;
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
    return points.Prepared(closed, level);
  }
  if (points.size() < 2) return std::nullopt;
  const XY first = points.front(), last = points.back();
  if (DistanceToSides(r, first) > snap || DistanceToSides(r, last) > snap) return std::nullopt;
  points.SetFront(FloatXY::Nearest(SnapToSides(r, first)));
  points.SetBack(FloatXY::Nearest(SnapToSides(r, last)));
  points.EraseRepeats();
  if (points.size() < 2) return std::nullopt;
  if (points.front() == points.back()) {
    // A loop from the rectangle back to the same point of it.
    if (points.size() < 4) return std::nullopt;
    closed = true;
  }
  return points.Prepared(closed, level);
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
