// Level crossings on the segments of the cell mesh.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "contour/tri_line_mesh.h"
#include "tests/contour/engine_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

// The crossings of the one segment between two nodes (values stored as
// they are, without the first-row nudge).
struct OneSegment {
  // One row of two nodes has a single segment, index 0, and no cell, so the centres stay empty.
  PointGrid nodes{1, 2};
  CellCentres centres;
  TriLineMesh mesh;

  OneSegment(double z0, double z1, double step, const std::vector<float>& levels = {}) {
    nodes(0, 0).x = 0;
    // A length of 2 puts the middle of the segment at x = 1, which the position test relies on.
    nodes(0, 1).x = 2;
    nodes(0, 0).z = z0;
    nodes(0, 1).z = z1;
    // An empty level list makes the mesh use multiples of the step; a filled one takes their
    // place.
    mesh.Build(nodes, centres, step, levels);
  }
  std::vector<double> Levels() const {
    std::vector<double> levels;
    for (const LevelCrossing& x : mesh.Crossings(0)) levels.push_back(x.level);
    return levels;
  }
};

}  // namespace

TEST(LevelCrossings, MultiplesOfTheStepAboveTheLowEndUpToTheHighEnd) {
  struct Case {
    double z0, z1, step;
    std::vector<double> levels;
  };
  // The low end is left out and the high end counted, so 1 to 3 gives 2 and 3, and two segments
  // that meet at a node on a level do not both count it when one rises to it and the other rises
  // from it. Levels come in ascending order whichever end is higher.
  const Case cases[] = {
      {0.5, 3.5, 1, {1, 2, 3}},
      {3.5, 0.5, 1, {1, 2, 3}},
      {1, 3, 1, {2, 3}},
      {2.2, 2.8, 1, {}},
      {5, 5, 1, {}},
      {-2.5, 0, 1, {-2, -1, 0}},
      // Values on a multiple of a step that is no binary fraction.
      {4.3, 4.3, 0.1, {}},
      {4.3, 4.5, 0.1, {44 * 0.1, 44 * 0.1 + 0.1}},
      {4.2, 4.3, 0.1, {43 * 0.1}},
      // Values that are no numbers have no crossings.
      {std::nan(""), 3, 1, {}},
      {0, INFINITY, 1, {}},
  };
  for (const Case& c : cases) {
    OneSegment s(c.z0, c.z1, c.step);
    const std::vector<double> levels = s.Levels();
    ASSERT_EQ(levels.size(), c.levels.size()) << c.z0 << " to " << c.z1 << " step " << c.step;
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_DOUBLE_EQ(levels[i], c.levels[i]);
    // The second condition is needed because a value that is no number never equals itself.
    EXPECT_TRUE(s.nodes(0, 0).z == c.z0 || std::isnan(c.z0)) << "node values never change";
  }
}

TEST(LevelCrossings, CustomLevelsBetweenBothEnds) {
  const std::vector<float> levels = {10, 20, 30};
  struct Case {
    double z0, z1;
    std::vector<double> levels;
  };
  // From 12 to 31 the level 10 lies below the segment and 20 and 30 are crossed. From 35 to 40
  // nothing is found although 40 is a multiple of the step 10, which shows that the step plays no
  // part once levels are given.
  const Case cases[] = {{12, 31, {20, 30}}, {35, 40, {}}, {0, 5, {}}, {31, 12, {20, 30}}, {12, 15, {}}};
  for (const Case& c : cases) EXPECT_EQ(OneSegment(c.z0, c.z1, 10, levels).Levels(), c.levels) << c.z0;
}

TEST(LevelCrossings, CrossingsLieWhereTheLevelInterpolates) {
  // The multiples of 5 above 10 and up to 20 are 15 and 20. Level 15 lies (15 - 10) / (20 - 10) =
  // 0.5 of the way along a segment of length 2, so at x = 1.
  OneSegment s(10, 20, 5);
  const std::span<const LevelCrossing> x = s.mesh.Crossings(0);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[0].level, 15);
  EXPECT_DOUBLE_EQ(x[0].x, 1.0);
  EXPECT_DOUBLE_EQ(x[0].y, 0.0);
  EXPECT_DOUBLE_EQ(x[1].x, 2.0) << "a level equal to the high end lies on it";
  EXPECT_EQ(x[0].used, 0);
  EXPECT_EQ(x[0].segment, 0u);
  // Both ends have the value of the level, so the usual quotient would be 0 / 0; the middle of the
  // segment is taken instead.
  const LinePoint middle = InterpolateLevelPoint(3, 0, 0, 3, 4, 4, 3);
  EXPECT_EQ(middle.x, 2.0);
  EXPECT_EQ(middle.y, 2.0);
}

TEST(LevelCrossings, ASegmentWithTooManyCrossingsIsRefused) {
  MessageRecorder boxes;
  // 2 / 0.000001 gives 2000000 crossings, above the limit. The segment is left with none rather
  // than with a part of them, and the box names both ends, the step and the count.
  OneSegment s(0, 2, 1e-6);
  EXPECT_EQ(s.mesh.Segment(0).count, 0);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"0.000000 2.000000 0.000001 2000000 CInser error"});
  // The quotient is about 1e18, far beyond a 32-bit int. Its last digits depend on rounding, so
  // only the start and the end of the text are checked.
  OneSegment huge(0, 1e6, 1e-12);
  EXPECT_EQ(huge.mesh.Segment(0).count, 0);
  EXPECT_TRUE(boxes.Texts().back().starts_with("0.000000 1000000.000000 0.000000 1"));
  EXPECT_TRUE(boxes.Texts().back().ends_with(" CInser error"));
  // The limit itself is still allowed: 1 / 0.000001 gives exactly 1000000 crossings.
  OneSegment atTheLimit(0, 1, 1e-6);
  EXPECT_EQ(atTheLimit.mesh.Segment(0).count, 1000000);
}

TEST(LevelCrossings, SegmentsAndLinksOfTheMesh) {
  // The nodes are left blank because only the segments that exist and how they join are checked,
  // and neither depends on values.
  CGridContour engine(3, 4, 1.0, nullptr);
  engine.ComputeCellCentres(false);
  engine.PrepareTriLines();
  const TriLineMesh& mesh = engine.Segments();
  auto existing = [&](int r, int c) {
    std::vector<int> ks;
    // Each node owns up to six segments: k = 0 runs along its row, k = 1 to the next row, and k =
    // 2 to 5 join the centre of its cell to the corners. In the last row only 0 can exist, in the
    // last column only 1, and the last node owns none.
    for (int k = 0; k < 6; ++k)
      if (mesh.Exists(mesh.Index(r, c, k))) ks.push_back(k);
    return ks;
  };
  EXPECT_EQ(existing(2, 3), std::vector<int>{});
  EXPECT_EQ(existing(2, 0), std::vector<int>{0});
  EXPECT_EQ(existing(0, 3), std::vector<int>{1});
  EXPECT_EQ(existing(1, 1), (std::vector<int>{0, 1, 2, 3, 4, 5}));

  auto links = [&](int r, int c, int k) {
    std::vector<SegmentIndex> found;
    // Places without a neighbour hold kNoSegment and are skipped, so the lists below show real
    // links only, in their stored order.
    for (SegmentIndex s : mesh.Links(mesh.Index(r, c, k)))
      if (s != kNoSegment) found.push_back(s);
    return found;
  };
  // Two segments are linked when they are sides of the same triangle. A segment on the border of
  // the grid has one triangle and so two links.
  EXPECT_EQ(links(0, 1, 0), (std::vector<SegmentIndex>{mesh.Index(0, 1, 2), mesh.Index(0, 1, 3)}));
  EXPECT_EQ(links(1, 0, 1), (std::vector<SegmentIndex>{mesh.Index(1, 0, 2), mesh.Index(1, 0, 4)}));
  // Segment 5 runs from the centre to the corner shared with the next row and column. Its two
  // triangles add the segments 3 and 4 and the two outer sides, which belong to the neighbouring
  // nodes (1, 2) and (2, 1).
  EXPECT_EQ(links(1, 1, 5), (std::vector<SegmentIndex>{mesh.Index(1, 1, 3), mesh.Index(1, 1, 4),
                                                       mesh.Index(1, 2, 1), mesh.Index(2, 1, 0)}));
  EXPECT_EQ(links(0, 0, 2).size(), 4u);
  // An inner side lies between two cells: it meets 2 and 3 of its own cell and 4 and 5 of the cell
  // in the row before.
  EXPECT_EQ(links(1, 1, 0), (std::vector<SegmentIndex>{mesh.Index(1, 1, 2), mesh.Index(1, 1, 3),
                                                       mesh.Index(0, 1, 4), mesh.Index(0, 1, 5)}));
  EXPECT_EQ(links(2, 3, 0).size(), 0u) << "a segment that does not exist has no links";
  // The first row and the last column are border; the row segment of node (1, 2) has cells on both
  // sides.
  EXPECT_TRUE(mesh.IsBorderSegment(0, 2, 0));
  EXPECT_TRUE(mesh.IsBorderSegment(1, 3, 1));
  EXPECT_FALSE(mesh.IsBorderSegment(1, 2, 0));
}

// On a grid whose rows share words of the mesh's bit set and are built in
// several bands, every segment holds the crossings that a mesh of its two
// ends alone gives it, and no others are made: the rows, counted several
// segments at a time, agree with the single segments, also at values on a
// multiple of the step, within rounding of one, and without a number; each
// crossing lies, bit for bit, where its level interpolates between the
// segment's ends, on a grid of shared axes and on a skewed one.
TEST(LevelCrossings, EverySegmentOfABandedMeshHoldsTheCrossingsOfItsEnds) {
  // The empty list tests the multiples of the step, the other one the custom levels, which are
  // already in ascending order.
  const std::vector<std::vector<float>> levelLists = {{}, {-3.5f, 0.25f, 1.0f, 2.75f}};
  for (const char* threads : {"1", "4"}) {
    setenv("ZARVO_THREADS", threads, 1);
    for (const std::vector<float>& levels : levelLists)
      for (const bool skewed : {false, true}) {
        // The 23 columns share no factor with the 29 used below, so over the 37 rows each special
        // value visits every column.
        PointGrid nodes(37, 23);
        // The seed is reset for each combination, so the node values are the same and only
        // threads, levels and skew differ.
        uint32_t seed = 12345;
        for (int r = 0; r < nodes.Rows(); ++r)
          for (int c = 0; c < nodes.Cols(); ++c) {
            seed = seed * 1664525u + 1013904223u;
            // Skewed, the centres' positions are the means of their corners'.
            nodes(r, c).x = skewed ? c + 0.37 * r + 0.01 * c * c : c;
            nodes(r, c).y = skewed ? r - 0.21 * c : r;
            // The upper 24 bits are scaled to the range from -5 up to but not including 5.
            nodes(r, c).z = static_cast<double>(seed >> 8) / (1 << 24) * 10.0 - 5.0;
            const double multiple = std::round(nodes(r, c).z / 0.7) * 0.7;
            switch ((r * nodes.Cols() + c) % 29) {
              case 3:
                nodes(r, c).z = multiple;
                break;
              case 7:
                // Off the multiple by a relative 3e-13, so close that the value must be treated
                // alike whether segments are counted together or alone.
                nodes(r, c).z = multiple * (1 + 3e-13);
                break;
              case 11:
                nodes(r, c).z = multiple * (1 - 3e-13);
                break;
              case 13:
                nodes(r, c).z = std::nan("");
                break;
              case 17:
                nodes(r, c).z = INFINITY;
                break;
              case 19:
                nodes(r, c).z = -INFINITY;
                break;
              default:
                break;
            }
          }
        // Centres are not snapped here, so they too may lie close to a level and put the counting
        // to the test.
        const CellCentres centres(nodes, false, 0.7);
        TriLineMesh mesh;
        ASSERT_TRUE(mesh.Build(nodes, centres, 0.7, levels));
        size_t crossings = 0;
        for (int r = 0; r < nodes.Rows(); ++r)
          for (int c = 0; c < nodes.Cols(); ++c)
            for (int k = 0; k < 6; ++k) {
              const SegmentIndex s = mesh.Index(r, c, k);
              // An index without a segment has no ends to compare; the total at the end of the
              // loops makes sure that it holds no crossings either.
              if (!mesh.Exists(s)) continue;
              // The two ends are copied into a grid of their own, whose only segment is made
              // without neighbours or bands and so serves as the reference.
              PointGrid ends(1, 2);
              const CellCentres noCentres;
              for (const auto& [end, point] : {std::pair{0, mesh.End0(s)}, std::pair{1, mesh.End1(s)}}) {
                ends(0, end).x = point.x;
                ends(0, end).y = point.y;
                ends(0, end).z = point.z;
              }
              TriLineMesh alone;
              alone.Build(ends, noCentres, 0.7, levels);
              const std::span<const LevelCrossing> expected = alone.Crossings(0), actual = mesh.Crossings(s);
              // The sizes must agree before the loop, which uses the index of one span for the
              // other.
              ASSERT_EQ(actual.size(), expected.size())
                  << threads << " threads, segment " << r << " " << c << " " << k;
              const MeshPoint end0 = mesh.End0(s), end1 = mesh.End1(s);
              for (size_t i = 0; i < actual.size(); ++i) {
                EXPECT_EQ(actual[i].segment, s);
                EXPECT_EQ(actual[i].level, expected[i].level);
                // The position is worked out again from the full mesh's own ends, so a stored
                // position must match both this result and the reference mesh.
                const LinePoint at = LevelCrossingPoint(actual[i].level, end0, end1);
                EXPECT_EQ(std::bit_cast<uint64_t>(actual[i].x), std::bit_cast<uint64_t>(at.x));
                EXPECT_EQ(std::bit_cast<uint64_t>(actual[i].y), std::bit_cast<uint64_t>(at.y));
                // Bit for bit: an end without a number makes both no number.
                EXPECT_EQ(std::bit_cast<uint64_t>(actual[i].x), std::bit_cast<uint64_t>(expected[i].x));
                EXPECT_EQ(std::bit_cast<uint64_t>(actual[i].y), std::bit_cast<uint64_t>(expected[i].y));
              }
              crossings += actual.size();
            }
        // Guards against a mesh without crossings, for which all the comparisons above would pass
        // without testing anything.
        EXPECT_GT(crossings, 1000u);
        // The crossings of the existing segments must add up to the whole store, so none is left
        // over that belongs to no segment.
        EXPECT_EQ(crossings, mesh.AllCrossings().size());
      }
  }
  // The thread setting is removed so that it does not carry over to later tests in the process.
  unsetenv("ZARVO_THREADS");
}
