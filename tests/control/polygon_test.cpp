// Contour polygons built through the control by the display component:
// the values of their bands and the lines they are built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "control_host.h"
#include "message_recorder.h"

namespace {

// Builds contour polygons through the control for small sloping grids and compares the value range
// of each polygon with tables of expected bands. Slope starts a new grid with its levels and
// calculates the lines, and Bands turns the lines into polygons and reads their ranges back in
// sorted order. One control serves all cases of a test, so the expected bands also depend on
// Initial dropping the levels and lines of the case before.
struct Band {
  float min, max;
  bool operator==(const Band&) const = default;
};
// GoogleTest finds this by argument lookup, so a failed comparison prints the bands as ranges
// instead of raw bytes.
void PrintTo(const Band& b, std::ostream* os) { *os << "[" << b.min << ", " << b.max << "]"; }

class ControlPolygons : public testing::Test {
 protected:
  // A 3 × 3 grid at x, y = 0, 8, 16 rising from 1 on the left to 15 on the
  // right, with custom levels when any are given.
  void Slope(double step, const std::vector<float>& levels = {}) {
    // The columns get the values 1, 8 and 15. Custom levels are added after Initial and before the
    // points.
    ASSERT_EQ(host_.Call("Initial",
                         {Variant::I4(3), Variant::I4(3), Variant::R8(step), Variant::I2(0), Variant::I2(0)}),
              S_OK);
    for (float level : levels) ASSERT_EQ(host_.Call("AddCustomedStep", {Variant::R4(level)}), S_OK);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(host_.Call("AddPoint", {Variant::I4(r), Variant::I4(c), Variant::R8(8 * c),
                                          Variant::R8(8 * r), Variant::R8(1 + 7 * c)}),
                  S_OK);
    ASSERT_EQ(host_.Call("Calculate", {Variant::I4(0), Variant::I4(0)}), S_OK);
  }
  // The bands of the polygons, lowest first.
  std::vector<Band> Bands() {
    // count starts at -1, so the loop is skipped when the control writes no count.
    int32_t built = -1, count = -1;
    EXPECT_EQ(host_.Call("ConvertToPolygon", {Ref(built)}), S_OK);
    EXPECT_EQ(built, 1);
    host_.Call("GetPolygonCount", {Ref(count)});
    std::vector<Band> bands;
    for (int32_t p = 0; p < count; ++p) {
      int32_t points = 0;
      float min = 0, max = 0, area = 0, net = 0;
      host_.Call("GetPolygonPointCountValueArea",
                 {Variant::I4(p), Ref(points), Ref(min), Ref(max), Ref(area), Ref(net)});
      bands.push_back({min, max});
    }
    // Sorting keeps the test independent of the order in which the control numbers its polygons.
    std::sort(bands.begin(), bands.end(), [](Band a, Band b) { return a.min < b.min; });
    return bands;
  }

  MessageRecorder boxes_;
  ControlHost host_;
};

}  // namespace

TEST_F(ControlPolygons, OuterBandsAreAStepWideForLinesOfAStepAndTheSmallestGapForCustomLevels) {
  // Step 10 puts one line, 10, between 1 and 15, so the bands reach from 0 to 20. Levels 5 and 12
  // are 7 apart, which gives -2 to 5 below and 12 to 19 above. The single level 10 has no gap to
  // measure, and its outer bands are 1 wide.
  const struct {
    double step;
    std::vector<float> levels;
    std::vector<Band> bands;
  } cases[] = {
      {10, {}, {{0, 10}, {10, 20}}},
      {4, {}, {{0, 4}, {4, 8}, {8, 12}, {12, 16}}},
      {10, {10}, {{9, 10}, {10, 11}}},
      {10, {5, 12}, {{-2, 5}, {5, 12}, {12, 19}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << ", " << c.levels.size() << " custom levels");
    Slope(c.step, c.levels);
    EXPECT_EQ(Bands(), c.bands);
  }
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(ControlPolygons, AHostDrawnLineThatComesBackToItsStartIsARing) {
  using Points = std::vector<std::pair<float, float>>;
  const struct {
    const char* name;
    Points points;
    std::vector<Band> bands;
  } cases[] = {
      {"a ring", {{4, 4}, {12, 4}, {12, 12}, {4, 12}, {4, 4}}, {{0, 10}, {10, 20}}},
      {"a line that ends inside the grid bounds nothing", {{4, 4}, {12, 4}, {12, 12}, {4, 12}}, {{0, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Slope(10);
    // Removes the calculated lines, so the polygons come from the drawn line alone. As a ring at
    // level 10 it separates 0 to 10 outside from 10 to 20 inside; left open it separates nothing,
    // and one polygon remains.
    ASSERT_EQ(host_.Call("InterClearLines"), S_OK);
    ASSERT_EQ(host_.Call("InterAddNewLine", {Variant::R4(10)}), S_OK);
    for (auto [x, y] : c.points)
      ASSERT_EQ(host_.Call("InterAddPoint", {Variant::I4(-1), Variant::R4(x), Variant::R4(y)}), S_OK);
    EXPECT_EQ(Bands(), c.bands);
  }
}
