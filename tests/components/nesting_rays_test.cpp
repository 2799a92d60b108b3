// The nesting rays are cast before the clusters are faced, when some of
// them may still vanish: once the rays that met a vanished component are
// cast again, every ray must meet what a ray cast afterwards would meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "components/display/component_nesting.h"

namespace {

using namespace display;

// Random walks across the plane, each a component of its own but for some
// in pairs; component 0 holds the first walk.
std::pair<std::vector<PreparedLine>, LineComponents> Walks() {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> anywhere(5, 95), step(-4, 4);
  std::vector<PreparedLine> lines;
  LineComponents found;
  for (int l = 0; l < 400; ++l) {
    std::vector<FloatXY> points{FloatXY::Nearest({anywhere(random), anywhere(random)})};
    for (int i = 0; i < 1 + l % 9; ++i) {
      const XY p = points.back();
      points.push_back(FloatXY::Nearest({p.x + step(random), p.y + step(random)}));
    }
    const bool joinsPrevious = l % 5 == 2;
    if (!joinsPrevious) found.components.emplace_back();
    const int32_t c = joinsPrevious ? found.componentOf.back() : static_cast<int32_t>(found.components.size()) - 1;
    Component& component = found.components[c];
    component.lines.push_back(l);
    for (const FloatXY p : points)
      if (XY(p).x < component.anchor.x) component.anchor = p;
    found.componentOf.push_back(c);
    lines.push_back(PreparedLine::Owning(std::move(points), false, 0));
  }
  return {std::move(lines), std::move(found)};
}

TEST(NestingRays, RaysCastAgainPastVanishedComponentsMeetWhatLaterRaysMeet) {
  auto [lines, found] = Walks();
  const GridRectangle r{-50, 150, -50, 150};
  const SegmentIndex index(lines, r, 0.01);
  std::vector<RayHit> hits = CastNestingRays(found, index);

  // A component in three vanishes, as clusters that vanish in noding do.
  PolygonFaces faces;
  faces.found = std::move(found);
  for (size_t c = 1; c < faces.found.components.size(); c += 3)
    for (int32_t l : faces.found.components[c].lines) faces.found.componentOf[l] = kNone;
  int metVanished = 0;
  for (const RayHit& hit : hits) metVanished += hit.found && faces.found.componentOf[hit.segment.line] == kNone;
  EXPECT_GT(metVanished, 20);
  SegmentIndexOnDemand again(lines, r, 0.01);
  RecastVanished(faces, again, hits);

  const std::vector<RayHit> later = CastNestingRays(faces.found, index);
  ASSERT_EQ(hits.size(), later.size());
  int met = 0;
  for (size_t c = 1; c < hits.size(); ++c) {
    const int32_t first = faces.found.components[c].lines[0];
    if (faces.found.componentOf[first] == kNone) continue;  // nested by nothing
    ASSERT_EQ(hits[c].found, later[c].found) << "component " << c;
    if (!later[c].found) continue;
    ++met;
    EXPECT_EQ(hits[c].segment.line, later[c].segment.line) << "component " << c;
    EXPECT_EQ(hits[c].segment.index, later[c].segment.index) << "component " << c;
  }
  EXPECT_GT(met, 100);
}

}  // namespace
