// The 3-D output as the view component receives it: the window and step of
// the gridding, the calls and their order, the ramp, the nodes and the
// contour block; and the cases that are refused or leave the control as it
// was.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "control_host.h"
#include "message_recorder.h"
#include "platform/com/bstr.h"
#include "platform/com/c_locale.h"
#include "recording_state.h"
#include "scratch_folder.h"

namespace {

Recording& State() { return RecordingState(); }

// The numbers of a recorded call "Component.Name(a,b,...)".
std::vector<double> Arguments(const std::string& call) {
  std::vector<double> values;
  std::string inside = call.substr(call.find('(') + 1);
  inside.pop_back();
  std::stringstream list(inside);
  for (std::string item; std::getline(list, item, ',');) {
    double v = NAN;
    ParseDoubleC(item, &v);
    values.push_back(v);
  }
  return values;
}

// Points TMPDIR at a folder while it lives.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& path) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old, had_ = true;
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (had_)
      setenv("TMPDIR", old_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::string old_;
  bool had_ = false;
};

class View3DOutput : public testing::Test {
 protected:
  void SetUp() override { State().Reset(); }

  void Call(const char* name, std::vector<Variant> args = {}) {
    ASSERT_EQ(host_.Call(name, std::move(args)), S_OK) << name;
  }
  void Iidw(float step = 5) {
    Call("InitialRandomIIDW", {Variant::I4(20), Variant::I4(8), Variant::R4(step), Variant::I4(1)});
  }
  void Add(double x, double y, double z) {
    Call("AddPointRandom", {Variant::R8(x), Variant::R8(y), Variant::R8(z)});
  }
  // 11 × 11 samples on 0..20 of the plane z = x + 2y.
  void Plane() {
    for (int r = 0; r <= 10; ++r)
      for (int c = 0; c <= 10; ++c) Add(2 * c, 2 * r, 2 * c + 4 * r);
  }
  void Output(float x1, float x2, float y1, float y2, int density) {
    Call("SetOutputTo3D",
         {Variant::R4(x1), Variant::R4(x2), Variant::R4(y1), Variant::R4(y2), Variant::I4(density)});
  }
  std::vector<std::string> ViewCalls() const { return State().Matching("View3D."); }
  std::string ViewCall(const std::string& name) const {
    std::vector<std::string> calls = State().Matching("View3D." + name + "(");
    return calls.empty() ? "" : calls.back();
  }
  int LineCount() { return host_.LineCount(); }

  MessageRecorder boxes_;
  ControlHost host_;
};

}  // namespace

TEST_F(View3DOutput, SendsRampGridNodesLinesAndRangeInOrder) {
  Iidw();
  Plane();
  Output(0, 0, 0, 0, 0);
  const std::vector<std::string> calls = ViewCalls();
  ASSERT_EQ(calls.size(), 1u + 1u + 101u * 101u + 1u + 1u) << boxes_.Texts().size();
  EXPECT_EQ(calls[0].rfind("View3D.SetColorRamp(201,", 0), 0u);
  EXPECT_EQ(calls[1], "View3D.SetGrid(0,101,101,0,20,0,20)");
  EXPECT_EQ(calls[2].rfind("View3D.SetNodeValue(0,0,", 0), 0u);
  EXPECT_EQ(calls[calls.size() - 3].rfind("View3D.SetNodeValue(100,100,", 0), 0u);
  EXPECT_EQ(calls[calls.size() - 2].rfind("View3D.SetContourLines(", 0), 0u);
  EXPECT_EQ(calls.back(), "View3D.SetZRange(1.23,0,60)");

  // Without colours or a range of the colour class: nearly white at the
  // lowest value, black at the highest.
  const std::vector<double> ramp = Arguments(calls[0]);
  const int first = static_cast<int>(ramp[1]);
  for (int shift : {0, 8, 16}) EXPECT_GE((first >> shift) & 0xFF, 0xF0);
  EXPECT_EQ(ramp[2], 0);

  // The node at (10, 10) on the plane.
  const std::vector<double> middle = Arguments(State().Matching("View3D.SetNodeValue(50,50,")[0]);
  EXPECT_NEAR(middle[2], 30, 0.5);

  // The lines lie on the plane at their levels, which are the engine's.
  const Recording& r = State();
  ASSERT_GE(r.view3dLevels.size(), 5u);
  size_t k = 0;
  for (size_t i = 0; i < r.view3dLevels.size(); ++i) {
    const float level = r.view3dLevels[i];
    EXPECT_EQ(std::fmod(level, 5.0f), 0.0f) << level;
    ASSERT_GE(r.view3dPointCounts[i], 2);
    for (int p = 0; p < r.view3dPointCounts[i]; ++p, k += 3) {
      const float x = r.view3dPoints[k], y = r.view3dPoints[k + 1], z = r.view3dPoints[k + 2];
      EXPECT_EQ(z, level);
      EXPECT_NEAR(x + 2 * y, level, 0.6) << x << " " << y;
    }
  }
  EXPECT_EQ(k, r.view3dPoints.size());
}

// The view's lines are those of the view's nodes as a customised
// triangulation made by a host: the nodes as points row by row, two
// triangles per cell, at the engine's step or custom levels.
TEST_F(View3DOutput, LinesAreThoseOfTheNodesTriangulatedTwoPerCell) {
  struct Case {
    const char* what;
    std::vector<float> customLevels;
  } cases[] = {{"the step", {}}, {"custom levels", {33, 12.5f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Iidw();
    for (float level : c.customLevels) Call("AddCustomedStep", {Variant::R4(level)});
    Plane();
    Add(10, 10, 80);  // a peak, so that rings close around it
    State().Reset();
    Output(0, 0, 0, 0, 10);  // 11 × 11 nodes, 2 apart
    const Recording sent = State();
    ASSERT_EQ(sent.Matching("View3D.SetNodeValue(").size(), 121u);
    ASSERT_FALSE(sent.view3dLevels.empty());
    // The auxiliary control handed its lines to its own display.
    ASSERT_FALSE(sent.Matching("Display.SetLineCount(").empty());
    EXPECT_EQ(sent.Matching("Display.SetLineCount(").back(),
              "Display.SetLineCount(" + std::to_string(sent.view3dLevels.size()) + ")");

    ControlHost reference;
    ASSERT_EQ(reference.Call("InitializeForCustomizedTIN", {Variant::R4(5)}), S_OK);
    for (float level : c.customLevels) reference.Call("AddCustomedStep", {Variant::R4(level)});
    for (const std::string& node : sent.Matching("View3D.SetNodeValue(")) {
      const std::vector<double> v = Arguments(node);
      reference.Call("AddCustomizedTINPoint",
                     {Variant::R4(2 * v[1]), Variant::R4(2 * v[0]), Variant::R4(v[2])});
    }
    for (int k = 0; k < 11 * 10; ++k) {
      if (k % 11 == 10) continue;
      for (int corner : {k + 1, k + 11}) {
        reference.Call("AddTriangleToCustomizedTIN",
                       {Variant::I4(k), Variant::I4(corner), Variant::I4(k + 12)});
      }
    }
    reference.Call("CalculateForCustomizedTIN");
    ASSERT_EQ(static_cast<size_t>(reference.LineCount()), sent.view3dLevels.size());
    size_t p = 0;
    for (int i = 0; i < reference.LineCount(); ++i) {
      float level = 0;
      int32_t count = 0;
      reference.Call("GetLineValue", {Variant::I4(i), Ref(level)});
      reference.Call("GetCtrlPointCount", {Variant::I4(i), Ref(count)});
      EXPECT_EQ(sent.view3dLevels[i], level);
      if (!c.customLevels.empty()) {
        EXPECT_TRUE(level == 12.5f || level == 33) << level;
      }
      ASSERT_EQ(sent.view3dPointCounts[i], count);
      for (int j = 0; j < count; ++j, p += 3) {
        double x = 0, y = 0, z = 0;
        reference.Call("GetCtrlPoint", {Variant::I4(i), Variant::I4(j), Ref(x), Ref(y), Ref(z)});
        EXPECT_EQ(sent.view3dPoints[p], static_cast<float>(x));
        EXPECT_EQ(sent.view3dPoints[p + 1], static_cast<float>(y));
        EXPECT_EQ(sent.view3dPoints[p + 2], level);
      }
    }
  }
}

TEST_F(View3DOutput, TheWindowAndDensityGiveTheGrid) {
  struct Case {
    float x1, x2, y1, y2;
    int density;
    const char* grid;
  } cases[] = {
      {0, 100, 0, 50, 10, "View3D.SetGrid(0,11,21,0,100,0,50)"},         // step 5 both ways
      {0, 0, 0, 0, 0, "View3D.SetGrid(0,101,101,0,20,0,20)"},            // the samples' extents, density 100
      {0, 100, 5, 5, 10, "View3D.SetGrid(0,11,11,0,20,0,20)"},           // replaced as a whole
      {0, 10, 0, 4.7f, 10, "View3D.SetGrid(0,11,22,0,9.869999,0,4.7)"},  // the last node short of the window
  };
  Iidw();
  Plane();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    State().Reset();
    Output(c.x1, c.x2, c.y1, c.y2, c.density);
    EXPECT_EQ(ViewCall("SetGrid"), c.grid);
  }
}

TEST_F(View3DOutput, RefusesWindowsAndDensitiesThatMakeNoSurface) {
  struct Case {
    const char* what;
    std::vector<std::array<double, 3>> samples;
    float x2;
    int density;
    const char* message;
  } cases[] = {
      {"on a line", {{0, 3, 1}, {5, 3, 2}, {10, 3, 3}}, 0, 0, "one line or at one point"},
      {"at a point", {{4, 4, 1}, {4, 4, 2}}, 0, 0, "one line or at one point"},
      {"zero step", {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}, 1e-44f, 100, "gives no grid step"},
      {"too many nodes", {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}, 10, 100000, "at most 4000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Iidw();
    for (const auto& s : c.samples) Add(s[0], s[1], s[2]);
    State().Reset();
    boxes_.Clear();
    Output(0, c.x2, 0, c.x2 > 0 ? 1 : 0, c.density);
    EXPECT_TRUE(ViewCalls().empty());
    ASSERT_EQ(boxes_.Texts().size(), 1u);
    EXPECT_NE(boxes_.Texts()[0].find(c.message), std::string::npos) << boxes_.Texts()[0];
  }
}

TEST_F(View3DOutput, ReadsBackOnlyTheGridFileOfTheCall) {
  // A stale grid file of another run where the old name would find it.
  const char* stale = "ZGRID 1\n2 2\n0 0 1 1\n7 7\n7 7\n";
  std::ofstream("3ddata.tmp") << stale;
  ScratchFolder tmp;
  TemporaryFolder temporary(tmp.Path());
  std::ofstream(tmp.File("3ddata.tmp")) << stale;
  Iidw();
  Plane();
  Output(0, 0, 0, 0, 10);
  EXPECT_EQ(ViewCall("SetGrid"), "View3D.SetGrid(0,11,11,0,20,0,20)");
  // The call's own file and folder are gone; the stale ones are untouched.
  EXPECT_EQ(tmp.Files(), std::vector<std::string>{"3ddata.tmp"});
  std::ifstream in("3ddata.tmp");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), stale);
  std::remove("3ddata.tmp");

  // A gridding that writes nothing shows a message and sends nothing. The
  // TIN never writes a grid; while it is not built, a method this build
  // cannot grid with does the same.
  if (host_.Call("InitialRandomTIN", {Variant::R4(5)}) != S_OK)
    Call("InitialRandomKrigingOK",
         {Variant::I4(20), Variant::I4(8), Variant::R4(5), Variant::I4(1), Variant::I4(0)});
  Plane();
  Call("CalculateRandom");
  int32_t rows = -1, cols = -1;
  Call("GetRowCol", {Ref(rows), Ref(cols)});
  if (rows > 0) GTEST_SKIP() << "every method grids now";
  State().Reset();
  boxes_.Clear();
  Output(0, 0, 0, 0, 10);
  EXPECT_TRUE(State().Matching("View3D.").empty());
  ASSERT_FALSE(boxes_.Texts().empty());
  EXPECT_EQ(boxes_.Texts().back(), "SetOutputTo3D: the samples gave no grid, so there is nothing to show.");
  EXPECT_EQ(tmp.Files(), std::vector<std::string>{"3ddata.tmp"});
}

TEST_F(View3DOutput, LaterCalculationsTraceAndWriteAsTheHostSetThem) {
  Iidw();
  Plane();
  Call("CalculateRandom");
  const int lines = LineCount();
  ASSERT_GT(lines, 3);
  Output(0, 0, 0, 0, 20);
  EXPECT_EQ(LineCount(), lines) << "the lines of before stay";
  // A peak in the middle: a later calculation traces its rings.
  Add(10, 10, 200);
  Call("CalculateRandom");
  EXPECT_GT(LineCount(), lines);

  // The host's own data-file output stays set.
  ScratchFolder folder;
  const std::string path = folder.File("host.tmp");
  Call("SetOutputDirectionToDataFile", {Variant::Str(path), Variant::R4(0), Variant::R4(20), Variant::R4(1),
                                        Variant::R4(0), Variant::R4(20), Variant::R4(1), Variant::I4(0)});
  Output(0, 0, 0, 0, 20);
  EXPECT_EQ(folder.Files(), std::vector<std::string>{}) << "the 3-D grid goes elsewhere";
  Call("CalculateRandom");
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"host.tmp"});
}

TEST_F(View3DOutput, SettingsPassThroughInOrderAndAFailureStopsThem) {
  Call("Set3DBKColor", {Variant::I4(0x102030)});
  Call("Set3DLineColor", {Variant::I4(0xFF)});
  Call("Set3DLabelColor", {Variant::I4(0xFF00)});
  Call("Set3DAxisName", {Variant::Str("East"), Variant::Str("North"), Variant::Str("Depth")});
  Call("Initial3DMap", {Variant::I4(77)});
  Call("Set3DZZoomFactor", {Variant::R4(2.5f)});
  Call("Set3DLineSize", {Variant::I4(3)});
  Call("Set3DScalarBar",
       {Variant::Str("Depth (m)"), Variant::R4(0.8f), Variant::R4(0.1f), Variant::R4(0.7f),
        Variant::R4(0.05f), Variant::I4(0x0000FF), Variant::I4(14), Variant::I2(1), Variant::I2(6)});
  const std::vector<std::string> expected = {
      "View3D.SetBackColor(1056816)",  "View3D.SetLineColor(255)",
      "View3D.SetLabelColor(65280)",   "View3D.SetAxisNames(East,North,Depth)",
      "View3D.BindWindow(77)",         "View3D.SetZZoomFactor(2.5)",
      "View3D.SetLineSize(3)",         "View3D.SetBarHeight(0.7)",
      "View3D.SetBarWidth(0.05)",      "View3D.SetBarTextColor(255)",
      "View3D.SetBarTextSize(14)",     "View3D.SetBarVertical(1)",
      "View3D.SetBarLabelCount(6)",    "View3D.SetBarTitle(Depth (m))",
      "View3D.SetBarPosition(0.8,0.1)"};
  EXPECT_EQ(ViewCalls(), expected);

  State().Reset();
  State().failures["View3D.SetBarTextColor"] = E_FAIL;
  SCODE scode = 0;
  EXPECT_EQ(host_.Call("Set3DScalarBar",
                       {Variant::Str("t"), Variant::R4(0), Variant::R4(0), Variant::R4(0), Variant::R4(0),
                        Variant::I4(0), Variant::I4(0), Variant::I2(0), Variant::I2(0)},
                       nullptr, &scode),
            DISP_E_EXCEPTION);
  EXPECT_EQ(scode, E_FAIL);
  EXPECT_EQ(ViewCalls().size(), 3u) << "nothing after the failed call";

  boxes_.Clear();
  Call("Test3D", {Variant::I4(1), Variant::R4(0), Variant::R4(1), Variant::R4(0), Variant::R4(1)});
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Test3D was already abondoned"});
}

TEST_F(View3DOutput, AFailingViewEndsTheOutputWithItsError) {
  Iidw();
  Plane();
  State().failures["View3D.SetGrid"] = E_OUTOFMEMORY;
  SCODE scode = 0;
  EXPECT_EQ(host_.Call("SetOutputTo3D",
                       {Variant::R4(0), Variant::R4(0), Variant::R4(0), Variant::R4(0), Variant::I4(10)},
                       nullptr, &scode),
            DISP_E_EXCEPTION);
  EXPECT_EQ(scode, E_OUTOFMEMORY);
  EXPECT_TRUE(State().Matching("View3D.SetNodeValue").empty());
  EXPECT_TRUE(State().Matching("View3D.SetZRange").empty());
  // The engine traces again afterwards.
  Call("CalculateRandom");
  EXPECT_GT(LineCount(), 3);
}
