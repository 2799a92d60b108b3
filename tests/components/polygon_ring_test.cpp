// A ring kept in 4-byte reals where it can be must read back as the doubles
// it was made from, and scaling its y must give what scaling those doubles,
// then keeping them, gives: in 4-byte reals exactly when every scaled
// vertex is one.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "components/display/contour_data.h"

namespace {

using display::FloatXY;
using display::PolygonRing;
using display::Ring;
using display::XY;

// The ring as kept before scaling: doubles scaled, then made a ring.
PolygonRing ScaledThenKept(Ring points, int k) {
  for (XY& p : points) p.y = std::ldexp(p.y, k);
  return PolygonRing(std::move(points));
}

TEST(PolygonRing, ScalesYAsItsDoublesWould) {
  const float tiny = std::ldexp(1.0f, -120), huge = std::ldexp(1.0f, 120);
  struct Case {
    std::string name;
    Ring points;
    int k;
  };
  const std::vector<Case> cases{
      {"4-byte reals, scaled within their range", {{0, 1.5}, {2, -3.25}, {1, 7}, {0, 1.5}}, 5},
      {"4-byte reals, scaled beyond their range", {{0, huge}, {2, 1}, {1, 2}, {0, huge}}, 20},
      {"4-byte reals, scaled below their normal range", {{0, tiny}, {2, 1}, {1, 2}, {0, tiny}}, -40},
      {"doubles that scaling makes 4-byte reals", {{0, 0x1.8p-160}, {2, 0x1p-160}, {0, 0x1.8p-160}}, 100},
      {"doubles that stay doubles", {{0, 0.1}, {2, 0.2}, {1, 0.3}, {0, 0.1}}, 3},
      {"no scale", {{0, 0.1}, {2, 1}, {0, 0.1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolygonRing ring(c.points);
    EXPECT_EQ(ring.Points(), c.points);
    ring.ScaleY(c.k);
    const PolygonRing expected = ScaledThenKept(c.points, c.k);
    ASSERT_EQ(ring.size(), expected.size());
    EXPECT_EQ(ring.Points(), expected.Points());
    for (size_t i = 0; i < ring.size(); ++i) EXPECT_EQ(ring[i], expected[i]);
  }
}

TEST(PolygonRing, KeepsDoublesWhereAPointIsNo4ByteReal) {
  const Ring mixed{{0, 0}, {1, 0.1}, {1, 1}, {0, 0}};
  const PolygonRing fromRing(mixed), fromSpan{std::span<const XY>(mixed)};
  EXPECT_EQ(fromRing.Points(), mixed);
  EXPECT_EQ(fromSpan.Points(), mixed);
  const Ring narrow{{0, 0}, {1, 0.5}, {1, 1}, {0, 0}};
  EXPECT_EQ(PolygonRing(std::span<const XY>(narrow)).Points(), narrow);
  EXPECT_EQ(PolygonRing(std::vector<FloatXY>{{0, 0}, {1, 0.5f}}).Points(), (Ring{{0, 0}, {1, 0.5}}));
}

}  // namespace
