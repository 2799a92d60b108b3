// The bands pass of the polygon builder. Bands spread from the faces at the
// grid corners, whose values are known, across the lines between faces of
// component 0; a face that nothing clean leads to gets its band from the
// levels that a path from the corner (x0, y0) to a point inside it crosses.
// Each island then lies in the face that holds it, and its faces take their
// bands from that face's band.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "components/display/polygon_faces.h"

namespace display {

// Bands the faces of component 0 as it is made, on all threads, then nests
// the islands with NestIslands.
class RectangleBands {
 public:
  // corners: z at (x0, y0), (x1, y0), (x1, y1), (x0, y1); locator: over
  // faces.faces. The objects must outlive this one.
  RectangleBands(GEOSContextHandle_t h, const PolygonScale& scale, const std::vector<float>& levels,
                 const std::optional<std::array<float, 4>>& corners, const std::vector<PreparedLine>& lines,
                 FaceLocator& locator, PolygonFaces& faces);

  // Each island in the face that holds it, with bands from that face's.
  // onThreads: whether the islands are looked up on several threads or on
  // the caller's. Writes only the faces of the islands and their parents:
  // the clusters may be framed meanwhile.
  void NestIslands(bool onThreads);

 private:
  int32_t BandCount() const { return static_cast<int32_t>(levels_.size()) + 1; }
  void AssignRectangleBands(const std::optional<std::array<float, 4>>& corners);
  std::vector<int32_t> IslandParents(size_t first, const std::vector<int32_t>& outlined, bool onThreads);
  void NestIsland(int32_t c, int32_t parent);
  void FindBandsFromCorner(const std::vector<int32_t>& unbanded);
  std::vector<std::vector<int32_t>> LevelsCrossedFromCorner(std::span<const XY> points) const;
  XY PointInside(const Face& face) const;

  GEOSContextHandle_t h_;
  const GridRectangle& r_;
  const std::vector<float>& levels_;
  const std::vector<PreparedLine>& lines_;
  PolygonFaces& faces_;
  FaceLocator& locator_;
  std::unordered_map<int32_t, int32_t> fromCorner_;  // by face
  int32_t cornerBand_ = 0;                           // the band at (x0, y0)
};

}  // namespace display
