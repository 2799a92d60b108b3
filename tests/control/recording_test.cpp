// Call orders between the control and its components, and what the control
// does when a component fails, with components that record every call.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "components/display/display_server.h"
#include "control_host.h"
#include "message_recorder.h"
#include "platform/com/c_locale.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/framework/dialog.h"
#include "recording_state.h"

namespace {

// Runs the control through automation calls while the recording components note each call as text
// in one shared state, then compares those texts with the expected sequence. Tests also use that
// state to inject failures, by the call's name without its arguments, or to refuse a component's
// creation. The usual path is to make a host, fill a grid, clear the recorded calls, run the one
// method under test and compare. Clearing just before that method matters, because set-up calls
// would otherwise stand in the comparison.
Recording& State() { return RecordingState(); }

// The recorded state outlives each test, so SetUp resets it; otherwise a failure or shift set by
// one test would still act in the next. Message boxes go to the fixture's own recorder.
class Recorded : public testing::Test {
 protected:
  void SetUp() override { State().Reset(); }
  MessageRecorder boxes_;
};

// A 3 × 3 grid with one peak in the middle and step 1.
void PeakGrid(ControlHost& host, double step = 1.0) {
  // ASSERT_EQ needs a void function and leaves only this helper, so the grid is filled only when
  // Initial succeeded. Columns serve as x and rows as y, both 0, 1, 2. The values are 0.5 around a
  // middle of 4.5, so with step 1 the levels 1, 2, 3 and 4 cross the grid and none falls on a
  // node.
  ASSERT_EQ(host.Call("Initial",
                      {Variant::I4(3), Variant::I4(3), Variant::R8(step), Variant::I2(0), Variant::I2(0)}),
            S_OK);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(host.Call("AddPoint", {Variant::I4(r), Variant::I4(c), Variant::R8(c), Variant::R8(r),
                                       Variant::R8(r == 1 && c == 1 ? 4.5 : 0.5)}),
                S_OK);
}

}  // namespace

TEST_F(Recorded, TheDisplayIsMadeClearedAndReleasedInOrder) {
  {
    // The host lives in an inner block so that its teardown is over, and recorded, before the last
    // comparison reads the calls.
    ControlHost host;
    ASSERT_TRUE(host);
    EXPECT_EQ(State().calls, (std::vector<std::string>{"Display.Create()"}));
    ASSERT_EQ(host.Call("FreeData"), S_OK);
    ASSERT_EQ(host.Call("FreeData"), S_OK);
    EXPECT_EQ(State().Matching("Display.Clear").size(), 2u);
    // Drops the creation and the two clears, which leaves only what the teardown itself sends.
    State().calls.clear();
  }
  EXPECT_EQ(State().calls, (std::vector<std::string>{"Display.Clear()", "Display.Destroy()"}));
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(Recorded, AControlWithoutDisplayStillWorks) {
  // Has to come before the host is made, since the display is created together with the control.
  State().failDisplayCreation = true;
  ControlHost host;
  ASSERT_TRUE(host);
  EXPECT_EQ(host.LineCount(), -1);
  PeakGrid(host);
  EXPECT_EQ(host.Call("Calculate", {Variant::I4(0), Variant::I4(0)}), S_OK);
  EXPECT_GT(host.LineCount(), 0);
  EXPECT_TRUE(boxes_.Boxes().empty());
  // Starting at -1 shows that the 0 below was really written by the call.
  int32_t built = -1;
  EXPECT_EQ(host.Call("ConvertToPolygon", {Ref(built)}), S_OK);
  EXPECT_EQ(built, 0);
  // Calculate ran without a box above, so this one text belongs to ConvertToPolygon: a missing
  // display is reported only when the display itself is asked for something.
  EXPECT_EQ(boxes_.Texts(),
            std::vector<std::string>{"The display component (libzdisplay.so) could not be created."});
  EXPECT_EQ(host.Call("FreeData"), S_OK);
  EXPECT_TRUE(State().Matching("Display.").empty());
}

TEST_F(Recorded, AFailingClearEndsFreeDataWithItsError) {
  ControlHost host;
  State().failures["Display.Clear"] = E_ACCESSDENIED;
  SCODE scode = S_OK;
  // Invoke answers DISP_E_EXCEPTION for a failing method; the component's own code travels in the
  // exception's scode.
  EXPECT_EQ(host.Call("FreeData", {}, nullptr, &scode), DISP_E_EXCEPTION);
  EXPECT_EQ(scode, E_ACCESSDENIED);
  host.Release();  // the destructor ignores the failure
  EXPECT_EQ(State().calls.back(), "Display.Destroy()");
}

TEST_F(Recorded, TheHandOverSendsLevelsLinesCornersAndProgressInOrder) {
  ControlHost host;
  PeakGrid(host);
  ASSERT_EQ(host.Call("ShowProgress", {Variant::I4(7)}), S_OK);
  State().calls.clear();
  ASSERT_EQ(host.Call("Calculate", {Variant::I4(0), Variant::I4(0)}), S_OK);
  const int lines = host.LineCount();
  ASSERT_GT(lines, 0);
  // SetLevels has no arguments here because no custom levels were added; the step of 1 from
  // PeakGrid describes the levels instead.
  std::vector<std::string> expected = {"Display.Clear()", "Display.SetLevels()", "Display.SetLevelStep(1)",
                                       "Display.SetLineCount(" + std::to_string(lines) + ")"};
  std::vector<double> points;  // the engine's, x and y of each, line after line
  for (int i = 0; i < lines; ++i) {
    // The expected texts are built from the control's own accessors, so the test checks that the
    // display receives what the engine holds, without fixing colours or point counts here.
    float level = 0;
    int32_t closed = 0, colour = 0, size = 0, count = 0;
    host.Call("GetLineValue", {Variant::I4(i), Ref(level)});
    host.Call("IsCircle", {Variant::I4(i), Ref(closed)});
    host.Call("GetLineColor", {Variant::I4(i), Ref(colour)});
    host.Call("GetLineSize", {Variant::I4(i), Ref(size)});
    host.Call("GetCtrlPointCount", {Variant::I4(i), Ref(count)});
    const std::string n = std::to_string(i);
    expected.push_back("Display.SetLineValue(" + n + "," + FormatFloatC(level) + "," +
                       std::to_string(closed) + ")");
    expected.push_back("Display.SetLineStyle(" + n + "," + std::to_string(colour) + "," +
                       std::to_string(size) + ")");
    expected.push_back("Display.SetLinePoints(" + n + "," + std::to_string(count) + ")");
    for (int j = 0; j < count; ++j) {
      // NAN equals nothing, itself included, so a coordinate that was not written would make the
      // comparison of the points fail.
      double x = NAN, y = NAN, v = NAN;
      host.Call("GetCtrlPoint", {Variant::I4(i), Variant::I4(j), Ref(x), Ref(y), Ref(v)});
      points.insert(points.end(), {x, y});
    }
  }
  // The four corner nodes of PeakGrid all hold 0.5. Corners and progress follow only after the
  // last line has been sent.
  expected.push_back("Display.SetCornerValues(0.5,0.5,0.5,0.5)");
  expected.push_back("Display.SetShowProgress(7)");
  EXPECT_EQ(State().calls, expected);
  EXPECT_EQ(State().linePoints, points);

  // Custom levels are handed over without a step.
  ASSERT_EQ(host.Call("AddCustomedStep", {Variant::R4(2.5f)}), S_OK);
  State().calls.clear();
  ASSERT_EQ(host.Call("Calculate", {Variant::I4(0), Variant::I4(0)}), S_OK);
  // Both SetLevels and SetLevelStep begin with this text, so a single match also proves that no
  // step was sent.
  EXPECT_EQ(State().Matching("Display.SetLevel"), std::vector<std::string>{"Display.SetLevels(2.5)"});
}

TEST_F(Recorded, AFailedLinePointEndsTheCalculationWithTheComponentsError) {
  ControlHost host;
  PeakGrid(host);
  State().failures["Display.SetLinePoints"] = E_HANDLE;
  SCODE scode = S_OK;
  EXPECT_EQ(host.Call("Calculate", {Variant::I4(0), Variant::I4(0)}, nullptr, &scode), DISP_E_EXCEPTION);
  EXPECT_EQ(scode, E_HANDLE);
  int32_t count = 0;
  host.Call("GetCtrlPointCount", {Variant::I4(0), Ref(count)});
  EXPECT_EQ(State().Matching("Display.SetLinePoints(").size(), 1u);
  EXPECT_EQ(State().calls.back(), "Display.SetLinePoints(0," + std::to_string(count) + ")")
      << "nothing after the failed call";
  EXPECT_GT(host.LineCount(), 0) << "the engine keeps its lines";
}

TEST_F(Recorded, CompensationRunsInOrderAndIsReleasedOnEveryPath) {
  ControlHost host;
  PeakGrid(host);
  State().compensationShift = 2.0f;
  // Kept for comparison on each path below: whatever COM start a compensation makes on this thread
  // must be undone, whether it succeeds or fails.
  const int comBefore = CoInitializeCountOfThread();
  State().calls.clear();
  ASSERT_EQ(host.Call("CompensateData", {Variant::I4(8)}), S_OK);
  // Initialize receives the size 3 by 3, the lower bounds 0,0 and upper bounds 2,2 of the grid's
  // positions, and the 8 passed to CompensateData.
  std::vector<std::string> expected = {"Compensation.Create()", "Compensation.Initialize(3,3,0,0,2,2,8)"};
  // Nodes are handed in row by row and read back in the same order, with Run between the two
  // passes.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      expected.push_back("Compensation.SetNode(" + std::to_string(r) + "," + std::to_string(c) + "," +
                         (r == 1 && c == 1 ? "4.5" : "0.5") + ")");
  expected.push_back("Compensation.Run()");
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      expected.push_back("Compensation.GetNode(" + std::to_string(r) + "," + std::to_string(c) + ")");
  expected.push_back("Compensation.Finish()");
  expected.push_back("Compensation.Destroy()");
  EXPECT_EQ(State().calls, expected);
  float x, y, z;
  ASSERT_EQ(host.Call("GetMatrixPoint", {Variant::I4(2), Variant::I4(2), Ref(x), Ref(y), Ref(z)}), S_OK);
  // The corner node held 0.5 and the component adds the shift of 2, which gives 2.5; that lies
  // between the levels 2 and 3 of step 1.
  EXPECT_FLOAT_EQ(z, 2.5f) << "the value came back and was kept off the levels";

  // The three names break the sequence at different depths: before any node is sent, after all of
  // them are sent, and while results are read back.
  for (const char* failing : {"Compensation.Initialize", "Compensation.Run", "Compensation.GetNode"}) {
    // Removes the previous round's failure, so that each round fails at its own call only.
    State().Reset();
    State().failures[failing] = E_FAIL;
    SCODE scode = S_OK;
    EXPECT_EQ(host.Call("CompensateData", {Variant::I4(8)}, nullptr, &scode), DISP_E_EXCEPTION) << failing;
    EXPECT_EQ(scode, E_FAIL);
    EXPECT_EQ(State().liveCompensations, 0) << failing << ": released";
    EXPECT_EQ(CoInitializeCountOfThread(), comBefore) << failing << ": COM ended";
  }
  State().Reset();
  // Here no component object comes into being, so there is nothing to destroy, yet the COM count
  // still has to return to its old value.
  State().failCompensationCreation = true;
  SCODE scode = S_OK;
  EXPECT_EQ(host.Call("CompensateData", {Variant::I4(8)}, nullptr, &scode), DISP_E_EXCEPTION);
  EXPECT_EQ(scode, E_OUTOFMEMORY);
  EXPECT_EQ(CoInitializeCountOfThread(), comBefore);
}

TEST_F(Recorded, DeletingALineDeletesItInTheDisplayToo) {
  ControlHost host;
  PeakGrid(host);
  ASSERT_EQ(host.Call("Calculate", {Variant::I4(0), Variant::I4(0)}), S_OK);
  State().calls.clear();
  ASSERT_EQ(host.Call("DeleteContourLine", {Variant::I4(0)}), S_OK);
  ASSERT_EQ(host.Call("SetLineColor", {Variant::I4(0), Variant::I4(255)}), S_OK);
  // A deletion is passed on as one call with the line's index instead of a new hand-over of all
  // lines. Index 0 in the colour call then means the line that moved up, and both sides must agree
  // on that numbering.
  EXPECT_EQ(State().calls,
            (std::vector<std::string>{"Display.DeleteLine(0)", "Display.SetLineColor(0,255)"}));
  // The peak gives one ring for each of the levels 1 to 4, so one deletion leaves three.
  EXPECT_EQ(host.LineCount(), 3);
}

TEST_F(Recorded, AHostThatReleasesTheControlDuringTheAboutBoxDoesNoHarm) {
  ControlHost host;
  IDispatch* control = host.Dispatch();  // the only reference is the host's
  bool pressed = false;
  // The handler runs inside the Invoke below, so both calls re-enter the control while its method
  // is still on the stack.
  auto old = zfw::SetModalDialogHandler([&](zfw::Dialog& dialog) {
    host.Call("FreeData");
    host.Release();  // the control's last reference goes while its AboutBox runs
    dialog.Command(212);
    pressed = true;
    return IDOK;
  });
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXCEPINFO info{};
  // The pointer holds no reference of its own. It is valid when the call starts, but the control
  // is destroyed by the time Invoke returns, so it must not be used afterwards.
  EXPECT_EQ(control->Invoke(120, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &info, nullptr), S_OK);
  // The lambda refers to locals of this test, so it has to be taken out before they go.
  zfw::SetModalDialogHandler(old);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(State().calls.back(), "Display.Destroy()") << "the control went once its call returned";
}

TEST_F(Recorded, TheViewMappingIsCheckedStoredAndPassedOn) {
  ControlHost host;
  ASSERT_EQ(host.Call("SetDefaultPositionValus", {Variant::I4(200), Variant::I4(100), Variant::R4(0),
                                                  Variant::R4(10), Variant::R4(-5), Variant::R4(5)}),
            S_OK);
  // A refused mapping still answers S_OK; the box is the only sign. The recorded
  // ResetLinePositions below shows that the first mapping stayed in force.
  ASSERT_EQ(host.Call("SetDefaultPositionValus", {Variant::I4(-1), Variant::I4(100), Variant::R4(7),
                                                  Variant::R4(8), Variant::R4(7), Variant::R4(8)}),
            S_OK);
  EXPECT_EQ(boxes_.Boxes().size(), 1u) << "a negative width is refused";
  State().calls.clear();
  ASSERT_EQ(host.Call("ResetContourPosition"), S_OK);
  EXPECT_EQ(State().calls, (std::vector<std::string>{"Display.ResetLinePositions(0,{200 100 0 10 -5 5})"}));

  float x = -99, y = -99;
  // Pixel rows count from the top while y grows upwards, so pixel 100 of a height of 100 is the
  // lower edge: 10 * (100 - 100) / 100 - 5 = -5. Pixel 0 gives 10 - 5 = 5.
  host.Call("GetRealPosFromScrPos", {Variant::I4(0), Variant::I4(100), Ref(x), Ref(y)});
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -5);
  host.Call("GetRealPosFromScrPos", {Variant::I4(200), Variant::I4(0), Ref(x), Ref(y)});
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 5);
  // Pixels far outside the picture: the height less the pixel does not wrap.
  host.Call("GetRealPosFromScrPos", {Variant::I4(0), Variant::I4(-2147483647 - 1), Ref(x), Ref(y)});
  EXPECT_FLOAT_EQ(y, 10 * (100 + 2147483648.0f) / 100 - 5);
  host.Call("GetRealPosFromScrPos", {Variant::I4(0), Variant::I4(2147483647), Ref(x), Ref(y)});
  EXPECT_FLOAT_EQ(y, 10 * (100 - 2147483647.0f) / 100 - 5);
  host.Call("SetDefaultPositionValus", {Variant::I4(200), Variant::I4(0), Variant::R4(0), Variant::R4(10),
                                        Variant::R4(-5), Variant::R4(5)});
  // Sentinels outside the mapped range. The height divides the y formula, so with height 0 both
  // outputs, x as well, are left as they were.
  x = y = -99;
  host.Call("GetRealPosFromScrPos", {Variant::I4(5), Variant::I4(5), Ref(x), Ref(y)});
  EXPECT_EQ(x, -99) << "a picture of height 0 gives no position";
  EXPECT_EQ(y, -99);
}

TEST_F(Recorded, CoordinateLinesAreBuiltFromTheirBoundsOrRefused) {
  ControlHost host;
  // Returns how many lines were built. Calls and boxes are cleared first, so each count belongs to
  // one build alone.
  auto build = [&](float xEnd, float yEnd, float sub) {
    State().calls.clear();
    boxes_.Clear();
    host.Call("InitializeCoordinatesLines", {Variant::R4(0), Variant::R4(xEnd), Variant::R4(0),
                                             Variant::R4(yEnd), Variant::R4(4), Variant::R4(sub)});
    return State().Matching("Display.RealToScreen").size() / 2;  // two ends a line
  };
  // Four borders, then the grid lines i · sub in 4-byte reals up to the one
  // past the end: 10 · 0.1f rounds to 1 and so still draws the line at 1.
  const struct {
    // For {10, 4, 2} the x lines stand at 0, 2, 4, 6, 8 and 10 and the y lines at 0, 2 and 4, so 4
    // borders + 6 + 3 = 13 lines.
    float xEnd, yEnd, sub;
    size_t lines;
  } cases[] = {
      {10, 4, 2, 4 + 6 + 3},       {1, 1, 0.1f, 4 + 11 + 11},   {1, 4, 0.2f, 4 + 6 + 21},
      {3, 0.3f, 0.3f, 4 + 11 + 2}, {0.7f, 4, 0.1f, 4 + 8 + 41}, {1, 1, 1.0f / 3, 4 + 4 + 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build(c.xEnd, c.yEnd, c.sub), c.lines) << c.xEnd << " " << c.yEnd << " by " << c.sub;
    EXPECT_TRUE(boxes_.Boxes().empty());
  }
  // Zero and negative steps never reach the end, NAN fails every comparison, and 1e-6 would need
  // about ten million lines across a width of 10. Each is refused with one box before anything is
  // drawn.
  for (float sub : {0.0f, -1.0f, NAN, 1e-6f}) {
    EXPECT_EQ(build(10, 4, sub), 0u) << sub;
    EXPECT_EQ(boxes_.Boxes().size(), 1u) << sub;
  }
  // No finite number of steps reaches an infinite bound.
  EXPECT_EQ(build(INFINITY, 4, 2), 0u);
  EXPECT_EQ(boxes_.Boxes().size(), 1u);
}

TEST_F(Recorded, AScatteredEngineWithoutItsGridHandsOverLinesOnlyAndDoesNotCalculate) {
  ControlHost host;
  ASSERT_EQ(host.Call("InitialRandom", {Variant::I4(50), Variant::I4(8), Variant::R4(1), Variant::R4(0)}),
            S_OK);
  for (const char* method : {"Calculate", "calculate2", "Calculate3"}) {
    boxes_.Clear();
    std::vector<Variant> args{Variant::I4(0), Variant::I4(0)};
    // "Calculate" has nine letters, so index 9 is its terminating zero; for the other two names it
    // is the digit that tells which extra argument they take.
    if (method[9] == '2') args.push_back(Variant::R4(0.05f));
    if (method[9] == '3') args.push_back(Variant::I4(1));
    EXPECT_EQ(host.Call(method, args), S_OK) << method;
    EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"There is no grid to contour yet."})) << method;
  }
  // A line can be built by hand even though the engine has no grid; index -1 adds the points to
  // the line just started.
  host.Call("InterAddNewLine", {Variant::R4(3)});
  host.Call("InterAddPoint", {Variant::I4(-1), Variant::R4(0), Variant::R4(0)});
  host.Call("InterAddPoint", {Variant::I4(-1), Variant::R4(1), Variant::R4(1)});
  State().calls.clear();
  int32_t built = -1;
  ASSERT_EQ(host.Call("ConvertToPolygon", {Ref(built)}), S_OK);
  EXPECT_EQ(built, 1);
  // ConvertToPolygon first hands over the lines and only then asks the display to convert. The
  // line goes out with value 3, not closed, and two points.
  EXPECT_EQ(State().calls,
            (std::vector<std::string>{"Display.Clear()", "Display.SetLevels()", "Display.SetLevelStep(1)",
                                      "Display.SetLineCount(1)", "Display.SetLineValue(0,3,0)",
                                      "Display.SetLineStyle(0,0,0)", "Display.SetLinePoints(0,2)",
                                      "Display.ConvertToPolygon()"}))
      << "no corners of a grid that does not exist";
}

// Mesh results have no grid of their own: every hand-over of them, also the
// one after deleting marked lines, sends the lines alone.
TEST_F(Recorded, MeshLinesAreHandedOverWithoutGridCorners) {
  ControlHost host;
  ASSERT_EQ(
      host.Call("InitialLargeSparseMatrix", {Variant::I4(3), Variant::I4(3), Variant::R4(0), Variant::R4(2),
                                             Variant::R4(0), Variant::R4(2), Variant::R4(5)}),
      S_OK);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      host.Call("AddLargeSparseMatrixPoint",
                {Variant::I4(r), Variant::I4(c), Variant::R4(r == 1 && c == 1 ? 11 : 1)});
  State().calls.clear();
  ASSERT_EQ(host.Call("CalculateLargeSparseMatrix"), S_OK);
  ASSERT_EQ(host.LineCount(), 2);
  EXPECT_EQ(State().Matching("Display.SetLineCount(").size(), 1u);
  host.Call("MarkContourLine", {Variant::I4(0), Variant::I4(1)});
  ASSERT_EQ(host.Call("DeleteMarkedContourLines"), S_OK);
  EXPECT_EQ(host.LineCount(), 1);
  // The calls were not cleared after the calculation, so the last match is the hand-over that
  // followed the deletion.
  EXPECT_EQ(State().Matching("Display.SetLineCount(").back(), "Display.SetLineCount(1)");
  // For the same reason these two checks cover both hand-overs.
  EXPECT_TRUE(State().Matching("Display.SetCornerValues(").empty());
  EXPECT_TRUE(State().Matching("Display.SetGridBounds(").empty());
}
