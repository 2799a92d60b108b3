// The bands pass of the polygon builder. Bands spread from the faces at the
// grid corners, whose values are known, across the lines between faces of
// component 0; a face that nothing clean leads to gets its band from the
// levels that a path from the corner (x0, y0) to a point inside it crosses.
// Each island then lies in the face that holds it, and its faces take their
// bands from that face's band.
#pragma once

#include <array>
#include <optional>

#include "components/display/polygon_faces.h"

namespace display {

// corners: z at (x0, y0), (x1, y0), (x1, y1), (x0, y1); locator: over
// faces.faces; onThreads: whether the islands are looked up on several
// threads or on the caller's. Writes only the faces of component 0 and of
// the islands, and the islands' parents: the clusters may be framed
// meanwhile.
void BandRectangleFaces(GEOSContextHandle_t h, const PolygonScale& scale, const std::vector<float>& levels,
                        const std::optional<std::array<float, 4>>& corners, const std::vector<PreparedLine>& lines,
                        bool onThreads, FaceLocator& locator, PolygonFaces& faces);

}  // namespace display
