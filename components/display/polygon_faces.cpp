#include "components/display/polygon_faces.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace display {

void AddFaces(std::vector<PolygonizedFace>& faces, Component& c, std::vector<Face>& all) {
  const int32_t first = static_cast<int32_t>(all.size());
  std::vector<int32_t> everyFace(faces.size());
  std::iota(everyFace.begin(), everyFace.end(), 0);
  std::vector<std::vector<int32_t>> inHoles = FacesInHoles(faces, everyFace, first);
  for (int32_t f = 0; f < static_cast<int32_t>(faces.size()); ++f) {
    c.faces.push_back(first + f);
    Face& face = all.emplace_back();
    face.holes = std::move(inHoles[f]);
    face.area = faces[f].area;
    face.shell = std::move(faces[f].shell);
    face.box = Box(face.shell);
    face.holeRings = std::move(faces[f].holes);
  }
}

std::vector<std::vector<int32_t>> FacesInHoles(const std::vector<PolygonizedFace>& faces,
                                               std::span<const int32_t> of, int32_t first) {
  std::vector<std::vector<int32_t>> inside(of.size());
  // Every segment of the holes, reversed, to the entry of `of` whose hole it is.
  std::unordered_multimap<SegmentKey, size_t, SegmentKeyHash> holeSegments;
  Box holesBox;
  for (size_t i = 0; i < of.size(); ++i)
    for (const Ring& hole : faces[of[i]].holes)
      for (size_t k = 1; k < hole.size(); ++k) {
        holeSegments.emplace(SegmentKey{hole[k], hole[k - 1]}, i);
        holesBox.Add(hole[k - 1]);
      }
  if (holeSegments.empty()) return inside;
  // One pass over the shells, in order, so each list comes out ascending
  // and a face is listed once however many segments it shares.
  for (int32_t g = 0; g < static_cast<int32_t>(faces.size()); ++g) {
    const Ring& shell = faces[g].shell;
    for (size_t k = 1; k < shell.size(); ++k) {
      if (!holesBox.Holds(shell[k])) continue;  // no hole has this point
      const auto [begin, end] = holeSegments.equal_range({shell[k - 1], shell[k]});
      for (auto it = begin; it != end; ++it) {
        std::vector<int32_t>& list = inside[it->second];
        if (of[it->second] != g && (list.empty() || list.back() != first + g)) list.push_back(first + g);
      }
    }
  }
  return inside;
}

int32_t FaceHolding(const std::vector<Face>& all, const std::vector<int32_t>& faces, XY p) {
  for (int32_t f : faces) {
    const Face& face = all[f];
    if (!face.box.Holds(p) || !RingContains(face.shell, p)) continue;
    if (std::none_of(face.holeRings.begin(), face.holeRings.end(), [&](const Ring& hole) { return RingContains(hole, p); }))
      return f;
  }
  return kNone;
}

}  // namespace display
