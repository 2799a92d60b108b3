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
// its shell and the counter-clockwise ones its holes, in ring order.
// Tracing gives up (and the caller polygonizes with GEOS) where the answer
// would take geometry to find: a loose end, parts that do not hang
// together or hang by one edge, a split face with several shells and
// holes, or a ring that still touches itself or encloses no area.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "components/display/geos_support.h"

namespace display {

// The faces of the edges, shells clockwise, holes counter-clockwise, without
// the unbounded face.
std::optional<std::vector<PolygonizedFace>> TraceFaces(const std::vector<std::span<const XY>>& edges);

}  // namespace display
