// The polygon, frame, masking and colour methods of the control: what they
// ask of the display component, in which order, and their own work.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "components/display/display_server.h"
#include "control/text_lines.h"
#include "control_host.h"
#include "message_recorder.h"
#include "platform/com/registry.h"
#include "platform/framework/message_queue.h"
#include "recording.h"
#include "tests/support/comma_decimal_locale.h"

namespace {

// Finds the recorder inside the display component that is registered for CLSID_DisplayServer. The
// library is opened by its registered path, because dlopen gives back the copy already loaded from
// that path, and so the same Recording the component writes to. The handle is never closed, which
// keeps the pointer valid for the whole run.
Recording& State() {
  static Recording* state = [] {
    std::string path;
    EXPECT_EQ(zcom::Registry::Lookup("CLSID/" + GuidToString(CLSID_DisplayServer) + "/InprocServer32", &path),
              S_OK);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return reinterpret_cast<ZarvoRecordingFn>(dlsym(handle, "ZarvoRecording"))();
  }();
  return *state;
}

// Each test gets a fresh control, while the Recording behind State() is one object for the whole
// process. What a test sets there, such as `inside` or `polygonCount`, is seen by every host alive
// at that time.
class DisplayFamily : public testing::Test {
 protected:
  // Runs after the members are constructed, so whatever the creation of host_ recorded is dropped
  // as well.
  void SetUp() override { State().Reset(); }
  // Gives the control an engine with calculated lines: 3 × 3 nodes of 0.5 with 4.5 in the middle,
  // the column as x and the row as y, so both axes run from 0 to 2. Only the call list is emptied
  // at the end; the other settings of the Recording stay.
  void Peak() {
    host_.Call("Initial", {Variant::I4(3), Variant::I4(3), Variant::R8(1), Variant::I2(0), Variant::I2(0)});
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        host_.Call("AddPoint", {Variant::I4(r), Variant::I4(c), Variant::R8(c), Variant::R8(r),
                                Variant::R8(r == 1 && c == 1 ? 4.5 : 0.5)});
    host_.Call("Calculate", {Variant::I4(0), Variant::I4(0)});
    State().calls.clear();
  }
  // The file is named after the running test, so tests do not disturb each other, but a second
  // call in one test overwrites the first file. Binary mode keeps the line ends as given, and the
  // temporary stream is closed at the end of its statement, before the path is used.
  std::string WriteFile(const std::string& text) {
    const std::string path = testing::TempDir() + "frames_" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  MessageRecorder boxes_;
  ControlHost host_;
};

}  // namespace

TEST_F(DisplayFamily, ConvertToPolygonHandsOverWithBoundsThenBuilds) {
  // Starts at a value that is neither answer, so a call that leaves it alone is not taken for a 0.
  int32_t succeed = -1;
  host_.Call("ConvertToPolygon", {Ref(succeed)});
  EXPECT_EQ(succeed, 0) << "no engine, no lines";
  Peak();
  host_.Call("ConvertToPolygon", {Ref(succeed)});
  EXPECT_EQ(succeed, 1);
  const auto& calls = State().calls;
  // Must stop the test here, since the next lines index from the end of the list.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 2], "Display.SetGridBounds(0,2,0,2)");
  EXPECT_EQ(calls.back(), "Display.ConvertToPolygon()");
}

TEST_F(DisplayFamily, FillStylesByNameAndPassThroughs) {
  // The mixed spellings show that case does not matter, and "stripes" that an unknown name falls
  // back to -1, the same as solid.
  for (auto [name, hatch] : std::vector<std::pair<const char*, int>>{{"fpcross", 4},
                                                                     {"FPUPWARDDIAGONAL", 2},
                                                                     {"fpDOWNWARDDIAGONAL", 3},
                                                                     {"fpSolid", -1},
                                                                     {"stripes", -1}}) {
    State().calls.clear();
    host_.Call("ResetOnePolygonFillStyle", {Variant::I4(5), Variant::Str(name)});
    EXPECT_EQ(State().calls,
              (std::vector<std::string>{"Display.SetPolygonFillStyle(5," + std::to_string(hatch) + ")"}))
        << name;
  }
  State().calls.clear();
  host_.Call("SetLineColorAfterCut", {Variant::I4(2), Variant::I4(255)});
  EXPECT_EQ(State().calls, (std::vector<std::string>{"Display.SetCutLineColor(2,255)"}))
      << "cut lines are coloured as cut lines";
  State().calls.clear();
  host_.Call("MaskPolygonsByFrame", {Variant::I4(9)});
  host_.Call("MaskLinesByFrame", {Variant::I4(9)});
  EXPECT_EQ(State().calls,
            (std::vector<std::string>{
                "Display.SetMaskMode(maskpolygon)", "Display.ResetPolygonPositions(0,{0 0 0 0 0 0})",
                "Display.ResetPolygonPositions(1,{0 0 0 0 0 0})", "Display.MaskPolygons(9,{0 0 0 0 0 0})",
                "Display.SetMaskMode(maskline)", "Display.ResetPolygonPositions(1,{0 0 0 0 0 0})",
                "Display.ResetLinePositions(0,{0 0 0 0 0 0})", "Display.MaskLines(9,{0 0 0 0 0 0})"}));
}

TEST_F(DisplayFamily, FlashingWaitsItsHundredMillisecondsAndKeepsAQuit) {
  // A clock of the test's own, moved on only by the idle wait, so the flash takes no real time and
  // its length can be measured.
  DWORD now = 1000;
  auto oldSource = zfw::SetTickSource([&] { return now; });
  auto oldWait = zfw::SetIdleWait([&](DWORD ms) { now += ms; });
  // Posted before the flash, so the wait inside it meets the quit message and has to put it back
  // for the host's own loop.
  PostQuitMessage(4);
  host_.Call("FlashPolygon", {Variant::I4(3), Variant::I4(1), Variant::I4(0xFF), Variant::I4(0x00FF00)});
  // Restored before the first ASSERT, which may leave the test: the lambdas hold `now` by
  // reference and must not outlive it.
  zfw::SetTickSource(oldSource);
  zfw::SetIdleWait(oldWait);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "the quit message is posted again";
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 4u);
  // The colours are read first, the flash colours 0xFF and 0x00FF00 appear as 255 and 65280, and
  // 11 and 22 are put back at the end. A draw follows each change, otherwise it would not show.
  EXPECT_EQ(State().calls,
            (std::vector<std::string>{"Display.GetPolygonColor(1,&,&)",
                                      "Display.SetPolygonColor(1,255,65280)", "Display.DrawPolygon(3,1,1)",
                                      "Display.SetPolygonColor(1,11,22)", "Display.DrawPolygon(3,1,1)"}));
  State().calls.clear();
  // The quit message was removed above, so this flash finds none and must end by the clock alone.
  now = 0;
  oldSource = zfw::SetTickSource([&] { return now; });
  oldWait = zfw::SetIdleWait([&](DWORD ms) { now += ms; });
  host_.Call("FlashPolygon", {Variant::I4(3), Variant::I4(1), Variant::I4(0xFF), Variant::I4(0)});
  zfw::SetTickSource(oldSource);
  zfw::SetIdleWait(oldWait);
  EXPECT_GT(now, 100u) << "no message came: the wait ended at its deadline";
  EXPECT_LT(now, 200u);
}

TEST_F(DisplayFamily, PointInFramesAnswersBySign) {
  State().inside = 1;
  // Only the sign and the range of the answer are fixed, not the number, hence the repeated calls.
  for (int i = 0; i < 50; ++i) {
    Variant result;
    host_.Call("pip", {Variant::R4(1), Variant::R4(2)}, &result);
    EXPECT_GE(result.lVal, 1);
    EXPECT_LE(result.lVal, 32768);
  }
  State().inside = 0;
  for (int i = 0; i < 50; ++i) {
    Variant result;
    host_.Call("pip", {Variant::R4(1), Variant::R4(2)}, &result);
    EXPECT_LE(result.lVal, -1);
    EXPECT_GE(result.lVal, -32768);
  }
}

TEST_F(DisplayFamily, FramePointFilesKeepLargeCoordinatesAndPointsWithoutValues) {
  // Blanks in front of a point make a line of more than 400 characters, which must still be read
  // whole.
  const std::string longComment(400, ' ');
  // Covers the forms of a line: blanks, semicolons or commas between numbers, an empty line, and a
  // lone 7 that is passed over.
  const std::string path = WriteFile("border\r\n4500000.5 6300000.25 12\r\n4500100;6300000\r\n\r\n7\r\n" +
                                     longComment + "4500100,6300100,3\r\nhole 1\r\n1 2 3\r\n");
  Variant result;
  {
    CommaDecimalLocale comma;  // the host's locale does not change how the file reads
    ASSERT_EQ(host_.Call("AddFrmCtrlPointFromTXTFile", {Variant::Str(path)}, &result), S_OK);
  }
  EXPECT_EQ(result.lVal, 1);
  // "border" opens a frame with 1 and "hole" one with 0; three numbers make a TIN point and two a
  // plain one. The y of 6300000.25 arrives as 6300000, as a float holds it: at this size floats
  // are 0.5 apart and the tie goes to the even neighbour.
  EXPECT_EQ(State().calls, (std::vector<std::string>{
                               "Display.InitializeFrames()", "Display.AddNewFrame(1)",
                               "Display.AddFrameControlPointForTIN(4500000.5,6300000,12)",
                               "Display.AddFrameControlPoint(4500100,6300000)",
                               "Display.AddFrameControlPointForTIN(4500100,6300100,3)",
                               "Display.AddNewFrame(0)", "Display.AddFrameControlPointForTIN(1,2,3)"}));

  State().calls.clear();
  EXPECT_EQ(host_.Call("AddFrmCtrlPointFromTXTFile", {Variant::Str(WriteFile("1 2 3\nborder\n"))}, &result),
            S_OK);
  EXPECT_EQ(result.lVal, -1) << "points before any frame";
  // The failure is in the result, not in the HRESULT: the call itself still answers S_OK.
  EXPECT_EQ(host_.Call("AddFrmCtrlPointFromTXTFile", {Variant::Str("/nonexistent/frames.txt")}, &result),
            S_OK);
  EXPECT_EQ(result.lVal, -1);
  EXPECT_EQ(boxes_.Texts().back(), "The frame point file is unavailable");
}

TEST_F(DisplayFamily, FramePointFilesThatCannotBeReadToTheirEndAnswerMinusOne) {
  Variant result;
  // A folder can be opened but not read as a file, and /dev/zero gives bytes without a line break
  // or an end. Reading must stop by itself in both cases.
  for (const std::string& path : {testing::TempDir(), std::string("/dev/zero")}) {
    boxes_.Clear();
    ASSERT_EQ(host_.Call("AddFrmCtrlPointFromTXTFile", {Variant::Str(path)}, &result), S_OK);
    EXPECT_EQ(result.lVal, -1) << path;
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"The frame point file is unavailable"}) << path;
  }
  State().calls.clear();
  boxes_.Clear();
  // The third line is one byte over the limit and has no line end, so the reader gives up there,
  // after the frame and its first point were handed over.
  const std::string endless =
      WriteFile("border\n1 2\n" + std::string(TextLineReader::kMaxLineBytes + 1, '3'));
  ASSERT_EQ(host_.Call("AddFrmCtrlPointFromTXTFile", {Variant::Str(endless)}, &result), S_OK);
  EXPECT_EQ(result.lVal, -1);
  EXPECT_EQ(State().calls, (std::vector<std::string>{"Display.InitializeFrames()", "Display.AddNewFrame(1)",
                                                     "Display.AddFrameControlPoint(1,2)"}));
  EXPECT_EQ(boxes_.Texts(),
            std::vector<std::string>{"The frame point file could not be read to its end: line 3 is "
                                     "longer than 1 MiB; the frames read before it are kept."});
}

TEST_F(DisplayFamily, AFramePointFileWithoutDisplayIsAFailure) {
  // host_ already exists at this point, so the setting can only be met by a second control.
  State().failDisplayCreation = true;
  ControlHost bare;
  Variant result;
  ASSERT_EQ(bare.Call("AddFrmCtrlPointFromTXTFile", {Variant::Str(WriteFile("border\n1 2 3\n"))}, &result),
            S_OK);
  EXPECT_EQ(result.lVal, -1);
  EXPECT_EQ(boxes_.Texts().back(), "no initial yet");
  // Starts at 0 so that the -1 is known to come from the call.
  int32_t count = 0;
  bare.Call("GetPolygonCount", {Ref(count)});
  EXPECT_EQ(count, -1);
}

TEST_F(DisplayFamily, ColourClassesFollowTheirRampAndKeepTheLowestColourAtHighRanges) {
  auto colour = [&](float v) {
    Variant result;
    host_.Call("GetValueColorInColorClass", {Variant::R4(v)}, &result);
    return result.lVal;
  };
  EXPECT_EQ(colour(50), 0) << "no range yet";
  host_.Call("SetDefaultZValueRange", {Variant::R4(0), Variant::R4(100)});
  // Without colours of its own the ramp runs from white to black; halfway, 255 × 0.5 = 127.5 is
  // cut to 127, which is 0x7F in each channel.
  EXPECT_EQ(colour(50), 0x7F7F7F);
  EXPECT_EQ(colour(100), 0);
  // Values outside the range take the colour of the nearer end.
  EXPECT_EQ(colour(150), 0);
  EXPECT_EQ(colour(0), 0xFEFEFE);
  EXPECT_EQ(colour(-5), 0xFEFEFE);
  host_.Call("AddNewElementToColorClass", {Variant::I4(0x00FF00)});
  EXPECT_EQ(colour(50), 0x7F7F7F) << "the old ramp stays until it is rebuilt";
  host_.Call("ClearColorClass");  // the first ramp appended white and black to the colours
  host_.Call("AddNewElementToColorClass", {Variant::I4(0x0000FF)});
  host_.Call("AddNewElementToColorClass", {Variant::I4(0xFF0000)});
  host_.Call("SetDefaultZValueRange", {Variant::R4(0), Variant::R4(100)});
  // Colours are stored as 0xBBGGRR, so these are red and blue, and the middle holds 127 of each.
  EXPECT_EQ(colour(50), 0x7F007F);
  // Near 1000 floats are about 0.00006 apart and near 2000 about 0.00012, so a small step off a
  // break can be rounded away here although it works near 0.
  host_.Call("SetDefaultZValueRange", {Variant::R4(1000), Variant::R4(2000)});
  // As at 0 .. 100 the first class shows its colour truncated from just inside the ramp.
  for (float v : {999.0f, 1000.0f, 1000.005f})
    EXPECT_EQ(colour(v), 0x0000FE) << v << ": the lowest class keeps red";
  // At the top the step back rounds onto the last break, which is blue itself.
  for (float v : {1999.995f, 2000.0f, 2001.0f})
    EXPECT_EQ(colour(v), 0xFF0000) << v << ": the highest class is blue";

  State().polygonCount = 3;
  State().calls.clear();
  host_.Call("ClearColorClass");
  host_.Call("ResetPolygonsColor", {Variant::I4(-1)});  // the range of the bands: 0 to 30
  const auto set = State().Matching("Display.SetPolygonColor");
  ASSERT_EQ(set.size(), 3u);
  // 16711422 is 0xFEFEFE, the same lowest colour as above; clearing the classes has brought the
  // white to black ramp back.
  EXPECT_EQ(set[0], "Display.SetPolygonColor(0,16711422,16711422)") << "white end, border in the fill colour";
}
