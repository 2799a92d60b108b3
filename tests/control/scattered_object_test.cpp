// The scattered road's state inside the control, linked directly: what the
// selectors store, the normalisation of the coordinates, and a method code
// that the run cannot take.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "contour/grid_contour.h"
#include "control/zarvo_ctrl.h"
#include "interpolation/random_interpolator.h"
#include "message_recorder.h"

namespace {

// Reaches the interpolator through the control's engine without a null check, so a selector must
// have run first. The tests read the fields directly where the control has no getter in use here,
// and fetch the reference again after a selector that may have put a new engine in place.
CRandomInterpolator& Interpolator(CZarvoCtrl& control) { return *control.Engine()->interpolator; }

}  // namespace

// One control serves all the cases in order, so a field that a selector forgets to set would show
// the value left by the case before it.
TEST(ScatteredState, SelectorsStoreTheirCodesAndParameters) {
  MessageRecorder boxes;
  CZarvoCtrl control;
  struct Case {
    const char* name;
    std::function<void()> select;
    std::function<void(const CRandomInterpolator&)> check;
  } cases[] = {
      {"InitialRandom 0 0", [&] { control.InitialRandom(0, 0, 1, 2.5f); },
       [](const CRandomInterpolator& s) {
         // A count of 0 lines is stored as 100, but 0 near points stays 0. Only a negative near
         // count is replaced, as the next case shows with -5 becoming 8.
         EXPECT_EQ(s.insertLineCount, 100);
         EXPECT_EQ(s.nearPointCount, 0);
         EXPECT_EQ(s.para1, 2.5f);
         EXPECT_EQ(s.methodCode, 0);
         EXPECT_EQ(s.Smooth, 2);
       }},
      {"InitialRandom -5", [&] { control.InitialRandom(30, -5, 1, -1); },
       [](const CRandomInterpolator& s) { EXPECT_EQ(s.nearPointCount, 8); }},
      {"IDW2", [&] { control.InitialRandomIDW2(50, 3.5f, 2.5f, 1, 3, 7, -9); },
       [](const CRandomInterpolator& s) {
         EXPECT_EQ(s.methodCode, 3);
         EXPECT_EQ(s.para1, 3.5f);
         EXPECT_EQ(s.nearPointCount, 8);
         EXPECT_EQ(s.DistPowerExponent, 2.5f);
         // The sixth argument is 7, yet 1 is stored: the field is a flag, not a count.
         EXPECT_EQ(s.AtLeastOnePointFound, 1);
         EXPECT_EQ(s.ValueWhenNoFound, -9);
         EXPECT_EQ(s.Smooth, 3);
       }},
      {"CFPAI -3", [&] { control.InitialRandomCFPAI(50, 4, 1, 1, -3); },
       [](const CRandomInterpolator& s) { EXPECT_EQ(s.Power, 1.0f); }},
      {"CFPAI 0", [&] { control.InitialRandomCFPAI(50, 4, 1, 1, 0); },
       [](const CRandomInterpolator& s) { EXPECT_EQ(s.Power, 0.0f); }},
      {"LocalTPSpline", [&] { control.InitialRandomLocalTPSpline(50, -1, 1, 0, 1); },
       [](const CRandomInterpolator& s) {
         EXPECT_EQ(s.methodCode, 9);
         // The default differs by method: -1 near points gives 12 here, against 8 for
         // InitialRandom. A spline parameter of 0 is likewise replaced, by 0.2.
         EXPECT_EQ(s.nearPointCount, 12);
         EXPECT_EQ(s.SplineFai, 0.2f);
       }},
      {"NN", [&] { control.InitialRandomNN(1, 4, 99); },
       [](const CRandomInterpolator& s) {
         // This selector takes no line count, so the default of 100 is stored.
         EXPECT_EQ(s.insertLineCount, 100);
         EXPECT_EQ(s.nearPointCount, 1);
         EXPECT_EQ(s.Smooth, 4);
       }},
      {"Cressman", [&] { control.InitialRandomCressman(50, 6, 1, 0.25f, -1); },
       [](const CRandomInterpolator& s) {
         EXPECT_EQ(s.methodCode, 7);
         EXPECT_EQ(s.Esp, 0.25f);
         EXPECT_EQ(s.nearPointCount, 6);
         EXPECT_EQ(s.para1, -1.0f);
       }},
      {"DQR", [&] { control.InitialRandomDQR(50, 1); },
       [](const CRandomInterpolator& s) {
         EXPECT_EQ(s.methodCode, 13);
         // Detail 2 and 8 near points are set by the selector itself; the call passes only the
         // line count and the step.
         EXPECT_EQ(s.Smooth, 2);
         EXPECT_EQ(s.nearPointCount, 8);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.select();
    ASSERT_NE(control.Engine(), nullptr);
    c.check(Interpolator(control));
  }
  EXPECT_TRUE(boxes.Texts().empty());
}

// Each scale is the range divided by 200, so 150 x 300 gives 0.75 and 1.5. Both axes are scaled as
// soon as one range passes 200, which is why 150 is scaled beside 300 but not beside 180. A range
// of 0 keeps scale 1, since dividing by a scale of 0 gives no finite coordinate.
TEST(ScatteredState, NormalisationMapsTheLongerRangesOntoTwoHundredUnits) {
  MessageRecorder boxes;
  struct Case {
    double xRange, yRange;
    float xScale, yScale;
  } cases[] = {{150, 300, 0.75f, 1.5f}, {150, 180, 1, 1}, {0, 1000, 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xRange << " x " << c.yRange);
    CZarvoCtrl control;
    control.InitialRandomIIDW(20, 8, 1, 1);
    // Two samples on opposite corners make the extents exactly the ranges of the case, with the
    // lower corner (10, 20) as the expected offset.
    control.AddPointRandom(10, 20, 1);
    control.AddPointRandom(10 + c.xRange, 20 + c.yRange, 2);
    control.CalculateRandom();
    const CoordinateNormalization& n = control.Normalization();
    EXPECT_EQ(n.xScale, c.xScale);
    EXPECT_EQ(n.yScale, c.yScale);
    EXPECT_EQ(n.xOffset, 10);
    EXPECT_EQ(n.yOffset, 20);
    // The run grids in scaled units and must put the extents back afterwards: 160 in the first
    // case, not 200.
    EXPECT_EQ(Interpolator(control).xMax, 10 + c.xRange) << "restored";
  }
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST(ScatteredState, ACodeWithoutAMethodChangesNothing) {
  MessageRecorder boxes;
  CZarvoCtrl control;
  control.InitialRandomIIDW(20, 8, 1, 1);
  control.AddPointRandom(1000.123456789, 2000, 1);
  control.AddPointRandom(1500, 2900.987654321, 2);
  // Repeats the position of the second sample with another value. A run that got as far as
  // removing duplicates would leave two samples.
  control.AddPointRandom(1500, 2900.987654321, 3);
  for (const int code : {10, 11, -1, 14}) {
    // Writes the code straight into the interpolator, so that the run itself has to reject it.
    Interpolator(control).methodCode = code;
    boxes.Clear();
    control.CalculateRandom();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"there is no such method to insert values!exit."});
    const CRandomInterpolator& s = Interpolator(control);
    ASSERT_EQ(s.samples.size(), 3u) << "no duplicate was removed";
    // The ranges of about 500 and 901 would call for scaling. Exact equality shows that the
    // coordinates were neither scaled and restored nor narrowed to float.
    EXPECT_EQ(s.samples[0]->x, 1000.123456789) << "the coordinates keep their precision";
    EXPECT_EQ(s.samples[2]->y, 2900.987654321);
    EXPECT_EQ(s.xMin, 1000.123456789);
    EXPECT_FALSE(control.Engine()->HasNodeGrid());
  }
}

TEST(ScatteredState, GetTestVAnswersTheFitOfItsThreePoints) {
  CZarvoCtrl control;
  // The capture must start before the call and end before the checks, or the printed text is lost
  // to the comparison.
  testing::internal::CaptureStdout();
  const float v = control.GetTestV();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "fail\n") << "three points do not determine a quadratic";
  EXPECT_TRUE(std::isfinite(v));
}

// The spline asks for its kernel through an event in the middle of a run. The test hooks that
// event to call back into the control, as a host's handler could, and expects each call to be
// refused with its own message.
TEST(ScatteredState, AHostCannotFreeTheSamplesWhileTheyAreGridded) {
  MessageRecorder boxes;
  CZarvoCtrl control;
  control.InitialRandomTPSpline(20, 0.7f, 1);
  for (int r = 0; r <= 4; ++r)
    for (int c = 0; c <= 4; ++c) control.AddPointRandom(c, r, c + 2 * r);
  CRandomInterpolator& s = Interpolator(control);
  // Keeps a copy of the original event. The hook forwards to this copy; calling the member instead
  // would call the hook again without end.
  const SplineKernelEvent fire = s.splineDistanceEvent;
  ASSERT_TRUE(fire) << "the control answers the kernel through its event";
  bool reentered = false;
  s.splineDistanceEvent = [&](float r, float* result, int* customed) {
    if (!reentered) {
      // Set before the calls below, so the hook tries them once. Otherwise every kernel evaluation
      // would add four more boxes to the expected list.
      reentered = true;
      control.FreeData();
      control.InitialRandom(10, 4, 1, -1);
      control.CalculateRandom();
      control.AddPointRandom(1, 1, 1);
    }
    // Forwarded on every evaluation, the first included, because the spline still needs its kernel
    // value to finish the run.
    fire(r, result, customed);
  };
  control.CalculateRandom();
  EXPECT_TRUE(reentered);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                               "FreeData: refused while the scattered samples are being gridded.",
                               "InitialRandom: refused while the scattered samples are being gridded.",
                               "CalculateRandom: refused while the scattered samples are being gridded.",
                               "AddPointRandom: refused while the scattered samples are being gridded."}));
  ASSERT_NE(control.Engine(), nullptr);
  // 5 x 5 samples: none freed by FreeData or InitialRandom, and none added by AddPointRandom.
  EXPECT_EQ(Interpolator(control).samples.size(), 25u) << "the samples are the ones gridded";
  boxes.Clear();
  control.FreeData();
  EXPECT_TRUE(boxes.Texts().empty()) << "after the run the control is free again";
}
