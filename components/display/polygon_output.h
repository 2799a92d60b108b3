// The last pass of the polygon builder: the faces as contour polygons, in
// list order, with the values of their bands.
#pragma once

#include "components/display/contour_data.h"
#include "components/display/polygon_faces.h"

namespace display {

// The faces of component 0, then the faces of every component after the
// face that holds it, with y scaled back by 2^-yScale. A closed line that
// is a face is its shell, which reads the source line's points where it
// can (see PolygonRing): the source lines must then stay as they are while
// the polygons read them. The prepared lines and the faces' rings are let
// go as the polygons take their place.
// step: the width of the bands beyond the levels, when it is a positive
// number; else the narrowest gap between levels, 1 with a single level.
std::vector<ContourPolygon> OutputPolygons(const std::vector<float>& levels, float step, int yScale,
                                           std::vector<PreparedLine> lines, PolygonFaces faces);

}  // namespace display
