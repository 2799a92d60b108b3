// The first pass of the polygon builder: the lines prepared, the segments
// that come too close to another one (crowded) marked, and the lines
// grouped into components whose faces are built together.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "components/display/contour_data.h"
#include "components/display/index_list.h"
#include "components/display/line_preparation.h"
#include "components/display/polygon_scale.h"
#include "components/display/segment_index.h"

namespace display {

inline constexpr int32_t kNone = -1;
// Lines, and components, handed to a thread at a time.
inline constexpr size_t kLinesPerTask = 512;

// A group of lines whose faces are built together: the rectangle with the
// open lines and all that comes near them (component 0), a closed line that
// keeps clear of every other line, or a cluster of closed lines that come
// near each other or themselves.
struct Component {
  IndexList lines;
  bool noded = false;
  XY anchor{INFINITY, INFINITY};  // its leftmost point
  IndexList faces;
  std::vector<Ring> outline;          // of a cluster: the rings around it, counter-clockwise
  std::vector<int32_t> outlineFaces;  // of a cluster: the faces just inside them
  int32_t parentFace = kNone;
};

struct LineComponents {
  std::vector<std::vector<int32_t>> crowded;  // per line, its segments that need noding
  std::vector<double> area2;                  // per closed line, twice its signed area
  std::vector<int32_t> componentOf;           // per line; kNone once its component vanished
  std::vector<Component> components;          // component 0 first, in the order of their first lines
};

// The lines with a finite level, prepared, their levels as band levels,
// their y scaled by 2^yScale into the plane of scale.
std::vector<PreparedLine> PrepareLines(const PolygonScale& scale, const std::vector<ContourLine>& lines,
                                       const std::vector<float>& levels, int yScale);

// crowding: the segment index's, found within scale.near.
LineComponents FindComponents(const PolygonScale& scale, const std::vector<PreparedLine>& lines,
                              const Crowding& crowding);

}  // namespace display
