// Corner cutting inside the triangles of the cell mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>

#include "contour/triangle_corner_cutting.h"
#include "tests/contour/engine_fixture.h"

namespace {

LinePoints CutLine(const Values& z, const std::vector<float>& levels, size_t line = 0) {
  auto engine = EngineWith(z, 1.0, levels);
  PrepareCrossings(*engine);
  engine->TraceLines();
  for (const TracedLine& traced : engine->TracedLines()) engine->CutCornersInTriangles(traced);
  return engine->CutLines().at(line).points;
}

// Crossings placed by hand on segment 0 of a 2 × 2 grid of nodes 0..1.
struct HandMadeLine {
  std::unique_ptr<CGridContour> engine = EngineWith({{0, 0}, {3, 3}}, 1.0);
  std::vector<LevelCrossing> crossings;

  explicit HandMadeLine(const std::vector<LinePoint>& points) {
    PrepareCrossings(*engine);
    for (const LinePoint& p : points) crossings.push_back({0, 0, p.x, p.y, 1.0});
  }
  std::optional<CContourLine> Cut(uint8_t closed = 0) {
    TracedLine traced{{}, closed};
    for (LevelCrossing& x : crossings) traced.crossings.push_back(&x);
    return TriangleCornerCutter(engine->Segments(), engine->nodes, engine->step).Cut(traced);
  }
};

}  // namespace

TEST(CornerCutting, GeometricHelpers) {
  EXPECT_NEAR(CornerCosine({1, 0}, {0, 0}, {0, 1}), 0.0, 1e-15);
  EXPECT_NEAR(CornerCosine({-1, 0}, {0, 0}, {1, 0}), -1.0, 1e-15);
  EXPECT_EQ(CornerCosine({0, 0}, {0, 0}, {1, 0}), 0.0) << "a zero arm divides by 0.0001";

  // The axis of IsBetween is y only where the span is strictly longer in y.
  EXPECT_TRUE(IsBetween({0.5, 9}, {0, 0}, {1, 1}));
  EXPECT_FALSE(IsBetween({9, 0.5}, {0, 0}, {1, 1}));
  EXPECT_TRUE(IsBetween({9, 0.5}, {0, 0}, {1, 1.5}));
  // ValueOnSegment goes along y on a 45° side.
  CGridNode u, w;
  u.x = 0, u.y = 0, u.z = 0;
  w.x = 2, w.y = 2, w.z = 4;
  EXPECT_DOUBLE_EQ(ValueOnSegment({7, 1.5}, u, w), 3.0);
  w.y = 1;
  EXPECT_DOUBLE_EQ(ValueOnSegment({1.5, 7}, u, w), 3.0);

  const LineEquation bisector = BisectorLine({0, 0}, {0, 2}, {2, 0});
  EXPECT_DOUBLE_EQ(bisector.slope, 1.0);
  const auto [m1, m2] = ArmPoints({0, 0}, {0, 2}, {4, 0}, BisectorLine({0, 0}, {0, 2}, {4, 0}));
  EXPECT_DOUBLE_EQ(m1.x, 0.0);
  EXPECT_DOUBLE_EQ(m1.y, 1.0);
  EXPECT_DOUBLE_EQ(m2.x, 1.0);
  EXPECT_NEAR(m2.y, 0.0, 1e-15);
}

TEST(CornerCutting, StraightAndDegenerateCorners) {
  HandMadeLine straight({{0, 0}, {1, 0}, {2, 0}});
  ExpectPoints(straight.Cut()->points, {{0, 0}, {2.0 / 3, 0}, {4.0 / 3, 0}, {2, 0}});

  HandMadeLine throughANode({{0.2, 0.2}, {0.2, 0.2}, {0.8, 0.6}});
  ExpectPoints(throughANode.Cut()->points, {{0.2, 0.2}, {0.2, 0.2}, {0.5, 0.4}, {0.8, 0.6}});

  HandMadeLine two({{0, 0}, {1, 0}});
  EXPECT_FALSE(two.Cut().has_value());

  // Points that would fall more than a unit outside the grid give way to
  // (A + 2B)/3 and B.
  HandMadeLine far({{-5, 0}, {-5.5, 3}, {-4, 3.2}});
  ExpectPoints(far.Cut()->points, {{-5, 0}, {-16.0 / 3, 2}, {-5.5, 3}, {-4, 3.2}});
}

TEST(CornerCutting, EveryBendBecomesTwoPoints) {
  // Open: 4 crossings give 2 · 4 − 2 points.
  EXPECT_EQ(CutLine({{0, 0}, {3, 3}}, {1}).size(), 6u);
  // Closed: 8 crossings give 2 · 8 + 1 points, the last equal to the first.
  const LinePoints ring = CutLine({{0, 0, 0}, {0, 9, 0}, {0, 0, 0}}, {5});
  ASSERT_EQ(ring.size(), 17u);
  EXPECT_EQ(ring.back().x, ring.front().x);
  EXPECT_EQ(ring.back().y, ring.front().y);
  // Around the peak the first bends find their bulge point at an end of
  // the crossed side or at the far node (worked through the corner rule).
  ExpectPoints({ring.begin(), ring.begin() + 6}, {{0.91068972086959832, 0.55506117908787544},
                                                  {1.0892110454891466, 0.55506117908787544},
                                                  {1.2223081043225006, 0.62917716033872151},
                                                  {1.3706907532160972, 0.77775790221352237},
                                                  {1.4444841254582663, 0.91075738027529951},
                                                  {1.4444047810509451, 1.0892029916108186}});
}

TEST(CornerCutting, SharpBendsPlaceTheirPointsOnTheTangentThroughTheCrossing) {
  // Every bend of this ring finds its bulge point on a side of the
  // triangle beyond it; the points below follow the corner rule step by step.
  const LinePoints ring = CutLine({{0, 1, 0}, {2, 9, 4}, {0, 3, 0}}, {5});
  ExpectPoints(ring, {{0.8936408392413161, 0.50490800631521116},
                      {1.106359160758684, 0.49384042922921945},
                      {1.233844992285801, 0.56025084364212685},
                      {1.4940894932872262, 0.71181467078484362},
                      {1.795822411559451, 0.90909197998899316},
                      {1.8041775884405489, 1.0909080200109997},
                      {1.5585042396089281, 1.2715568693716108},
                      {1.2430989668039047, 1.5300463370412092},
                      {1.1008424606058389, 1.6721206194788107},
                      {0.89915753939416143, 1.6612127138545227},
                      {0.7385415607879956, 1.4860653605672054},
                      {0.53352395363897398, 1.2418691250058216},
                      {0.42293484848562923, 1.0960928835588124},
                      {0.43257301989777558, 0.9039071164411876},
                      {0.56694888620832096, 0.75082317559831901},
                      {0.7652714810704766, 0.5813971916804791},
                      {0.8936408392413161, 0.50490800631521116}});
  // The crossing on the first bend, (1, 0.49937...), is the middle of its two
  // points: they lie symmetric about the bisector on the tangent through it.
  EXPECT_NEAR((ring[0].x + ring[1].x) / 2, 1.0, 1e-12);
  EXPECT_NEAR((ring[0].y + ring[1].y) / 2, 0.4993742177722153, 1e-12);
}

// Lines longer than a piece are cut by pieces on several threads, the
// others a line at a time: every cut line is the line cut whole.
TEST(CornerCutting, LongLinesCutByPiecesOnThreadsAreTheLinesCutWhole) {
  // A cone: closed rings around its top, and open arcs of radius 152 to 168
  // that the first row cuts.
  Values cone(320, std::vector<double>(420));
  for (size_t r = 0; r < cone.size(); ++r)
    for (size_t c = 0; c < cone[r].size(); ++c)
      cone[r][c] = std::hypot(static_cast<double>(r) - 150.3, static_cast<double>(c) - 210.3);
  auto engine = EngineWith(cone, 4.0);
  PrepareCrossings(*engine);
  engine->TraceLines();
  const std::vector<TracedLine>& traced = engine->TracedLines();
  const TriangleCornerCutter cutter(engine->Segments(), engine->nodes, engine->step);
  setenv("ZARVO_THREADS", "4", 1);
  CutLineBlock block(traced);
  cutter.CutInto(traced, block);
  unsetenv("ZARVO_THREADS");

  bool longRing = false, longArc = false;
  for (size_t i = 0; i < traced.size(); ++i) {
    const std::optional<CContourLine> whole = cutter.Cut(traced[i]);
    ASSERT_EQ(block.Made(i), whole.has_value()) << "line " << i;
    if (!whole) continue;
    ASSERT_EQ(block.Level(i), whole->level) << "line " << i;
    if (traced[i].crossings.size() - 2 > TriangleCornerCutter::kBendsPerPiece)
      (traced[i].closed ? longRing : longArc) = true;
    const std::span<const LinePoint> got = block.Points(i);
    ASSERT_EQ(got.size(), whole->points.size()) << "line " << i;
    for (size_t p = 0; p < got.size(); ++p)
      ASSERT_TRUE(got[p].x == whole->points[p].x && got[p].y == whole->points[p].y)
          << "line " << i << " point " << p;
  }
  EXPECT_TRUE(longRing) << "a ring of several pieces";
  EXPECT_TRUE(longArc) << "an arc of several pieces";
}

// The third side of a triangle from two of its sides, and the common link of
// any other two segments, as the links of both name them: every pair of
// segments of a small mesh, its border included.
TEST(CornerCutting, ThirdSideIsTheFirstLinkThatBothSegmentsShare) {
  auto engine = EngineWith({{0, 1, 2, 3}, {1, 3, 2, 0}, {2, 0, 1, 3}}, 1.0);
  PrepareCrossings(*engine);
  const TriLineMesh& mesh = engine->Segments();
  const TriangleCornerCutter cutter(mesh, engine->nodes, engine->step);
  const SegmentIndex segments = static_cast<SegmentIndex>(mesh.Rows() * mesh.Cols() * 6);
  int sharingATriangle = 0;
  for (SegmentIndex g = 0; g < segments; ++g)
    for (SegmentIndex h = 0; h <= segments; ++h) {
      const std::array<SegmentIndex, 4> ofG = mesh.Links(g), ofH = mesh.Links(h);
      SegmentIndex common = kNoSegment;
      for (const SegmentIndex s : ofG)
        if (s != kNoSegment && std::find(ofH.begin(), ofH.end(), s) != ofH.end()) {
          common = s;
          break;
        }
      ASSERT_EQ(cutter.ThirdSide(g, h), common) << "segments " << g << " and " << h;
      if (mesh.Exists(h) && std::find(ofG.begin(), ofG.end(), h) != ofG.end()) ++sharingATriangle;
    }
  EXPECT_GT(sharingATriangle, 100);
}

// The third side's ends, taken from those of two sides of its triangle, are
// the mesh's own ends of the third side, bit for bit; any other pair gives
// those of their common link. A moved node keeps the centres off a shared
// axis.
TEST(CornerCutting, ThirdSideEndsAreTheMeshEndsOfTheThirdSide) {
  auto engine = EngineWith({{0, 1, 2, 3}, {1, 3, 2, 0}, {2, 0, 1, 3}}, 1.0);
  engine->nodes(1, 2).x = 2.3;
  engine->nodes(1, 2).y = 0.9;
  PrepareCrossings(*engine);
  const TriLineMesh& mesh = engine->Segments();
  const TriangleCornerCutter cutter(mesh, engine->nodes, engine->step);
  const SegmentIndex segments = static_cast<SegmentIndex>(mesh.Rows() * mesh.Cols() * 6);
  auto same = [](const MeshPoint& p, const MeshPoint& q) {
    return std::bit_cast<std::array<uint64_t, 3>>(p) == std::bit_cast<std::array<uint64_t, 3>>(q);
  };
  int withEnds = 0;
  for (SegmentIndex g = 0; g < segments; ++g)
    for (SegmentIndex h = 0; h < segments; ++h) {
      if (!mesh.Exists(g) || !mesh.Exists(h)) continue;
      const SegmentIndex third = cutter.ThirdSide(g, h);
      const auto ends = cutter.ThirdSideEnds(g, h);
      ASSERT_EQ(ends.has_value(), third != kNoSegment && mesh.Exists(third)) << g << " and " << h;
      if (!ends) continue;
      ++withEnds;
      ASSERT_TRUE(same(ends->first, mesh.End0(third)) && same(ends->second, mesh.End1(third)))
          << "segments " << g << " and " << h;
    }
  EXPECT_GT(withEnds, 100);
}
