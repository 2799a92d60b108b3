// Every piece of component 0 has a face on each side once the rectangle is
// faced: the pieces that start on the rectangle's sides, and those that
// start where a noded window meets them (its anchors), whose faces are
// found only through those points, also where the points on a side are −0.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "components/display/rectangle_faces.h"

namespace {

using namespace display;

PreparedLine OpenLine(std::vector<XY> points, int32_t level) {
  std::vector<FloatXY> narrow;
  for (XY p : points) narrow.push_back(FloatXY::Nearest(p));
  return PreparedLine::Owning(std::move(narrow), false, level);
}

TEST(RectangleFaces, EveryPieceHasItsFacesAlsoWhereItStartsAtAnAnchor) {
  const std::unique_ptr<GEOSContextHandle_t, void (*)(GEOSContextHandle_t*)> h(
      new GEOSContextHandle_t(GEOS_init_r()), [](GEOSContextHandle_t* p) {
        GEOS_finish_r(*p);
        delete p;
      });
  const PolygonScale scale(GridRectangle{0, 100, 0, 100});
  // The lines' points on the left side as +0 and as −0, which the rings
  // and the lines' first segments may hold in different bits.
  for (const double leftSide : {0.0, -0.0}) {
    SCOPED_TRACE(leftSide);
    // Pairs of lines across the rectangle, each touching the other at one
    // point (x = 20, 50 and 80), so that noded windows there cut them into
    // a piece from the left side and a piece from an anchor each.
    std::vector<PreparedLine> lines;
    for (int k = 0; k < 3; ++k) {
      const double spot = 20 + 30 * k, y = 20 + 30 * k;
      std::vector<XY> below, above;
      for (double x = 0; x <= 100; x += 5) {
        below.push_back({x == 0 ? leftSide : x, x == spot ? y : y - 5});
        above.push_back({x == 0 ? leftSide : x, x == spot ? y + 1e-6 : y + 5});
      }
      lines.push_back(OpenLine(below, 2 * k));
      lines.push_back(OpenLine(above, 2 * k + 1));
    }
    Crowding crowding;
    { const SegmentIndex index(lines, scale.r, scale.near, &crowding); }
    ASSERT_FALSE(crowding.segments.empty());
    const PolygonFaces faces = FaceRectangle(*h, scale, lines, FindComponents(scale, lines, crowding));

    int fromAnchors = 0;
    for (const Piece& piece : faces.pieces) {
      const XY start = lines[piece.line].points[piece.run.first];
      fromAnchors += !scale.OnSides(start);
      EXPECT_TRUE(piece.left != kNone && piece.right != kNone)
          << "piece of line " << piece.line << " from (" << start.x << ", " << start.y << ")";
    }
    EXPECT_GE(fromAnchors, 6);
    for (int32_t f : faces.sideFaces) EXPECT_NE(f, kNone);
  }
}

}  // namespace
