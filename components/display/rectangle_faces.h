// The faces of the grid rectangle cut by the open lines and all that comes
// near them (component 0). Component 0 holds most of the points and, apart
// from its noded stretches, nothing that needs noding: its faces are traced,
// and polygonized by GEOS only where tracing gives up. Regions that hang
// from the rest by one point at most (islands) become components of their
// own and are framed apart.
#pragma once

#include "components/display/polygon_faces.h"

namespace display {

// The faces of component 0 first, largest first, then those of the islands
// (the components from found.components.size() on).
PolygonFaces FaceRectangle(GEOSContextHandle_t h, const PolygonScale& scale,
                           const std::vector<PreparedLine>& lines, LineComponents found);

}  // namespace display
