#include "components/display/polygon_output.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "components/display/parallel_for.h"

namespace display {

namespace {

std::pair<float, float> BandValues(const std::vector<float>& levels, float step, int32_t band) {
  const int32_t n = static_cast<int32_t>(levels.size());
  float gap = 1;
  if (step > 0 && std::isfinite(step)) {
    gap = step;
  } else if (n > 1) {
    gap = INFINITY;
    for (int32_t i = 1; i < n; ++i) gap = std::min(gap, levels[i] - levels[i - 1]);
  }
  band = std::clamp(band, 0, n);
  if (band == 0) return {levels[0] - gap, levels[0]};
  if (band == n) return {levels[n - 1], levels[n - 1] + gap};
  return {levels[band - 1], levels[band]};
}

void FillPolygon(const std::vector<float>& levels, float step, const PolygonFaces& faces, Face& face,
                 const std::vector<int32_t>& position, ContourPolygon& polygon) {
  polygon.outer = std::move(face.shell);
  polygon.area = face.area;
  polygon.netArea = face.area;
  polygon.holeRings = std::move(face.holeRings);
  for (const Ring& ring : polygon.holeRings) polygon.netArea -= RingArea(ring);
  for (int32_t hole : face.holes) polygon.holes.push_back(position[hole]);
  for (int32_t c : face.children) {
    const Component& child = faces.found.components[c];
    if (child.noded) {
      polygon.holeRings.insert(polygon.holeRings.end(), child.outline.begin(), child.outline.end());
      for (const Ring& ring : child.outline) polygon.netArea -= RingArea(ring);
      for (int32_t inside : child.outlineFaces) polygon.holes.push_back(position[inside]);
    } else {
      // A closed line of its own is the shell of its one face.
      polygon.holeShells.push_back(position[child.faces[0]]);
      polygon.netArea -= faces.faces[child.faces[0]].area;
      polygon.holes.push_back(position[child.faces[0]]);
    }
  }
  std::tie(polygon.minValue, polygon.maxValue) = BandValues(levels, step, face.band);
}

}  // namespace

std::vector<ContourPolygon> OutputPolygons(const std::vector<float>& levels, float step,
                                           std::vector<PreparedLine>& lines, PolygonFaces faces) {
  std::vector<Face>& all = faces.faces;
  const std::vector<Component>& components = faces.found.components;
  std::vector<int32_t> order = components[0].faces;
  for (size_t i = 0; i < order.size(); ++i)
    for (int32_t c : all[order[i]].children)
      order.insert(order.end(), components[c].faces.begin(), components[c].faces.end());
  std::vector<int32_t> position(all.size(), kNone);
  for (size_t i = 0; i < order.size(); ++i) position[order[i]] = static_cast<int32_t>(i);

  // A closed line that is a face hands its points over, clockwise.
  ParallelFor(all.size(), kLinesPerTask, [&](size_t begin, size_t end) {
    for (size_t f = begin; f < end; ++f)
      if (const int32_t l = all[f].ringLine; l != kNone) {
        all[f].shell.assign(lines[l].points.begin(), lines[l].points.end());
        lines[l].points = {};
        if (faces.found.area2[l] > 0) std::reverse(all[f].shell.begin(), all[f].shell.end());
      }
  });
  std::vector<ContourPolygon> polygons(order.size());
  ParallelFor(order.size(), kLinesPerTask, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      FillPolygon(levels, step, faces, all[order[i]], position, polygons[i]);
  });
  // The many small lists of the components are let go on threads too.
  std::vector<Component>& spent = faces.found.components;
  ParallelFor(spent.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c) spent[c] = Component{};
  });
  return polygons;
}

}  // namespace display
