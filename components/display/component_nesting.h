// The nesting pass of the polygon builder: each closed line that keeps
// clear of the others, and each cluster, lies in the face just left of its
// leftmost point, found by a ray towards −x to the first line of another
// component it meets. A closed line becomes a face of its own, one band
// across its level from the face around it.
#pragma once

#include "components/display/polygon_faces.h"

namespace display {

PolygonFaces NestComponents(const GridRectangle& r, int32_t bandCount, const std::vector<PreparedLine>& lines,
                            const SegmentIndex& index, PolygonFaces faces);

}  // namespace display
