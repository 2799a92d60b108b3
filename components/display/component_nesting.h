// The nesting pass of the polygon builder: each closed line that keeps
// clear of the others, and each cluster, lies in the face just left of its
// leftmost point, found by a ray towards −x to the first line of another
// component it meets. A closed line becomes a face of its own, one band
// across its level from the face around it.
#pragma once

#include <future>

#include "components/display/polygon_faces.h"

namespace display {

// Where the ray from a component's leftmost point towards −x meets the
// first line of another component.
struct RayHit {
  bool found = false;
  bool upward = false;  // the segment met runs towards +y
  SegmentRef segment{};
};

// The rays of the components nested by them (closed lines and clusters),
// cast from the components as FindComponents made them.
std::vector<RayHit> CastNestingRays(const LineComponents& found, const SegmentIndex& index);

// Casts again, once the clusters are faced, the rays that met a line of a
// component that vanished since.
void RecastVanished(const PolygonFaces& faces, SegmentIndexOnDemand& index, std::vector<RayHit>& hits);

// The components that FindComponents made, after component 0, in the
// order of their leftmost points: what holds a component, and what lies
// left of it, comes before it. Their anchors are read at once; the sort
// runs on a thread of its own while the caller goes on (on one thread,
// when the result is got).
std::future<std::vector<int32_t>> StartNestingOrder(const LineComponents& found);

// order: as StartNestingOrder gives it; locator: over faces.faces.
void NestComponents(const GridRectangle& r, int32_t bandCount, const std::vector<PreparedLine>& lines,
                    const std::vector<RayHit>& hits, const std::vector<int32_t>& order, FaceLocator& locator,
                    PolygonFaces& faces);

}  // namespace display
