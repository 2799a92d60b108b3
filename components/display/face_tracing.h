// The faces of noded edges, traced by the order of the edges around each
// point where they meet: from each edge, the next one around the face is
// the first that turns from it counter-clockwise. Tracing needs no geometry
// beyond the edges' first segments, so it is fast on edges of many points.
//
// The faces come out ring for ring as GEOS's polygonizer gives them, so a
// caller may take either: the rings start where the first of their
// half-edges starts (edge e forwards, then backwards, in the order of the
// edges) and run with the face on their right, and a face whose boundary
// touches itself (around parts that hang from the rest by one point) is
// split at the touching points into the smallest rings, the clockwise one
// its shell and the counter-clockwise ones its holes, in ring order. As
// GEOS does, edges with a loose end are left out first, again and again
// while that leaves more loose; then each edge by which alone a part hangs
// from the rest, and the ring around the part is a hole of the face around
// it. Tracing gives up (and the caller polygonizes with GEOS) where the
// answer would take geometry to find: parts that do not hang together, a
// split face with several shells and holes, or a ring that still touches
// itself or encloses no area.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "components/display/contour_data.h"

namespace display {

// A face as the builder keeps it: the rings of a polygonized face, in
// 4-byte reals where every point of a ring is one.
struct TracedFace {
  Box box;  // of the shell
  PolygonRing shell;
  std::vector<PolygonRing> holes;
  double area = 0;  // of the shell

  TracedFace() = default;
  TracedFace(Box b, PolygonRing s, std::vector<PolygonRing> h, double a)
      : box(b), shell(std::move(s)), holes(std::move(h)), area(a) {}
  // The rings of a polygonized face, each let go as it is narrowed.
  explicit TracedFace(PolygonizedFace&& face)
      : box(face.shell), shell(std::move(face.shell)), area(face.area) {
    holes.reserve(face.holes.size());
    for (Ring& hole : face.holes) holes.emplace_back(std::move(hole));
    face.holes = {};
  }
};

// Polygonized faces as the builder keeps them, each let go as it is narrowed.
inline std::vector<TracedFace> Narrowed(std::vector<PolygonizedFace>&& faces) {
  std::vector<TracedFace> kept;
  kept.reserve(faces.size());
  for (PolygonizedFace& face : faces) kept.emplace_back(std::move(face));
  faces = {};
  return kept;
}

// An edge the faces were traced from (edges with a loose end, and those by
// which alone a part hangs, are not) and the faces on its right going forwards
// and backwards: indices into the faces, or -1 for the outer boundary.
struct TracedEdge {
  std::span<const XY> points;
  int32_t forward, backward;
};

// The faces of the edges, shells clockwise, holes counter-clockwise, without
// the unbounded face; in *traced, if given, the edges that bound them.
std::optional<std::vector<TracedFace>> TraceFaces(const std::vector<std::span<const XY>>& edges,
                                                  std::vector<TracedEdge>* traced = nullptr);

// The faces of the edges and of a frame around them apart from them (closed,
// counter-clockwise), as GEOS polygonizes the edges followed by the frame:
// the frame's face comes last, its holes the rings around the edges' parts.
// Traced where the parts hang together, or touch at a point, or hung from
// each other by edges that GEOS leaves out; where they may nest, the caller
// polygonizes.
struct TracedInFrame {
  std::vector<PolygonizedFace> faces;
  // Per face but the frame's: whether its shell shares an edge, and so the
  // edge's segments reversed, with a hole of the frame's face.
  std::vector<bool> alongOutline;
};
std::optional<TracedInFrame> TraceFacesInFrame(const std::vector<std::span<const XY>>& edges,
                                               std::span<const XY> frame);

}  // namespace display
