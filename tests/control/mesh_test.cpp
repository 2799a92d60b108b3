// Large sparse matrices and customised triangulations through automation.
#include <gtest/gtest.h>

#include <cmath>

#include "control_host.h"
#include "message_recorder.h"

namespace {

// Drives the two mesh builders, the sparse matrix and the customised TIN, through automation. A
// failed ASSERT in a helper leaves only that helper and the test goes on, so the helpers that
// return a value use EXPECT.
class Mesh : public testing::Test {
 protected:
  // With the default ranges of 0 to 2, three rows and columns put each node at its own indices.
  void Sparse(int rows, int cols, float step, float x0 = 0, float x1 = 2, float y0 = 0, float y1 = 2) {
    ASSERT_EQ(host_.Call("InitialLargeSparseMatrix",
                         {Variant::I4(rows), Variant::I4(cols), Variant::R4(x0), Variant::R4(x1),
                          Variant::R4(y0), Variant::R4(y1), Variant::R4(step)}),
              S_OK);
  }
  // The answer is 0 for a stored node and also for one outside the matrix, so it does not tell
  // whether the value was taken.
  int32_t Set(int row, int col, float value) {
    Variant result;
    EXPECT_EQ(host_.Call("AddLargeSparseMatrixPoint",
                         {Variant::I4(row), Variant::I4(col), Variant::R4(value)}, &result),
              S_OK);
    return result.lVal;
  }
  // 3 × 3 nodes of 1 with 11 in the middle.
  void Peak(float step = 5) {
    // The values run from 1 to 11, so a step of 5 makes the levels 0, 5 and 10, of which only 5
    // and 10 cross a cell.
    Sparse(3, 3, step);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) Set(r, c, r == 1 && c == 1 ? 11 : 1);
  }
  void Call(const char* method, std::vector<Variant> args = {}) {
    ASSERT_EQ(host_.Call(method, std::move(args)), S_OK);
  }
  // Points are numbered from 0 in the order given here, and triangles refer to those numbers, so
  // they can only follow.
  void Tin(float step, std::vector<std::array<float, 3>> points) {
    Call("InitializeForCustomizedTIN", {Variant::R4(step)});
    for (const auto& p : points)
      Call("AddCustomizedTINPoint", {Variant::R4(p[0]), Variant::R4(p[1]), Variant::R4(p[2])});
  }
  void Triangle(int i, int j, int k) {
    Call("AddTriangleToCustomizedTIN", {Variant::I4(i), Variant::I4(j), Variant::I4(k)});
  }
  float LineValue(int i) {
    float v = -1;
    host_.Call("GetLineValue", {Variant::I4(i), Ref(v)});
    return v;
  }
  int32_t PointCount(int i) {
    int32_t n = -1;
    host_.Call("GetCtrlPointCount", {Variant::I4(i), Ref(n)});
    return n;
  }
  int32_t IsCircle(int i) {
    int32_t circle = -1;
    host_.Call("IsCircle", {Variant::I4(i), Ref(circle)});
    return circle;
  }
  std::array<double, 3> Point(int i, int j) {
    // NaN equals nothing, itself included, so a coordinate the call does not write cannot pass a
    // comparison.
    double x = NAN, y = NAN, v = NAN;
    host_.Call("GetCtrlPoint", {Variant::I4(i), Variant::I4(j), Ref(x), Ref(y), Ref(v)});
    return {x, y, v};
  }

  MessageRecorder boxes_;
  ControlHost host_;
};

}  // namespace

TEST_F(Mesh, ASparsePeakGivesTwoClosedRingsAtTheStepLevels) {
  Sparse(3, 3, 5, 10, 30, 100, 110);  // columns along x from 10 to 30, rows along y from 100 to 110
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Set(r, c, r == 1 && c == 1 ? 11 : 1), 0);
  Call("CalculateLargeSparseMatrix");
  ASSERT_EQ(host_.LineCount(), 2) << "levels 0, 5 and 10; 0 crosses nothing";
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(LineValue(i), i == 0 ? 5 : 10);
    EXPECT_EQ(IsCircle(i), 1);
    const int32_t n = PointCount(i);
    ASSERT_GT(n, 4);
    // A closed ring repeats its first point as its last.
    EXPECT_EQ(Point(i, 0), Point(i, n - 1));
    for (int j = 0; j < n; ++j) {
      const auto [x, y, v] = Point(i, j);
      // The border nodes all hold 1, below both levels, so the rings lie strictly inside the
      // frame.
      EXPECT_GT(x, 10);
      EXPECT_LT(x, 30);
      EXPECT_GT(y, 100);
      EXPECT_LT(y, 110);
      EXPECT_EQ(v, LineValue(i));
    }
  }
  int32_t colour = 0;
  host_.Call("GetLineColor", {Variant::I4(0), Ref(colour)});
  // 65793 is 0x010101, one in each channel.
  EXPECT_EQ(colour, 65793);
  EXPECT_TRUE(boxes_.Boxes().empty());

  Call("CalculateLargeSparseMatrix");
  EXPECT_EQ(host_.LineCount(), 0) << "a second calculation empties the lines and traces nothing new";
}

TEST_F(Mesh, CustomLevelsReplaceTheStepAndSmoothingComesFirst) {
  Peak();
  // Added in falling order to show that the lines still come out in rising order.
  Call("AddCustomedStep", {Variant::R4(7)});
  Call("AddCustomedStep", {Variant::R4(3)});
  Call("CalculateLargeSparseMatrix");
  ASSERT_EQ(host_.LineCount(), 2);
  EXPECT_EQ(LineValue(0), 3);
  EXPECT_EQ(LineValue(1), 7);

  Peak();
  Call("SmoothLargeSparseMatrix", {Variant::I4(1), Variant::I4(1)});
  Call("CalculateLargeSparseMatrix");
  // The values now lie from 2.1 to 3.501, between the levels 0 and 5 that
  // the range of the given values makes.
  EXPECT_EQ(host_.LineCount(), 0);
}

TEST_F(Mesh, NodesOutsideTheMatrixOrWithoutAFullCellGiveNothing) {
  Sparse(3, 3, 5);
  // The set nodes hold 0, 20 and 40, enough for levels in between, but no cell has all four of its
  // corners.
  for (auto [r, c] : {std::pair{0, 0}, {1, 1}, {2, 2}, {0, 2}}) Set(r, c, 20.0f * r);
  EXPECT_EQ(Set(3, 0, 50), 0) << "RowIndex equal to RowCount";
  EXPECT_EQ(Set(0, -1, 50), 0);
  Call("CalculateLargeSparseMatrix");
  EXPECT_EQ(host_.LineCount(), 0);

  // A single row or no columns cannot form a cell at all.
  for (auto [rows, cols] : {std::pair{1, 5}, {5, 0}}) {
    Sparse(rows, cols, 5);
    EXPECT_EQ(Set(0, 0, 1), 0);
    Call("SmoothLargeSparseMatrix", {Variant::I4(1), Variant::I4(1)});
    Call("CalculateLargeSparseMatrix");
    EXPECT_EQ(host_.LineCount(), 0);
  }
  EXPECT_TRUE(boxes_.Boxes().empty()) << "no mesh, and no message";
}

TEST_F(Mesh, RefusesMatricesTooLargeOrStepsThatMakeNoEngine) {
  // Starts from a matrix with two lines, so the 0 below shows that a refused matrix does not leave
  // the old lines behind.
  Peak();
  Call("CalculateLargeSparseMatrix");
  ASSERT_EQ(host_.LineCount(), 2);
  // The first product, 400000000, still fits in 32 bits and is simply too large. 70000 × 70000 is
  // 4900000000 and would wrap to 605032704, so the size has to be checked without 32-bit
  // arithmetic.
  for (auto [rows, cols] : {std::pair{20000, 20000}, {2147483647, 2147483647}, {70000, 70000}}) {
    boxes_.Clear();
    Sparse(rows, cols, 5);
    EXPECT_EQ(boxes_.Boxes().size(), 1u) << rows << " x " << cols;
    EXPECT_EQ(Set(0, 0, 1), 0);
    Call("CalculateLargeSparseMatrix");
    EXPECT_EQ(host_.LineCount(), 0);
  }
  // NaN needs a case of its own because a test such as step <= 0 is false for it.
  for (float step : {0.0f, -5.0f, NAN}) {
    boxes_.Clear();
    Sparse(3, 3, step);
    EXPECT_EQ(boxes_.Boxes().size(), 1u) << step;
    Set(1, 1, 11);
    Call("CalculateLargeSparseMatrix");
    // A refused step leaves no engine and the count is -1, whereas a refused size above still
    // answers 0.
    EXPECT_EQ(host_.LineCount(), -1) << "no engine";
  }
}

TEST_F(Mesh, ACustomisedTinGivesOneOpenLinePerLevelInLevelOrder) {
  Tin(5, {{0, 0, 1}, {10, 0, 11}, {0, 10, 21}});
  Triangle(0, 1, 2);
  Call("CalculateForCustomizedTIN");
  // The values run from 1 to 21, so the levels 5, 10, 15 and 20 each cut the single triangle once.
  ASSERT_EQ(host_.LineCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(LineValue(i), 5.0f * (i + 1));
    EXPECT_EQ(PointCount(i), 2);
    EXPECT_EQ(IsCircle(i), 0);
  }
  // Level 5 lies (5 - 1) / (11 - 1) = 0.4 of the way from point 0 to point 1, hence x = 4.
  EXPECT_EQ(Point(0, 0), (std::array<double, 3>{4, 0, 5}));  // on the side from point 0 to point 1
  Call("CalculateForCustomizedTIN");
  // The sparse matrix behaves differently: its second calculation leaves no lines.
  EXPECT_EQ(host_.LineCount(), 4) << "a second calculation keeps the lines and adds none";
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// The levels are made once, at the first triangle that is taken.
TEST_F(Mesh, ARefusedFirstTriangleDoesNotMakeTheLevelsTwice) {
  Tin(5, {{0, 0, 1}, {10, 0, 11}, {0, 10, 21}});
  // Index 3 is one past the last point and -1 lies before the first. Had either call made the
  // levels, the valid triangle would make them again and the line count would no longer be 4.
  Triangle(0, 1, 3);
  Triangle(-1, 0, 1);
  Triangle(0, 1, 2);
  Call("AddCustomizedTINPoint", {Variant::R4(20), Variant::R4(20), Variant::R4(100)});
  Call("CalculateForCustomizedTIN");
  ASSERT_EQ(host_.LineCount(), 4);
  EXPECT_EQ(LineValue(3), 20) << "a point added after the first triangle does not widen the levels";
}

TEST_F(Mesh, MethodsWithoutTheirInitialisationDoNothing) {
  Variant result;
  ASSERT_EQ(
      host_.Call("AddLargeSparseMatrixPoint", {Variant::I4(0), Variant::I4(0), Variant::R4(1)}, &result),
      S_OK);
  EXPECT_EQ(result.lVal, 0);
  for (const char* method : {"CalculateLargeSparseMatrix", "CalculateForCustomizedTIN"}) Call(method);
  Call("SmoothLargeSparseMatrix", {Variant::I4(2), Variant::I4(1)});
  Call("AddCustomizedTINPoint", {Variant::R4(0), Variant::R4(0), Variant::R4(1)});
  Triangle(0, 1, 2);
  EXPECT_EQ(host_.LineCount(), -1) << "no engine";

  // With an engine in place first, the -1 below shows that FreeData takes the matrix and the
  // engine away together.
  Peak();
  Call("FreeData");
  Call("CalculateLargeSparseMatrix");
  EXPECT_EQ(host_.LineCount(), -1);
  EXPECT_TRUE(boxes_.Boxes().empty());
}
