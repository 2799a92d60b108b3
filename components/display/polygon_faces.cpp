#include "components/display/polygon_faces.h"

#include <algorithm>
#include <unordered_map>

namespace display {

void AddFaces(std::vector<PolygonizedFace>& faces, Component& c, std::vector<Face>& all) {
  const int32_t first = static_cast<int32_t>(all.size());
  for (int32_t f = 0; f < static_cast<int32_t>(faces.size()); ++f) {
    c.faces.push_back(first + f);
    all.emplace_back().holes = FacesInHoles(faces, f, first);
  }
  for (int32_t f = 0; f < static_cast<int32_t>(faces.size()); ++f) {
    Face& face = all[first + f];
    face.area = faces[f].area;
    face.shell = std::move(faces[f].shell);
    face.holeRings = std::move(faces[f].holes);
  }
}

std::vector<int32_t> FacesInHoles(const std::vector<PolygonizedFace>& faces, int32_t f, int32_t first) {
  std::vector<int32_t> inside;
  if (faces[f].holes.empty()) return inside;
  std::unordered_map<SegmentKey, int32_t, SegmentKeyHash> holeSegments;
  for (const Ring& hole : faces[f].holes)
    for (size_t k = 1; k < hole.size(); ++k) holeSegments.emplace(SegmentKey{hole[k], hole[k - 1]}, 0);
  for (int32_t g = 0; g < static_cast<int32_t>(faces.size()); ++g) {
    const Ring& shell = faces[g].shell;
    for (size_t k = 1; g != f && k < shell.size(); ++k)
      if (holeSegments.count({shell[k - 1], shell[k]})) {
        inside.push_back(first + g);
        break;
      }
  }
  return inside;
}

int32_t FaceHolding(const std::vector<Face>& all, const std::vector<int32_t>& faces, XY p) {
  for (int32_t f : faces) {
    const Face& face = all[f];
    if (!Box(face.shell).Holds(p) || !RingContains(face.shell, p)) continue;
    if (std::none_of(face.holeRings.begin(), face.holeRings.end(), [&](const Ring& hole) { return RingContains(hole, p); }))
      return f;
  }
  return kNone;
}

}  // namespace display
