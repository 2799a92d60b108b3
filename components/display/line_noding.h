// The noding pass of the polygon builder: a component's lines split into
// windows around their crowded segments and clean pieces, and the windows
// snap-rounded by GEOS, so that faces can be polygonized from the noded
// edges and the untouched pieces.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "components/display/crowded_windows.h"
#include "components/display/line_components.h"

namespace display {

// A clean stretch of a line with the faces on its sides (found for the
// lines of component 0).
struct Piece {
  int32_t line;
  SegmentRun run;
  int32_t left = kNone, right = kNone;
};

// Windows and pieces of the lines of a component, ready for polygonizing.
struct NodedParts {
  std::deque<std::vector<XY>> owned;  // points of the windows and pieces
  std::vector<std::span<const XY>> windows, edges;
  std::vector<XY> anchors;    // where windows meet pieces
  size_t firstNoded = 0;      // edges before it are pieces: edge i is piece i
  std::vector<Piece> pieces;  // in the order of their lines
};

// The component's lines split and their windows noded, the noded edges
// joined to the pieces at the exact points of the anchors. With withSides
// the rectangle's sides are noded with the windows. Edges point into owned
// and into the lines' points.
NodedParts NodeComponent(GEOSContextHandle_t h, const PolygonScale& scale,
                         const std::vector<PreparedLine>& lines, const LineComponents& found,
                         const Component& component, bool withSides);

// The pieces of one line among pieces in the order of their lines.
inline auto PiecesOf(const std::vector<Piece>& pieces, int32_t line) {
  return std::equal_range(pieces.begin(), pieces.end(), Piece{line, {}},
                          [](const Piece& a, const Piece& b) { return a.line < b.line; });
}

}  // namespace display
