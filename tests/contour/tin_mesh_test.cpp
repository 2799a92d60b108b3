// The triangle-mesh contourer: the mesh it builds, the lines it traces, the
// smoothing of sparse matrices, and the level lists of its host.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "contour/tin_contour_engine.h"
#include "contour/tin_contour_host.h"
#include "tests/support/message_recorder.h"

namespace {

// Keeps the order in which the edge stores its marks, so comparing the result with a list also
// checks that the levels run upwards.
std::vector<float> MarkLevels(const CTinContourEngine& mesh, const TinMeshEdge& e) {
  std::vector<float> levels;
  for (const LevelMark& m : mesh.Marks(e)) levels.push_back(m.level);
  return levels;
}

// The edge between two nodes (indices into the engine's node store).
const TinMeshEdge* EdgeBetween(const CTinContourEngine& mesh, int32_t a, int32_t b) {
  // Matches the ends either way round, because which node becomes end0 depends on the triangle
  // that made the edge first. The result points into the engine's own edge store, so fetch it
  // again after adding triangles.
  for (const TinMeshEdge& e : mesh.Edges())
    if ((e.end0 == a && e.end1 == b) || (e.end0 == b && e.end1 == a)) return &e;
  return nullptr;
}

// A mesh of free points (x, y, value) and triangles, with levels.
struct FreeMesh {
  // The levels go in before any triangle, because AddTriangle marks each new edge with the levels
  // known at that moment. The 2 × 2 grid receives no values; it is there only because an engine
  // needs one.
  FreeMesh(std::vector<std::array<float, 3>> points, std::vector<float> levels) : mesh(2, 2, 0, 1, 0, 1) {
    for (float level : levels) mesh.AddLevel(level);
    for (const auto& p : points) mesh.AddPoint(p[0], p[1], p[2]);
    // The engine writes through this pointer into the sibling member, so a FreeMesh has to stay
    // where it was made: a copy's engine would still point at the first one's vector.
    mesh.lines = &lines;
  }
  // AddTriangle takes point indices from 0, while edges hold node indices: point 1 is node 6.
  int32_t NodeOfPoint(int32_t i) const { return 4 + 1 + i; }  // after 2 × 2 nodes and one centre
  // Call after the last AddTriangle: an edge is on the rim or not depending on all the triangles
  // around it, and open lines start from rim edges.
  void Run() {
    mesh.MarkBoundaryEdges();
    mesh.TraceAllLevels();
  }
  CTinContourEngine mesh;
  std::vector<CContourLine> lines;
};

// A sparse matrix from rows of values (row 0 first); NAN means no value.
struct SparseMesh {
  // The extents run from 0 to columns − 1 and from 0 to rows − 1, so nodes lie one unit apart and
  // a node's x and y equal its column and row. The first row sets the width, so there must be at
  // least one row.
  SparseMesh(std::vector<std::vector<float>> values, std::vector<float> levels)
      : mesh(static_cast<int32_t>(values.size()), static_cast<int32_t>(values[0].size()), 0,
             static_cast<float>(values[0].size() - 1), 0, static_cast<float>(values.size() - 1)) {
    for (float level : levels) mesh.AddLevel(level);
    for (size_t r = 0; r < values.size(); ++r)
      for (size_t c = 0; c < values[r].size(); ++c)
        if (!std::isnan(values[r][c]))
          mesh.SetNodeValue(static_cast<int32_t>(r), static_cast<int32_t>(c), values[r][c]);
    mesh.lines = &lines;
  }
  // The order matters: the triangles need the cell centres, the boundary marks need all the
  // triangles, and tracing needs both the marks and the boundary.
  void Run() {
    mesh.ComputeCellCentres();
    mesh.BuildCellTriangles();
    mesh.MarkBoundaryEdges();
    mesh.TraceAllLevels();
  }
  int32_t Node(int32_t r, int32_t c) const { return r * mesh.Cols() + c; }
  // Centres are stored after all grid nodes, row by row, one fewer per row than there are columns.
  // With 2 rows and 3 columns, the centre of cell (0, 1) is node 6 + 0 + 1 = 7.
  int32_t CentreNode(int32_t r, int32_t c) const {
    return mesh.Rows() * mesh.Cols() + r * (mesh.Cols() - 1) + c;
  }
  CTinContourEngine mesh;
  std::vector<CContourLine> lines;
};

}  // namespace

TEST(TinMesh, CellsWithALevelInsideGetACentreAndFourTriangles) {
  // Every corner equals the level, so the level does not pass between them and the cell stays
  // without centre or triangles.
  SparseMesh flat({{1, 1}, {1, 1}}, {1});
  flat.mesh.ComputeCellCentres();
  flat.mesh.BuildCellTriangles();
  EXPECT_FALSE(flat.mesh.Centre(0, 0).HasValue());
  EXPECT_TRUE(flat.mesh.Triangles().empty());

  SparseMesh cell({{0, 10}, {0, 10}}, {5});  // (0,0) = 0, (0,1) = 10, (1,0) = 0, (1,1) = 10
  cell.mesh.ComputeCellCentres();
  cell.mesh.BuildCellTriangles();
  EXPECT_EQ(cell.mesh.Centre(0, 0).z, 5.0f + 0.001f);
  ASSERT_EQ(cell.mesh.Triangles().size(), 4u);
  // Four sides and four spokes to the centre; each spoke is shared by two triangles and stored
  // once.
  ASSERT_EQ(cell.mesh.Edges().size(), 8u);
  const int32_t c = cell.CentreNode(0, 0);
  struct Expect {
    int32_t a, b;
    std::vector<float> marks;
  } edges[] = {
      {cell.Node(0, 0), cell.Node(0, 1), {5}},
      {cell.Node(1, 1), cell.Node(1, 0), {5}},
      {cell.Node(0, 0), c, {5}},
      {cell.Node(1, 0), c, {5}},
      {cell.Node(0, 1), c, {}},
      {cell.Node(1, 1), c, {}},
      {cell.Node(0, 1), cell.Node(1, 1), {}},
      {cell.Node(0, 0), cell.Node(1, 0), {}},
  };
  // The centre is 5.001, just above the level. The spokes from the corners at 0 therefore span 5
  // and carry it, while those from the corners at 10 stay above it and carry nothing.
  for (const Expect& e : edges) {
    const TinMeshEdge* edge = EdgeBetween(cell.mesh, e.a, e.b);
    ASSERT_NE(edge, nullptr) << e.a << "-" << e.b;
    EXPECT_EQ(MarkLevels(cell.mesh, *edge), e.marks) << e.a << "-" << e.b;
  }
  // The first triangle's edges in their fixed order: A–B, A–C, B–C.
  const TinMeshTriangle& first = cell.mesh.Triangles()[0];
  EXPECT_EQ(&cell.mesh.Edges()[first.edges[0]], EdgeBetween(cell.mesh, cell.Node(0, 0), cell.Node(0, 1)));
  EXPECT_EQ(&cell.mesh.Edges()[first.edges[1]], EdgeBetween(cell.mesh, cell.Node(0, 0), c));
  EXPECT_EQ(&cell.mesh.Edges()[first.edges[2]], EdgeBetween(cell.mesh, cell.Node(0, 1), c));
}

TEST(TinMesh, MarksTheLevelsFromTheLowEndUpToTheFirstAtOrAboveIt) {
  struct Case {
    float z0, z1;
    std::vector<float> marks;
  } cases[] = {
      {10, 20, {10}}, {20, 10, {10}}, {15, 20, {20}}, {5, 35, {10, 20, 30}}, {10, 10, {10}},
      {31, 40, {}},   {0, 9, {}},     {11, 19, {}},   {12, 30, {20}},        {-5, 25, {10, 20}},
  };
  // The first level at or above the low end is marked if it does not exceed the high end; later
  // ones only if they lie strictly below the high end. So 15 to 20 takes 20, but 12 to 30 takes 20
  // and leaves out 30, and 11 to 19 takes nothing.
  for (const Case& c : cases) {
    FreeMesh m({{0, 0, c.z0}, {1, 0, c.z1}, {0, 1, 0}}, {10, 20, 30});
    m.mesh.AddTriangle(0, 1, 2);
    EXPECT_EQ(MarkLevels(m.mesh, m.mesh.Edges()[0]), c.marks) << c.z0 << " to " << c.z1;
  }
}

TEST(TinMesh, SharedEdgesAreMadeOnceAndRecordAtMostTwoTriangles) {
  SparseMesh cells({{0, 10, 0}, {0, 10, 0}}, {5});
  cells.mesh.ComputeCellCentres();
  cells.mesh.BuildCellTriangles();
  cells.mesh.MarkBoundaryEdges();
  const TinMeshEdge* common = EdgeBetween(cells.mesh, cells.Node(0, 1), cells.Node(1, 1));
  ASSERT_NE(common, nullptr);
  EXPECT_GE(common->tri0, 0);
  EXPECT_GE(common->tri1, 0);
  EXPECT_EQ(common->boundary, 0);
  EXPECT_EQ(EdgeBetween(cells.mesh, cells.Node(0, 0), cells.Node(0, 1))->boundary, 1);

  FreeMesh m({{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}, {2, 2, 4}}, {0.5f});
  m.mesh.AddTriangle(0, 1, 2);
  m.mesh.AddTriangle(2, 1, 3);
  m.mesh.AddTriangle(1, 2, 4);  // a third triangle on the edge 1–2
  // In turn: an index past the last point, a negative one, and two triangles that name the same
  // point twice.
  for (auto [i, j, k] : {std::array{0, 1, 5}, {-1, 0, 1}, {0, 0, 1}, {3, 4, 3}}) m.mesh.AddTriangle(i, j, k);
  EXPECT_EQ(m.mesh.Triangles().size(), 3u) << "the triangles with bad indices are ignored";
  // Three edges from the first triangle and two more from each of the others, which reuse the edge
  // 1–2.
  EXPECT_EQ(m.mesh.Edges().size(), 7u);
  const TinMeshEdge* shared = EdgeBetween(m.mesh, m.NodeOfPoint(1), m.NodeOfPoint(2));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->tri0, 0);
  // The third triangle on this edge finds both places taken and is not recorded; the first two
  // stay.
  EXPECT_EQ(shared->tri1, 1);
  // A second run adds the cell triangles again over the same edges.
  const size_t edges = cells.mesh.Edges().size();
  cells.mesh.BuildCellTriangles();
  EXPECT_EQ(cells.mesh.Edges().size(), edges);
}

TEST(TinMesh, ATriangleAcrossALevelGivesOneOpenLineFromTheFirstBoundaryEdge) {
  FreeMesh m({{0, 0, 0}, {2, 0, 10}, {0, 2, 10}}, {5});
  m.mesh.AddTriangle(0, 1, 2);
  m.Run();
  ASSERT_EQ(m.lines.size(), 1u) << "the level meets the rim twice and is traced once";
  const CContourLine& line = m.lines[0];
  ASSERT_EQ(line.points.size(), 2u);
  // The value runs from 0 to 10 over x from 0 to 2, so level 5 lies at x = 1. The edge 1–2 has 10
  // at both ends and no mark, which leaves the edge 0–2 as the only way out.
  EXPECT_EQ(line.points[0].x, 1.0);  // on the edge 0–1, made first
  EXPECT_EQ(line.points[0].y, 0.0);
  EXPECT_EQ(line.points[1].x, 0.0);
  EXPECT_EQ(line.points[1].y, 1.0);
  EXPECT_EQ(line.level, 5.0);
  EXPECT_EQ(line.closed, 0);
  EXPECT_EQ(line.colour, 65793);
  EXPECT_EQ(line.size, 1);
  // Tracing uses up the marks but keeps the lines already made, so a second run neither clears nor
  // doubles them.
  m.mesh.TraceAllLevels();
  EXPECT_EQ(m.lines.size(), 1u) << "every mark is traced once";
}

TEST(TinMesh, ARingOfCellsAroundAPeakGivesClosedLines) {
  // All rim values are 1, below both levels, so no rim edge carries a mark and no open line can
  // start.
  SparseMesh peak({{1, 1, 1}, {1, 11, 1}, {1, 1, 1}}, {5, 10});
  peak.Run();
  ASSERT_EQ(peak.lines.size(), 2u);
  for (const CContourLine& line : peak.lines) {
    SCOPED_TRACE(line.level);
    EXPECT_EQ(line.closed, 1);
    ASSERT_GT(line.points.size(), 4u);
    EXPECT_EQ(line.points.front().x, line.points.back().x);
    EXPECT_EQ(line.points.front().y, line.points.back().y);
    for (const LinePoint& p : line.points) {
      EXPECT_LT(std::fabs(p.x - 1), 1.0);
      EXPECT_LT(std::fabs(p.y - 1), 1.0);
    }
  }
  EXPECT_EQ(peak.lines[0].level, 5.0);
  EXPECT_EQ(peak.lines[1].level, 10.0);
}

// Values that sit on a level: an edge whose two ends equal it is crossed at
// its middle, and a line that passes an end of an edge not marked with its
// level goes on through the next triangle.
TEST(TinMesh, LevelsOnNodeValuesGiveFinitePointsAndLinesThatGoOn) {
  // Interpolating between two equal ends would divide 0 by 0, hence the finite check on every
  // point below.
  FreeMesh flat({{0, 0, 5}, {2, 0, 5}, {0, 2, 0}}, {5});
  flat.mesh.AddTriangle(0, 1, 2);
  flat.Run();
  ASSERT_FALSE(flat.lines.empty());
  EXPECT_EQ(flat.lines[0].points[0].x, 1.0) << "the middle of the edge 0–1";
  EXPECT_EQ(flat.lines[0].points[0].y, 0.0);
  for (const CContourLine& line : flat.lines)
    for (const LinePoint& p : line.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

  // P, Q, R, S = 30, 10, 20, 30; the inner edge Q–R (10 to 20) is marked
  // with 15 only, and the line at 20 passes its end R.
  FreeMesh m({{0, 0, 30}, {1, 0, 10}, {0, 1, 20}, {1, 1, 30}}, {15, 20});
  m.mesh.AddTriangle(0, 1, 2);
  // P–Q and Q–S carry 15 and 20, P–R and R–S only 20. The line at 20 enters P–Q halfway, reaches
  // R, crosses into the second triangle although Q–R has no such mark, and leaves through Q–S
  // halfway.
  m.mesh.AddTriangle(1, 3, 2);
  m.Run();
  const CContourLine* at20 = nullptr;
  for (const CContourLine& line : m.lines)
    if (line.level == 20 && !at20) at20 = &line;
  ASSERT_NE(at20, nullptr);
  ASSERT_EQ(at20->points.size(), 3u);
  EXPECT_EQ(at20->points[0].x, 0.5);  // on P–Q
  EXPECT_EQ(at20->points[1].x, 0.0);  // at R
  EXPECT_EQ(at20->points[1].y, 1.0);
  EXPECT_EQ(at20->points[2].x, 1.0);  // on Q–S
  EXPECT_EQ(at20->points[2].y, 0.5);
}

TEST(TinMesh, SmoothingTakesAWeightedMeanOfTheValuedNeighbours) {
  struct Case {
    int32_t times, crude;
    float centre;
  } cases[] = {{1, 1, 4.0f + 0.001f}, {1, 0, 4.0f + 0.001f}, {1, -5, 4.0f + 0.001f},
               {1, 3, 8.0f + 0.001f}, {0, 1, 16.0f},         {-2, 1, 16.0f}};
  // With crude 1 the centre weighs 0.25 and its eight neighbours 0.75 together: 16 × 0.25 = 4.
  // With crude 3 it weighs 0.75 and the sum is 1.5: 12 / 1.5 = 8. A crude below 1 counts as 1.
  // Each pass adds 0.001, and with no pass the value stays exactly 16.
  for (const Case& c : cases) {
    SparseMesh m({{0, 0, 0}, {0, 16, 0}, {0, 0, 0}}, {});
    m.mesh.SmoothSparseMatrix(c.times, c.crude);
    EXPECT_EQ(m.mesh.GridNode(1, 1).z, c.centre) << c.times << " " << c.crude;
    EXPECT_EQ(m.mesh.Crude(), std::max(c.crude, 1));
    EXPECT_EQ(m.mesh.Kernel()[4], 0.25f * static_cast<float>(std::max(c.crude, 1)));
  }
  SparseMesh corner({{0, 0, 0}, {0, 16, 0}, {0, 0, 0}}, {});
  corner.mesh.SmoothSparseMatrix(1, 1);
  // Only four nodes lie under the window at a corner, with weights 0.25, twice 0.125 and 0.0625,
  // so the sum 16 × 0.0625 = 1 is divided by 0.5625.
  EXPECT_EQ(corner.mesh.GridNode(0, 0).z, 1.0f / 0.5625f + 0.001f)
      << "the values as they were before the pass";

  SparseMesh alone({{7, NAN, NAN}, {NAN, NAN, NAN}, {NAN, NAN, 2}}, {});
  alone.mesh.SmoothSparseMatrix(2, 1);
  // No neighbour has a value, so the mean is 7 itself and only the two raises remain. They are
  // added one by one to repeat the rounding of 4-byte reals.
  EXPECT_EQ(alone.mesh.GridNode(0, 0).z, 7.0f + 0.001f + 0.001f);
  // Smoothing gives no value to an empty node, even one with valued neighbours.
  EXPECT_FALSE(alone.mesh.GridNode(1, 1).HasValue());
}

TEST(TinMesh, RetriesAFailedAllocationOnce) {
  int tries = 0, undone = 0, reported = 0;
  // Undoing and reporting follow each failure, the final one included, before false is returned.
  EXPECT_FALSE(TryTwiceForMemory(
      [&] {
        ++tries;
        throw std::bad_alloc();
      },
      [&] { ++undone; }, [&] { ++reported; }));
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(undone, 2);
  EXPECT_EQ(reported, 2);
  tries = undone = reported = 0;
  EXPECT_TRUE(TryTwiceForMemory(
      [&] {
        if (++tries == 1) throw std::bad_alloc();
      },
      [&] { ++undone; }, [&] { ++reported; }));
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(reported, 1);
}

TEST(TinMeshHost, BuildsTheLevelListFromAStepOrTheCustomLevels) {
  struct Case {
    std::vector<float> values;
    float step;
    std::vector<float> custom;
    std::vector<float> levels;
  } cases[] = {
      {{-2.5f, 7}, 2, {}, {-2, 0, 2, 4, 6}},
      {{3, 7}, 2, {}, {2, 4, 6}},
      {{-7, 3}, 5, {}, {-5, 0}},
      {{1, 2}, 0, {}, {}},
      {{1, 2}, -1, {}, {}},
      {{1, 2}, NAN, {}, {}},
      {{}, 1, {}, {}},
      {{1, FLT_MAX, INFINITY, NAN}, 1, {}, {1}},
      {{1, 2}, 1, {1.5f, 4, 4.25f}, {1.5f, 4, 4.25f}},
  };
  // A step list starts at the smallest value divided by the step, cut towards zero: −2.5 / 2 gives
  // −1, so −2, while 3 / 2 gives 1, so 2, below the smallest value. It ends at the last multiple
  // not above the largest. Custom levels replace the step and are taken even outside the range.
  for (const Case& c : cases) {
    CTinContourHost host;
    host.NewEngine(0, 1, 0, 1, 3, 3);
    // All values go into row 0; a fourth one lands on column 0 again.
    for (size_t i = 0; i < c.values.size(); ++i)
      host.SetGridValue(0, static_cast<int32_t>(i % 3), c.values[i]);
    host.BuildLevelList(c.step, c.custom);
    EXPECT_EQ(host.Engine()->Levels(), c.levels) << "step " << c.step;
  }
  CTinContourHost host;
  host.NewEngine(0, 1, 0, 1, 2, 2);
  host.BuildLevelList(1, std::vector<float>{1.5f, 4, 4.25f});
  EXPECT_EQ(host.LevelGap(), 0.25f);
  host.BuildLevelList(1, std::vector<float>{1.5f});
  // The gap comes from the list just passed, not from the levels gathered in the engine; a single
  // level has no neighbour to measure against.
  EXPECT_EQ(host.LevelGap(), FLT_MAX);
  EXPECT_EQ(host.Engine()->Levels().size(), 4u) << "the list is appended to";
}

TEST(TinMeshHost, AStepListEndsForAnyRangeAndIsCappedWithAMessage) {
  MessageRecorder boxes;
  CTinContourHost host;
  host.NewEngine(0, 1, 0, 1, 2, 2);
  // Neighbouring 4-byte reals are 0.25 apart here, so adding 0.1 rounds back to the same number
  // and a running sum would never reach the end.
  host.SetGridValue(0, 0, 2097152.0f);  // where adding 0.1 in 4-byte reals changes nothing
  host.SetGridValue(0, 1, 2097162.0f);
  host.BuildLevelList(0.1f, {});
  const std::vector<float>& levels = host.Engine()->Levels();
  ASSERT_FALSE(levels.empty());
  EXPECT_LE(levels.size(), 102u);
  EXPECT_LE(levels.back(), 2097162.0f);
  EXPECT_TRUE(boxes.Boxes().empty());

  host.NewEngine(0, 1, 0, 1, 2, 2);
  // The range of 6e38 is itself beyond the largest 4-byte real, and the step would ask for far
  // more levels than the cap.
  host.SetGridValue(0, 0, -3e38f);
  host.SetGridValue(1, 1, 3e38f);
  host.BuildLevelList(1e-3f, {});
  EXPECT_EQ(host.Engine()->Levels().size(), static_cast<size_t>(CTinContourHost::kMaxLevels));
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(TinMeshHost, MakesAnEngineOnlyOfASizeItCanHold) {
  MessageRecorder boxes;
  CTinContourHost host;
  host.NewEngine(0, 1, 0, 1, 3, 3);
  host.SetGridValue(1, 1, 4);
  // An engine exists beforehand, so each refusal must also drop the old one rather than leave it
  // in use.
  for (auto [rows, cols] : {std::pair{1, 5}, {5, 1}, {-3, 5}}) {
    host.NewEngine(0, 1, 0, 1, rows, cols);
    EXPECT_EQ(host.Engine(), nullptr);
  }
  EXPECT_TRUE(boxes.Boxes().empty()) << "fewer than 2 rows or columns make no mesh, silently";
  // 65536 × 65536 is 2³², which wraps to 0 in 32 bits; the size has to be judged in wider
  // arithmetic.
  for (auto [rows, cols] : {std::pair{20000, 20000}, {2147483647, 2147483647}, {65536, 65536}}) {
    boxes.Clear();
    host.NewEngine(0, 1, 0, 1, rows, cols);
    EXPECT_EQ(host.Engine(), nullptr);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << rows << " x " << cols;
  }
  host.NewEngine(0, 1, 0, 1, 2, 2);
  // The empty range is inverted, so the first value set becomes both its lowest and its highest.
  EXPECT_EQ(host.ZMin(), FLT_MAX);
  EXPECT_EQ(host.ZMax(), -FLT_MAX);
  host.SetGridValue(2, 0, 9);
  host.SetGridValue(0, -1, 9);
  EXPECT_EQ(host.ZMax(), -FLT_MAX) << "nodes outside the grid are ignored";
  host.SetGridValue(0, 0, 4);
  host.SetGridValue(0, 0, 1);
  EXPECT_EQ(host.ZMin(), 1);
  EXPECT_EQ(host.ZMax(), 4) << "a replaced value stays in the range";
  EXPECT_EQ(host.Engine()->GridNode(0, 0).z, 1);
}
