// The vector family inside the control, linked directly: set-up of the
// shared field, an unknown method name, single arrows that the view cannot
// place, and stream lines written as shapefiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "analysis/stream_line_field.h"
#include "control/zarvo_ctrl.h"
#include "message_recorder.h"
#include "platform/com/bstr.h"
#include "scratch_folder.h"
#include "writer_test_support.h"

namespace {

CStreamLineField& Field() { return GlobalStreamLineField(); }

bool Shows(const MessageRecorder& boxes, const std::string& start) {
  for (const std::string& text : boxes.Texts())
    if (text.rfind(start, 0) == 0) return true;
  return false;
}

// A field of 11 × 11 nodes over [0, 10]² flowing along the diagonal, traced
// from one seed at the origin into a line of 21 points half a unit apart.
void TraceDiagonal() {
  CStreamLineField& f = Field();
  f.xmin = f.xmax = 0;
  f.Initialize(11, 11, 0, 10, 0, 10, 0.5f, 30);
  for (int i = 0; i < 11; ++i) f.xAxis[static_cast<size_t>(i)] = f.yAxis[static_cast<size_t>(i)] = i;
  std::fill(f.u.begin(), f.u.end(), 1.0);
  std::fill(f.v.begin(), f.v.end(), 1.0);
  f.customSeeds = {{0, 0, 0}};
  f.TraceAll(false, 0);
}

}  // namespace

TEST(VectorField, SetUpStoresTheSettingsAndReplacesOutOfRangeOnes) {
  MessageRecorder boxes;
  CZarvoCtrl control;
  const BStr name("IIDW \t");
  control.InitialVector2D(40, 8, 2.5f, 0, 4, 0, -1, 3, name.Get());
  const CStreamLineField& f = Field();
  EXPECT_EQ(f.DeltaH, 0.3f);
  EXPECT_EQ(f.SpeadLineDensity, 30);
  EXPECT_EQ(f.DistBetweenLines, 2);
  // The arrow spacing, the IDW2 distance and the step type are kept, so
  // heads along the lines can be switched on.
  EXPECT_EQ(f.DistBetweenArrows, 3);
  EXPECT_EQ(f.IDW2Dist, 2.5f);
  EXPECT_EQ(f.RKType, 4);
  EXPECT_EQ(f.InterpolateMethod, "IIDW");
  ASSERT_NE(f.auxiliaryControl, nullptr);
  EXPECT_NE(f.auxiliaryControl->Engine(), nullptr);
  EXPECT_FALSE(Shows(boxes, "There is no such a method"));
  control.InitialVector2D(40, 8, 0, 1, 0, 5, 0, 0, BStr("   ").Get());
  EXPECT_EQ(f.InterpolateMethod, "NN");
  EXPECT_EQ(f.DistBetweenLines, 0);
}

TEST(VectorField, AnUnknownMethodNameIsToldOnceAndSamplesThenGoNowhere) {
  MessageRecorder boxes;
  CZarvoCtrl control;
  control.InitialVector2D(40, 8, 0, 0.3f, 4, 20, 1, 0, BStr("Krige").Get());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"There is no such a method named Krige."});
  EXPECT_EQ(Field().auxiliaryControl, nullptr);
  boxes.Clear();
  for (int i = 0; i < 10; ++i) control.AddVectorPointRandom(i, i, 1, 2);
  control.CalculateVector();
  EXPECT_FALSE(Shows(boxes, "There is no such a method"));
  int lines = 7;
  control.GetVectorLineCount(&lines);
  EXPECT_EQ(lines, 0);
}

TEST(VectorField, ArrowsThatTheViewCannotPlaceEndAtOnce) {
  MessageRecorder boxes;
  CZarvoCtrl control;
  control.InitialVector2D(40, 8, 0, 0.3f, 4, 20, 1, 0, BStr("IIDW").Get());
  TraceDiagonal();
  const HDC dc = CreateImageDC(50, 50);
  // No pixel size, then a world window of no width, then no length: the
  // probe for a screen direction finds none and the arrow is not drawn.
  for (const auto& [width, x2] : {std::pair{0, 10.0f}, std::pair{50, 0.0f}}) {
    control.SetDefaultPositionValus(width, 50, 0, x2, 0, 10);
    control.DrawOneArrow(dc, 5, 5, 0xFF, 1, 20);
    control.DrawOneArrow(dc, 5, 5, 0xFF, 1, -1);
  }
  control.SetDefaultPositionValus(50, 50, 0, 10, 0, 10);
  control.DrawOneArrow(dc, 5, 5, 0xFF, 1, 0);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_NE(GetPixel(dc, x, y), 0xFFu) << x << " " << y;
  DeleteDC(dc);
}

TEST(VectorField, StreamLinesAreWrittenWholeOrInSegmentsWithTheirHeads) {
  MessageRecorder boxes;
  ScratchFolder folder;
  CZarvoCtrl control;
  control.InitialVector2D(40, 8, 0, 0.3f, 4, 20, 1, 0, BStr("IIDW").Get());
  TraceDiagonal();
  Field().DistBetweenArrows = 10;
  Field().shpHeadLength = -1;
  Field().lineHeadAngle = 30;
  for (const char* kind : {"vectorline", "vectorlineWithValue"}) {
    BStr path(folder.File(kind)), type(kind);
    control.InitializeSHPFile(path.Address(), type.Address());
    control.CreateShapeFile();
  }
  EXPECT_FALSE(Shows(boxes, "There is no such a method"));
  const std::optional<OgrLayerInfo> whole = ReadOgrLayer(folder.File("vectorline.shp"));
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->features.size(), 1u + 4u);  // the line, then two strokes at points 10 and 20
  EXPECT_EQ(whole->features[0].parts[0].size(), 21u);
  EXPECT_EQ(whole->features[0].integers[2], 0);
  const std::optional<OgrLayerInfo> segments = ReadOgrLayer(folder.File("vectorlineWithValue.shp"));
  ASSERT_TRUE(segments);
  EXPECT_EQ(FieldNames(*segments), (std::vector<std::string>{"speedX", "speedY", "speed", "IDNo"}));
  ASSERT_EQ(segments->features.size(), 20u + 4u);
  const OgrFeatureInfo& first = segments->features[0];
  EXPECT_NEAR(first.parts[0][0].x, 0.5, 1e-6);  // from point 1 back to point 0
  EXPECT_NEAR(first.parts[0][1].x, 0.0, 1e-6);
  EXPECT_NEAR(first.reals[2], std::sqrt(2.0), 1e-5);
  EXPECT_EQ(segments->features[19].integers[3], 19);
  // Heads at point 10, (5, 5): 2.5 % of the extent's side long, 30° to
  // either side of the way back, numbered from 1.
  const OgrFeatureInfo& head = segments->features[20];
  EXPECT_EQ(head.integers[3], 1);
  EXPECT_EQ(segments->features[23].integers[3], 4);
  const double back = 5 * M_PI / 4;
  EXPECT_NEAR(head.parts[0][1].x, 5 + 0.25 * std::cos(back + M_PI / 6), 1e-4);
  EXPECT_NEAR(head.parts[0][1].y, 5 + 0.25 * std::sin(back + M_PI / 6), 1e-4);
}

TEST(VectorField, TheGradientOfASurfacePointsDownhill) {
  MessageRecorder boxes;
  CZarvoCtrl control;
  control.InitialVector2D(30, 8, 0, 0.3f, 4, 10, 1, 0, BStr("IIDW").Get());
  control.FreeData();  // the field takes the extent of its next grid
  // The control has no engine of its own: its samples go to the field's.
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) control.AddPointRandom(i * 10.0, j * 10.0, 2.0 * i * 10.0 - j * 10.0);
  control.toGradMatrix(3, BStr("ignored").Get());
  EXPECT_EQ(Field().auxiliaryControl, nullptr);
  ASSERT_TRUE(Field().HasGrid());
  float u = 0, v = 0, angle = 0;
  control.GetVectorPointValues(50, 50, &u, &v, &angle);
  EXPECT_NEAR(u, -2, 0.1);
  EXPECT_NEAR(v, 1, 0.1);
  control.CalculateVector();  // in gradient mode it only traces
  int lines = 0;
  control.GetVectorLineCount(&lines);
  EXPECT_GT(lines, 2);
}

TEST(VectorField, SampleFilesTakeLinesOfFourNumbers) {
  MessageRecorder boxes;
  ScratchFolder folder;
  const std::string path = folder.File("vectors.txt");
  FILE* file = std::fopen(path.c_str(), "w");
  std::fputs("1 2 3 4\n5,6,7\n8;9;10;11\n", file);
  std::fclose(file);
  CZarvoCtrl control;
  control.InitialVector2D(30, 8, 0, 0.3f, 4, 10, 1, 0, BStr("IIDW").Get());
  BStr name(path), missing(folder.File("missing.txt"));
  EXPECT_EQ(control.AddRandomVectorPointsFromFile(name.Address()), 2);
  EXPECT_EQ(Field().speedMin, 5);
  EXPECT_NEAR(Field().speedMax, std::sqrt(221.0), 1e-5);
  EXPECT_EQ(control.AddRandomVectorPointsFromFile(missing.Address()), -1);
}
