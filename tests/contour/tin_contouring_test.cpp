// Contour lines traced on the triangles of a network: the levels of a step
// or of a text, values moved off the levels, open lines across the network
// and closed lines around a peak.
#include <gtest/gtest.h>

#include <cmath>

#include "contour/tin_contouring.h"
#include "tests/support/message_recorder.h"

namespace {

class TinContours : public testing::Test {
 protected:
  void Add(double x, double y, double z) {
    tin_.AddSample(CRandomPoint(x, y, z, static_cast<int>(tin_.samples.size())));
  }
  void Triangle(int a, int b, int c) {
    tin_.tinTriangles.push_back(std::make_unique<CTinTriangle>(tin_.samples[a].get(), tin_.samples[b].get(),
                                                               tin_.samples[c].get(), true));
  }
  // Four triangles around a peak at the centre of a square.
  void Peak(double x0, double peak) {
    Add(x0, 0, 0);
    Add(x0 + 2, 0, 0);
    Add(x0 + 2, 2, 0);
    Add(x0, 2, 0);
    Add(x0 + 1, 1, peak);
    for (int k = 0; k < 4; ++k) Triangle(k, (k + 1) % 4, 4);
    tin_.RebuildTINEdges();
  }
  MessageRecorder messages_;
  CRandomInterpolator tin_{1, nullptr};
  std::vector<CContourLine> lines_;
};

TEST(TinContourLevels, FromAStepOrAText) {
  struct Case {
    float step;
    const char* text;
    std::vector<float> levels;
  } cases[] = {
      {10, "", {0, 10, 20}},
      {0, "5, 1; 3  3 7", {1, 3, 5}},  // the repeated 3 ends the list
      {0, "2 2.0005 9", {2}},
      {0, "1 2 1", {1, 2}},  // a level the text repeats further on is kept once
      {0, "", {}},
      {-1, "x4;y-2", {-2, 4}},
      {1e-3f, "", {}},  // far too many levels for the range
  };
  MessageRecorder messages;
  for (const Case& c : cases) {
    const double zmax = c.step == 1e-3f ? 1e7 : 27;
    EXPECT_EQ(ParseContourLevels(c.step, c.text, 3, zmax), c.levels) << c.step << " '" << c.text << "'";
  }
  EXPECT_EQ(ParseContourLevels(1, "", 1e9, 1e9 + 1000).size(), 1u) << "a step lost in the level's precision";
  std::string longText(600, ' ');
  longText.replace(505, 3, "8 9");
  longText[511] = '7';
  EXPECT_EQ(ParseContourLevels(0, longText, 0, 0), (std::vector<float>{8, 9}))
      << "only 511 characters are read";
}

TEST_F(TinContours, OneTriangleGivesOneOpenLine) {
  Add(0, 0, 0);
  Add(10, 0, 10);
  Add(0, 10, 20);
  Triangle(0, 1, 2);
  tin_.RebuildTINEdges();
  TINToContours(tin_, 0, "5", lines_);
  ASSERT_EQ(lines_.size(), 1u);
  const CContourLine& line = lines_[0];
  EXPECT_EQ(line.level, 5);
  EXPECT_EQ(line.closed, 0);
  EXPECT_EQ(line.colour, 1);
  ASSERT_EQ(line.points.size(), 2u);
  // Level 5 crosses 0–1 at (5, 0) and 0–2 at (0, 2.5).
  const bool forwards = line.points[0].x == 5;
  EXPECT_DOUBLE_EQ(line.points[forwards ? 0 : 1].x, 5);
  EXPECT_DOUBLE_EQ(line.points[forwards ? 1 : 0].y, 2.5);

  TINToContours(tin_, 0, "", lines_);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(TinContours, LinesAroundAPeakCloseOnTheirFirstPoint) {
  Peak(0, 10);
  TINToContours(tin_, 4, "", lines_);
  ASSERT_EQ(lines_.size(), 2u);  // levels 4 and 8; 0 crosses nothing
  for (const CContourLine& line : lines_) {
    EXPECT_EQ(line.closed, 1);
    ASSERT_EQ(line.points.size(), 5u);
    EXPECT_EQ(line.points.front().x, line.points.back().x);
    EXPECT_EQ(line.points.front().y, line.points.back().y);
  }
  EXPECT_EQ(tin_.samples[0]->z, KeepOffLevel(0, 4)) << "values moved off the step's multiples";
}

TEST_F(TinContours, ValuesOnACustomLevelAreRaisedEachRun) {
  Peak(0, 10);
  TINToContours(tin_, 0, "10", lines_);
  EXPECT_DOUBLE_EQ(tin_.samples[4]->z, 10.001);
  EXPECT_EQ(lines_.size(), 1u) << "the level now lies just below the peak";
  TINToContours(tin_, 0, "10.001", lines_);
  EXPECT_DOUBLE_EQ(tin_.samples[4]->z, 10.002);
}

TEST_F(TinContours, AValueJustBelowACustomLevelIsRaisedPastIt) {
  // 0.999 + 0.001 would land on the level itself, which the strict crossing
  // test then finds on no edge of that corner: the line across the peak's
  // slopes would break off there.
  Peak(0, 10);
  tin_.samples[0]->z = 0.999;
  TINToContours(tin_, 0, "1", lines_);
  EXPECT_DOUBLE_EQ(tin_.samples[0]->z, 1.001);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].closed, 0);
  EXPECT_EQ(lines_[0].points.size(), 5u) << "from rim to rim round the peak";
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(TinContours, CrossingsStayBetweenTheEndsForLargeCoordinatesAndValues) {
  // Vertices half a metre apart at 4.5·10⁶ m with values near 10⁸: 4-byte
  // interpolation would snap the points onto a vertex or divide 0 by 0.
  const double x0 = 4.5e6;
  Add(x0, 0, 1e8);
  Add(x0 + 0.5, 0, 1e8 + 64);
  Add(x0, 0.5, 1e8 + 64);
  Triangle(0, 1, 2);
  tin_.RebuildTINEdges();
  TINToContours(tin_, 0, "100000032", lines_);
  ASSERT_EQ(lines_.size(), 1u);
  for (const LinePoint& p : lines_[0].points) {
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_NEAR(p.x - x0 + p.y, 0.25, 1e-6);
  }
}

}  // namespace
