// The regular-grid road and the line accessors, through automation.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "control_host.h"
#include "message_recorder.h"

namespace {

// Checks the grid, calculation and line methods by their visible results: output arguments, line
// counts and message boxes. Peak replaces whatever grid the control had, a calculation turns it
// into lines, and the accessors then read, mark, recolour or delete those lines by index. Tests
// call Peak again whenever they need a fresh engine, and clear the boxes when only later messages
// count. Bad input mostly shows as a box or an untouched output, since the calls themselves still
// answer S_OK where that is checked.
class RegularGrid : public testing::Test {
 protected:
  // A 3 × 3 grid at x, y = 0, 1, 2 with one peak of 4.5 in the middle.
  void Peak(double step = 1.0) {
    ASSERT_EQ(host_.Call("Initial",
                         {Variant::I4(3), Variant::I4(3), Variant::R8(step), Variant::I2(0), Variant::I2(0)}),
              S_OK);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(host_.Call("AddPoint", {Variant::I4(r), Variant::I4(c), Variant::R8(c), Variant::R8(r),
                                          Variant::R8(r == 1 && c == 1 ? 4.5 : 0.5)}),
                  S_OK);
  }
  float LineValue(int i) {
    float v = -1;
    host_.Call("GetLineValue", {Variant::I4(i), Ref(v)});
    return v;
  }
  int PointCount(int i) {
    // Stays -1 if the control writes nothing, so a loop up to this count does not run.
    int32_t n = -1;
    host_.Call("GetCtrlPointCount", {Variant::I4(i), Ref(n)});
    return n;
  }

  // Declared before host_, so it is made first and destroyed last, and the control's whole life
  // falls within the recording.
  MessageRecorder boxes_;
  ControlHost host_;
};

}  // namespace

TEST_F(RegularGrid, RefusesGridsItCannotMakeAndIsLeftWithoutAny) {
  // Each size is bad in its own way: -1 by -1 has the positive product 1, so the product alone
  // cannot decide; 100000 by 100000 is ten billion nodes; 2147483647 by 2 no longer fits a signed
  // 32-bit integer.
  struct Bad {
    int rows, cols;
    double step;
  } cases[] = {{0, 3, 1},   {3, -1, 1},       {-1, -1, 1},         {3, 3, 0},         {3, 3, -2},
               {3, 3, NAN}, {3, 3, INFINITY}, {100000, 100000, 1}, {2147483647, 2, 1}};
  for (const Bad& b : cases) {
    // Gives every round a valid grid to lose, so the checks below can tell that the refused call
    // removed it.
    Peak();
    boxes_.Clear();
    ASSERT_EQ(host_.Call("Initial", {Variant::I4(b.rows), Variant::I4(b.cols), Variant::R8(b.step),
                                     Variant::I2(0), Variant::I2(0)}),
              S_OK);
    EXPECT_EQ(boxes_.Boxes().size(), 1u) << b.rows << " x " << b.cols << " step " << b.step;
    // The old grid went before the new one was refused.
    int32_t rows = -7, cols = -7;
    host_.Call("GetRowCol", {Ref(rows), Ref(cols)});
    EXPECT_EQ(rows, -7);
    EXPECT_EQ(cols, -7);
    ASSERT_EQ(host_.Call("Calculate", {Variant::I4(0), Variant::I4(0)}), S_OK);
    EXPECT_EQ(host_.LineCount(), -1) << "the answer of a control without an engine";
  }
  Peak();
  ASSERT_EQ(host_.Call("Calculate", {Variant::I4(0), Variant::I4(0)}), S_OK);
  EXPECT_GT(host_.LineCount(), 0) << "the control stays usable";
}

TEST_F(RegularGrid, EachCalculationTracesThePeaksRings) {
  for (const char* method : {"Calculate", "calculate2", "Calculate3"}) {
    SCOPED_TRACE(method);
    Peak();
    std::vector<Variant> args{Variant::I4(0), Variant::I4(0)};
    // Index 9 is the digit after the nine letters of the name, or the terminating zero for plain
    // "Calculate"; it selects the extra argument.
    if (method[9] == '2') args.push_back(Variant::R4(0.05f));
    if (method[9] == '3') args.push_back(Variant::I4(1));
    ASSERT_EQ(host_.Call(method, args), S_OK);
    ASSERT_EQ(host_.LineCount(), 4);
    for (int i = 0; i < 4; ++i) {
      const float level = LineValue(i);
      // The levels are the multiples of the step between 0.5 and 4.5. No node lies on one, and
      // each gives a single closed ring.
      EXPECT_TRUE(level == 1 || level == 2 || level == 3 || level == 4) << level;
      int32_t circle = -1;
      host_.Call("IsCircle", {Variant::I4(i), Ref(circle)});
      EXPECT_EQ(circle, 1);
      for (int j = 0; j < PointCount(i); ++j) {
        double x = -9, y = -9, value = -9;
        host_.Call("GetCtrlPoint", {Variant::I4(i), Variant::I4(j), Ref(x), Ref(y), Ref(value)});
        // The border nodes hold 0.5, below the lowest level 1, so no ring can touch x = 0 or x =
        // 2.
        EXPECT_GT(x, 0);
        EXPECT_LT(x, 2);
        EXPECT_EQ(value, level) << "every point reports its line's level";
      }
    }
  }
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(RegularGrid, Calculate3TakesAnyDetail) {
  const auto pointsWith = [&](int detail) {
    // Every count starts from a new grid, so an earlier refinement cannot influence it.
    Peak();
    boxes_.Clear();
    EXPECT_EQ(host_.Call("Calculate3", {Variant::I4(0), Variant::I4(0), Variant::I4(detail)}), S_OK);
    int points = 0;
    for (int i = 0; i < host_.LineCount(); ++i) points += PointCount(i);
    return points;
  };
  const int once = pointsWith(1);
  EXPECT_GT(pointsWith(3), once) << "a finer grid gives rounder rings";
  // -2147483647 - 1 is the smallest 32-bit integer, written this way because 2147483648 does not
  // fit an int.
  for (int detail : {0, -5, -2147483647 - 1})
    EXPECT_EQ(pointsWith(detail), once) << detail << " refines nothing";
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_EQ(pointsWith(2147483647), once) << "a grid too large to refine is contoured as it is";
  // Only the oversized detail shows a box; zero and negative details were accepted silently.
  EXPECT_EQ(boxes_.Boxes().size(), 1u);
}

TEST_F(RegularGrid, DataFileOutputStopsOrGoesOnAsDataAndContourSays) {
  const std::string path = testing::TempDir() + "regular_grid.tmp";
  for (int dataAndContour : {0, 1}) {
    Peak();
    boxes_.Clear();
    ASSERT_EQ(host_.Call("SetOutputDirectionToDataFile",
                         {Variant::Str(path), Variant::R4(0), Variant::R4(2), Variant::R4(0.5f),
                          Variant::R4(0), Variant::R4(2), Variant::R4(0.5f), Variant::I4(dataAndContour)}),
              S_OK);
    ASSERT_EQ(host_.Call("Calculate", {Variant::I4(0), Variant::I4(0)}), S_OK);
    EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"Can't Get Inserpolated Values in [Calculate]."}));
    // The failed output ends the calculation when the last argument was 0, and the tracing goes on
    // to its four rings when it was 1. The count is 0 and not -1 because the engine still exists.
    EXPECT_EQ(host_.LineCount(), dataAndContour ? 4 : 0);
  }
  // Removes any leftover, so that the text read at the end can only come from Calculate3.
  std::remove(path.c_str());
  Peak();
  ASSERT_EQ(host_.Call("SetOutputDirectionToDataFile",
                       {Variant::Str(path), Variant::R4(0), Variant::R4(2), Variant::R4(0.5f), Variant::R4(0),
                        Variant::R4(2), Variant::R4(0.5f), Variant::I4(0)}),
            S_OK);
  ASSERT_EQ(host_.Call("Calculate3", {Variant::I4(0), Variant::I4(0), Variant::I4(1)}), S_OK);
  std::ifstream written(path);
  std::string magic;
  written >> magic;
  EXPECT_EQ(magic, "ZGRID") << "Calculate3 wrote the grid through the grid-file component";
}

TEST_F(RegularGrid, NodeAccessorsAndNearestNodes) {
  Peak();
  float x = -1, y = -1, z = -1;
  ASSERT_EQ(host_.Call("GetMatrixPoint", {Variant::I4(1), Variant::I4(1), Ref(x), Ref(y), Ref(z)}), S_OK);
  EXPECT_EQ(z, 4.5f);
  x = y = z = -7;
  // Rows run from 0 to 2, so row 3 is the first one outside.
  host_.Call("GetMatrixPoint", {Variant::I4(3), Variant::I4(0), Ref(x), Ref(y), Ref(z)});
  EXPECT_EQ(z, -7) << "outside the grid nothing is written";

  struct Case {
    // The nearest column wins and a half goes up: 0.5 gives 1. Positions beyond the grid end at
    // its edge, so 2.7 gives 2 and not 3, and -1 gives 0.
    float x;
    int col;
  } cases[] = {{0.5f, 1}, {1.004f, 1}, {1.4f, 1}, {1.6f, 2}, {2.7f, 2}, {-1.0f, 0}};
  for (const Case& c : cases) {
    int32_t row = -5, col = -5;
    host_.Call("GetMatrixPosFromXY",
               {Variant::R4(c.x), Variant::R4(0.2f), Variant::R4(0), Ref(row), Ref(col)});
    EXPECT_EQ(col, c.col) << c.x;
    EXPECT_EQ(row, 0);
  }
  host_.Call("Calculate", {Variant::I4(0), Variant::I4(0)});
  float value = 0;
  host_.Call("GetSstValueFromXY", {Variant::R4(1), Variant::R4(1), Ref(value)});
  // The point (1, 1) is the middle node itself, so its own 4.5 is expected, with a small allowance
  // for rounding.
  EXPECT_NEAR(value, 4.5f, 1e-5f);
}

TEST_F(RegularGrid, LineAccessRefusesBadIndicesWithTheWarningBox) {
  int32_t n = 0;
  float v = 0;
  host_.Call("GetLineCount", {Ref(n)});
  host_.Call("GetLineValue", {Variant::I4(0), Ref(v)});
  // Both outputs started at 0, so -1 and -1000 are answers the control wrote.
  EXPECT_EQ(n, -1);
  EXPECT_EQ(v, -1000.0f);
  EXPECT_TRUE(boxes_.Boxes().empty()) << "without an engine nothing is shown";

  Peak();
  host_.Call("Calculate", {Variant::I4(0), Variant::I4(0)});
  int32_t colour = 77;
  // Four lines make 0 to 3 the valid indices; 4 is the first one past the end. The box has the
  // same text for the negative index.
  for (int bad : {-1, 4, 1000}) host_.Call("GetLineColor", {Variant::I4(bad), Ref(colour)});
  EXPECT_EQ(colour, 77);
  ASSERT_EQ(boxes_.Boxes().size(), 3u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Warning");
  EXPECT_EQ(boxes_.Boxes()[0].text, "The Index is larger than the line number");
}

TEST_F(RegularGrid, SelectionMarkingColoursAndDeletion) {
  Peak();
  host_.Call("Calculate", {Variant::I4(0), Variant::I4(0)});
  // The value matches the line exactly and still does not count with offset 0. With 0.5 it does,
  // while neighbouring levels stay a full step of 1 away.
  host_.Call("SetLineColorByValue", {Variant::R4(LineValue(0)), Variant::I4(255), Variant::R4(0)});
  int32_t colour = -1;
  host_.Call("GetLineColor", {Variant::I4(0), Ref(colour)});
  EXPECT_NE(colour, 255) << "an offset of 0 recolours nothing";
  host_.Call("SetLineColorByValue", {Variant::R4(LineValue(0)), Variant::I4(255), Variant::R4(0.5f)});
  host_.Call("GetLineColor", {Variant::I4(0), Ref(colour)});
  EXPECT_EQ(colour, 255);

  // A mark of 5 reads back as 1: any such nonzero mark counts as selected.
  host_.Call("MarkContourLine", {Variant::I4(1), Variant::I4(5)});
  int32_t selected = 0;
  host_.Call("GetSelected", {Variant::I4(1), Ref(selected)});
  EXPECT_EQ(selected, 1);
  host_.Call("SelectAllLine");
  host_.Call("DeselectAllLine");
  host_.Call("IsLineSelected", {Variant::I4(1), Ref(selected)});
  EXPECT_EQ(selected, 0);

  const float third = LineValue(2);
  host_.Call("MarkContourLine", {Variant::I4(0), Variant::I4(1)});
  host_.Call("MarkContourLine", {Variant::I4(1), Variant::I4(1)});
  host_.Call("DeleteMarkedContourLines");
  ASSERT_EQ(host_.LineCount(), 2);
  EXPECT_EQ(LineValue(0), third);
  host_.Call("DeleteContourLine", {Variant::I4(0)});
  EXPECT_EQ(host_.LineCount(), 1);
}

TEST_F(RegularGrid, LinesBuiltPointByPointAndThinnedByAngle) {
  Peak();
  // Takes the lines away but keeps the engine. That is why the next call reports a bad index
  // instead of staying silent: -1 finds no last line to add to.
  host_.Call("InterClearLines");
  boxes_.Clear();
  host_.Call("InterAddPoint", {Variant::I4(-1), Variant::R4(0), Variant::R4(0)});
  EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"The Index is larger than the line number"}));
  host_.Call("InterAddNewLine", {Variant::R4(7)});
  // An almost straight run to (3, 0), off by only 0.001 at one point, then a right-angle turn up
  // to (3, 2). Thinning keeps (0, 0), (3, 0) and (3, 2).
  const float points[][2] = {{0, 0}, {1, 0}, {2, 0.001f}, {3, 0}, {3, 1}, {3, 2}};
  for (auto& p : points) host_.Call("InterAddPoint", {Variant::I4(-1), Variant::R4(p[0]), Variant::R4(p[1])});
  EXPECT_EQ(PointCount(0), 6);
  int32_t size = -1;
  host_.Call("GetLineSize", {Variant::I4(0), Ref(size)});
  EXPECT_EQ(size, 0);
  float x1, x2, y1, y2;
  // The order is low x, high x, low y, high y.
  host_.Call("GetContourLineRect", {Variant::I4(0), Ref(x1), Ref(x2), Ref(y1), Ref(y2)});
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(x2, 3);
  EXPECT_EQ(y2, 2);
  host_.Call("SetLinesSimpified", {Variant::I4(1), Variant::R4(0.1f)});
  host_.Call("SimplifyLines");
  EXPECT_EQ(PointCount(0), 3) << "the straight stretches keep their ends and the corner";
  double x = 0, y = 0, v = 0;
  host_.Call("GetCtrlPoint", {Variant::I4(0), Variant::I4(1), Ref(x), Ref(y), Ref(v)});
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(v, 7);
  host_.Call("InterAddNewLine", {Variant::R4(8)});
  host_.Call("GetContourLineRect", {Variant::I4(1), Ref(x1), Ref(x2), Ref(y1), Ref(y2)});
  // A line without points has reversed bounds, with the low x above the high x, which tells it
  // apart from a real extent.
  EXPECT_EQ(x1, 1000000);
  EXPECT_EQ(x2, -1000000);
}
