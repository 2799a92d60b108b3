// What the component keeps: contour lines as handed over, the polygons built
// from them, and the lines and polygons cut along the frames.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "components/display/geos_support.h"
#include "platform/framework/line_point_arena.h"

namespace display {

constexpr int32_t kDefaultFill = 0xFFFFFF;
constexpr int32_t kDefaultBorder = 0x000000;
constexpr int32_t kSolidFill = -1;

// A line's points in 4-byte reals, from the arena open on the thread that
// receives them.
using FloatLinePoints = std::vector<FloatXY, LinePointAllocator<FloatXY>>;

struct ContourLine {
  float level = 0;
  bool closed = false;
  int32_t colour = 0;
  int32_t size = 1;
  FloatLinePoints points;  // as the component receives them, in 4-byte reals
};

// A ring of a contour polygon as the component keeps it, and of a face as
// the polygon builder keeps it: in 4-byte reals, in half the room of a
// Ring, when every vertex is one (as the builder's vertices are); else in
// doubles. A ring may instead read the points of a closed line that the
// component keeps, first to last or last to first, until it is made to own
// them: the line must stay as it is until then.
class PolygonRing {
 public:
  PolygonRing() = default;
  static PolygonRing Reading(std::span<const FloatXY> line, bool reversed) {
    PolygonRing ring;
    if (!line.empty()) ring.points_ = Read{line.data(), line.size(), reversed};
    return ring;
  }
  explicit PolygonRing(std::vector<FloatXY> points) : points_(std::move(points)) {}
  explicit PolygonRing(Ring points) {
    if (!AllNarrow(points)) {
      points_ = std::move(points);
      return;
    }
    Narrow(points);
  }
  explicit PolygonRing(std::span<const XY> points) {
    if (AllNarrow(points))
      Narrow(points);
    else
      points_ = Ring(points.begin(), points.end());
  }
  size_t size() const {
    if (const auto* narrow = std::get_if<Narrowed>(&points_)) return narrow->size();
    if (const auto* read = std::get_if<Read>(&points_)) return read->size;
    return std::get<Ring>(points_).size();
  }
  XY operator[](size_t i) const {
    if (const auto* narrow = std::get_if<Narrowed>(&points_)) return (*narrow)[i];
    if (const auto* read = std::get_if<Read>(&points_)) return read->first[read->reversed ? read->size - 1 - i : i];
    return std::get<Ring>(points_)[i];
  }
  Ring Points() const {
    if (const auto* narrow = std::get_if<Narrowed>(&points_)) return Ring(narrow->begin(), narrow->end());
    if (const auto* read = std::get_if<Read>(&points_)) {
      const std::span<const FloatXY> line(read->first, read->size);
      return read->reversed ? Ring(line.rbegin(), line.rend()) : Ring(line.begin(), line.end());
    }
    return std::get<Ring>(points_);
  }

  // Whether the ring reads a line's points.
  bool Reads() const { return std::holds_alternative<Read>(points_); }
  // A ring that reads a line's points takes a copy of them.
  void Own() {
    const auto* read = std::get_if<Read>(&points_);
    if (!read) return;
    const std::span<const FloatXY> line(read->first, read->size);
    points_ = read->reversed ? Narrowed(line.rbegin(), line.rend()) : Narrowed(line.begin(), line.end());
  }

  // Every y times 2^k; the ring stays in 4-byte reals when every scaled
  // vertex is one (as a ring of doubles scaled, then kept, would be).
  void ScaleY(int k) {
    if (k == 0) return;
    Own();
    if (auto* narrow = std::get_if<Narrowed>(&points_)) {
      const bool stays = std::all_of(narrow->begin(), narrow->end(),
                                     [k](FloatXY p) { return FloatXY::Holds(std::ldexp(double{p.fy}, k)); });
      if (stays) {
        for (FloatXY& p : *narrow) p.fy = static_cast<float>(std::ldexp(double{p.fy}, k));
        return;
      }
      points_ = Ring(narrow->begin(), narrow->end());
    }
    Ring& wide = std::get<Ring>(points_);
    for (XY& p : wide) p.y = std::ldexp(p.y, k);
    if (AllNarrow(wide)) {
      const Ring scaled = std::move(wide);
      Narrow(scaled);
    }
  }

 private:
  using Narrowed = std::vector<FloatXY>;
  // The points of a closed line, read first to last or last to first.
  struct Read {
    const FloatXY* first;
    size_t size;
    bool reversed;
  };

  static bool AllNarrow(std::span<const XY> points) {
    return std::all_of(points.begin(), points.end(), [](XY p) { return FloatXY::Holds(p); });
  }
  void Narrow(std::span<const XY> points) {
    Narrowed narrow;
    narrow.reserve(points.size());
    for (const XY p : points) narrow.push_back(FloatXY::Nearest(p));
    points_ = std::move(narrow);
  }

  std::variant<Narrowed, Ring, Read> points_;
};

// One face: its outer ring (clockwise with y up, closed) and its holes,
// filled by the faces directly inside it, which are polygons of the same
// list too. A hole that one such polygon fills is its outer ring (named in
// holeShells, not copied); the ring around several is in holeRings
// (counter-clockwise).
struct ContourPolygon {
  PolygonRing outer;
  std::vector<int32_t> holeShells;
  std::vector<PolygonRing> holeRings;
  std::vector<int32_t> holes;  // indices of the polygons that fill the holes
  float minValue = 0, maxValue = 0;
  double area = 0;     // of the outer ring
  double netArea = 0;  // less the holes
  int32_t fill = kDefaultFill, border = kDefaultBorder, hatch = kSolidFill;
  bool maskVisible = true;
};

// Every ring of a polygon's holes.
inline std::vector<const PolygonRing*> HoleRingsOf(const ContourPolygon& polygon,
                                                   const std::vector<ContourPolygon>& all) {
  std::vector<const PolygonRing*> rings;
  rings.reserve(polygon.holeShells.size() + polygon.holeRings.size());
  for (int32_t p : polygon.holeShells) rings.push_back(&all[p].outer);
  for (const PolygonRing& ring : polygon.holeRings) rings.push_back(&ring);
  return rings;
}

struct CutLine {
  double level;
  int32_t colour, size;
  std::vector<XY> points;
};

struct CutPolygon {
  Ring outer;
  std::vector<Ring> holeRings;
  double minValue, maxValue;
  int32_t fill, border, hatch;
};

}  // namespace display
