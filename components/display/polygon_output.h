// The last pass of the polygon builder: the faces as contour polygons, in
// list order, with the values of their bands.
#pragma once

#include "components/display/contour_data.h"
#include "components/display/polygon_faces.h"

namespace display {

// The faces of component 0, then the faces of every component after the
// face that holds it. A closed line that is a face hands its points over.
std::vector<ContourPolygon> OutputPolygons(const std::vector<float>& levels, std::vector<PreparedLine>& lines,
                                           PolygonFaces faces);

}  // namespace display
