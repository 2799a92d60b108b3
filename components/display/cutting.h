// Lines and polygons cut along the frame area: the parts that lie inside it,
// each carrying its source's level or band and colours.
#pragma once

#include <vector>

#include "components/display/contour_data.h"
#include "components/display/frames.h"

namespace display {

std::vector<CutLine> CutLinesAlongFrames(GEOSContextHandle_t h, const std::vector<ContourLine>& lines,
                                         FrameSet& frames);
std::vector<CutPolygon> CutPolygonsAlongFrames(GEOSContextHandle_t h,
                                               const std::vector<ContourPolygon>& polygons, FrameSet& frames);

}  // namespace display
