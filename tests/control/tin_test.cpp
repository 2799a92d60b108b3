// The triangulated network through automation, as a host drives it: the
// selectors, the build of CalculateRandom, triangles, edges and neighbours
// read back by index, contours on the network, and the methods of the
// node grid, which a network's engine does not have.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

#include "control_host.h"
#include "message_recorder.h"
#include "platform/com/bstr.h"

namespace {

// Fixture that reaches the control only by method name through the host. Output arguments mostly
// start at -7, which no test expects back, so a call that returns S_OK without writing its result
// is noticed.
class TinAutomation : public testing::Test {
 protected:
  HRESULT Call(const char* name, std::vector<Variant> args = {}) { return host_.Call(name, std::move(args)); }
  // The fixed seed gives the same samples on each run. Values are x + 4 cos(y / 5), so they lie
  // between -4 and 54. A failed assertion here leaves only this helper, not the test that called
  // it.
  void Cloud(int n) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 50);
    for (int i = 0; i < n; ++i) {
      const double x = u(rng), y = u(rng);
      ASSERT_EQ(
          Call("AddPointRandom", {Variant::R8(x), Variant::R8(y), Variant::R8(x + std::cos(y / 5) * 4)}),
          S_OK);
    }
  }
  int Count(const char* name) {
    int32_t n = -7;
    EXPECT_EQ(Call(name, {Ref(n)}), S_OK);
    return n;
  }
  std::array<int32_t, 3> Edges(int t) {
    std::array<int32_t, 3> e{-7, -7, -7};
    EXPECT_EQ(Call("GetTriangleEdges", {Variant::I4(t), Ref(e[0]), Ref(e[1]), Ref(e[2])}), S_OK);
    return e;
  }
  // Coordinates come back as floats, the same type that GetTriangleEdgeEndPoints returns, which
  // lets the tests compare corners and edge ends for exact equality.
  std::array<float, 3> Corner(int t, int k) {
    std::array<float, 3> p{-7, -7, -7};
    EXPECT_EQ(Call("GetTrianglePoint", {Variant::I4(t), Variant::I4(k), Ref(p[0]), Ref(p[1]), Ref(p[2])}),
              S_OK);
    return p;
  }

  MessageRecorder boxes_;
  ControlHost host_;
};

TEST_F(TinAutomation, AnswersWithoutAnEngineAndBeforeABuild) {
  EXPECT_EQ(Count("GetTriangleCount"), 0);
  // Without an engine the edge count is -1 while the triangle count is 0; once a selector has run,
  // both are 0. The single expected message below also shows that the two counts raise none.
  EXPECT_EQ(Count("GetTriangleEdgeCount"), -1);
  EXPECT_EQ(Edges(0), (std::array<int32_t, 3>{-1, -1, -1}));
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"GetTriangleEdges under construction"});
  ASSERT_EQ(Call("InitialRandomTIN", {Variant::R4(0.5f)}), S_OK);
  EXPECT_EQ(Count("GetTriangleCount"), 0);
  EXPECT_EQ(Count("GetTriangleEdgeCount"), 0);
  int32_t t1 = 5, t2 = 5;
  EXPECT_EQ(Call("GetTriangleNeighborsViaEdge", {Variant::I4(0), Ref(t1), Ref(t2)}), S_OK);
  EXPECT_EQ(t1, -1);
  EXPECT_EQ(t2, -1);
}

TEST_F(TinAutomation, TrianglesEdgesAndNeighboursAgree) {
  ASSERT_EQ(Call("InitialRandomTIN", {Variant::R4(1)}), S_OK);
  Cloud(300);
  ASSERT_EQ(Call("CalculateRandom"), S_OK);
  const int triangles = Count("GetTriangleCount"), edges = Count("GetTriangleEdgeCount");
  // A full triangulation of n points with h on the hull has 2n - 2 - h triangles and 3n - 3 - h
  // edges. For n = 300 and h = 15 that is 583 and 882, so both bounds leave ample room.
  ASSERT_GT(triangles, 300);
  ASSERT_GT(edges, triangles);
  EXPECT_EQ(host_.LineCount(), 0) << "the build traces no line";
  // Gathers the triangles of each edge from the triangle side, to be compared below with what the
  // control answers from the edge side.
  std::map<int, std::set<int>> trianglesOfEdge;
  for (int t = 0; t < triangles; ++t) {
    const auto e = Edges(t);
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(e[k], 0);
      ASSERT_LT(e[k], edges);
      trianglesOfEdge[e[k]].insert(t);
      // Slot k joins corners k and k + 1.
      float x1, y1, x2, y2;
      ASSERT_EQ(Call("GetTriangleEdgeEndPoints", {Variant::I4(e[k]), Ref(x1), Ref(y1), Ref(x2), Ref(y2)}),
                S_OK);
      const auto p = Corner(t, k), q = Corner(t, (k + 1) % 3);
      // Either direction is accepted, because two triangles that share an edge and turn the same
      // way run along it in opposite directions.
      EXPECT_TRUE((p[0] == x1 && p[1] == y1 && q[0] == x2 && q[1] == y2) ||
                  (p[0] == x2 && p[1] == y2 && q[0] == x1 && q[1] == y1));
    }
    std::array<int32_t, 3> n{-7, -7, -7};
    ASSERT_EQ(Call("GetTriangleNeighborsViaSelf", {Variant::I4(t), Ref(n[0]), Ref(n[1]), Ref(n[2])}), S_OK);
    bool ended = false;
    // Neighbours are packed to the front, as in 12, 40, -1 for a triangle with one side on the
    // hull. The place of a neighbour therefore does not tell which edge it lies across.
    for (const int32_t other : n) {
      if (other < 0)
        ended = true;
      else
        EXPECT_FALSE(ended) << "the -1 results come last";
    }
  }
  for (const auto& [edge, list] : trianglesOfEdge) {
    int32_t t1 = -7, t2 = -7;
    ASSERT_EQ(Call("GetTriangleNeighborsViaEdge", {Variant::I4(edge), Ref(t1), Ref(t2)}), S_OK);
    // A hull edge has one triangle and a negative t2, which is left out. t1 goes in unchecked, so
    // a missing first triangle shows up as a mismatch.
    std::set<int> got{t1};
    if (t2 >= 0) got.insert(t2);
    EXPECT_EQ(got, list) << "edge " << edge;
  }
  boxes_.Clear();
  const auto before = Corner(0, 1);
  // Starts from a real corner, so an unchanged p shows that the refused corner number 3 wrote
  // nothing. The refusal is told by a message, while the call still returns S_OK.
  std::array<float, 3> p = before;
  EXPECT_EQ(Call("GetTrianglePoint", {Variant::I4(0), Variant::I4(3), Ref(p[0]), Ref(p[1]), Ref(p[2])}),
            S_OK);
  EXPECT_EQ(p, before);
  EXPECT_EQ(boxes_.Texts(),
            std::vector<std::string>{"error:The index of the triangle should be less than 3."});
  int32_t frame = -1, inner = -1;
  ASSERT_EQ(Call("GetRandomPointCountInFrm", {Ref(frame), Ref(inner)}), S_OK);
  EXPECT_EQ(frame, 0);
  EXPECT_GT(inner, 250);

  ASSERT_EQ(Call("TIN2Contours", {Variant::R4(2), Variant::Str("")}), S_OK);
  const int lines = host_.LineCount();
  // The values span at most 58, so step 2 gives up to about 29 levels, and more than 10 lines is a
  // cautious bound.
  EXPECT_GT(lines, 10);
  for (int i = 0; i < lines; ++i) {
    int32_t points = 0;
    ASSERT_EQ(Call("GetCtrlPointCount", {Variant::I4(i), Ref(points)}), S_OK);
    EXPECT_GE(points, 2);
  }
  // A step of 0 must also remove the lines of the previous call, not merely add none.
  ASSERT_EQ(Call("TIN2Contours", {Variant::R4(0), Variant::Str("")}), S_OK);
  EXPECT_EQ(host_.LineCount(), 0);
}

// After a network's build the engine has lines and no node grid: the grid
// methods work on the lines alone or refuse, and none reads a grid.
TEST_F(TinAutomation, GridMethodsNeedNoGridAfterABuild) {
  ASSERT_EQ(Call("InitialRandomTIN", {Variant::R4(1)}), S_OK);
  Cloud(100);
  ASSERT_EQ(Call("CalculateRandom"), S_OK);
  ASSERT_EQ(Call("TIN2Contours", {Variant::R4(5), Variant::Str("")}), S_OK);
  ASSERT_GT(host_.LineCount(), 0);
  int32_t rows = -7, cols = -7, succeed = -7, r = -7, c = -7;
  float x = 0, y = 0, v = 0;
  // These queries are checked only for returning S_OK without a grid; the values they hand back
  // are not examined.
  EXPECT_EQ(Call("GetRowCol", {Ref(rows), Ref(cols)}), S_OK);
  EXPECT_EQ(Call("GetMatrixPoint", {Variant::I4(0), Variant::I4(0), Ref(x), Ref(y), Ref(v)}), S_OK);
  EXPECT_EQ(Call("GetSstValueFromXY", {Variant::R4(10), Variant::R4(10), Ref(v)}), S_OK);
  EXPECT_EQ(Call("GetMatrixPosFromXY", {Variant::R4(10), Variant::R4(10), Variant::R4(0), Ref(r), Ref(c)}),
            S_OK);
  EXPECT_EQ(Call("ConvertToPolygon", {Ref(succeed)}), S_OK);
  EXPECT_EQ(Call("CutPolygonsAlongFrame"), S_OK);
  EXPECT_EQ(Call("MarkContourLine", {Variant::I4(0), Variant::I4(1)}), S_OK);
  // Counted after the polygon calls, so a change they make to the lines cannot disturb the
  // difference of one that the deletion of the marked line must give.
  const int lines = host_.LineCount();
  EXPECT_EQ(Call("DeleteMarkedContourLines"), S_OK);
  EXPECT_EQ(host_.LineCount(), lines - 1);
  // The six calls below all return S_OK, yet together they must give exactly three messages, so a
  // refusal cannot be told from the result code.
  boxes_.Clear();
  EXPECT_EQ(Call("Calculate", {Variant::I4(0), Variant::I4(0)}), S_OK);
  EXPECT_EQ(Call("calculate2", {Variant::I4(0), Variant::I4(0), Variant::R4(1)}), S_OK);
  EXPECT_EQ(Call("Calculate3", {Variant::I4(0), Variant::I4(0), Variant::I4(2)}), S_OK);
  EXPECT_EQ(Call("CompensateData", {Variant::I4(0)}), S_OK);
  EXPECT_EQ(Call("CompensateWithoutCal", {Variant::I4(0)}), S_OK);
  EXPECT_EQ(Call("SaveData"), S_OK);
  EXPECT_EQ(host_.LineCount(), lines - 1) << "a refused contouring keeps the lines";
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>(3, "There is no grid to contour yet."));
}

}  // namespace
