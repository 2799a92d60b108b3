// Arrow polygons from models: which model serves a value, the scale it
// gives, the turn and move of its outline, and sets without models.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/arrow_set.h"

namespace {

void ModelOfOutline(float start, float end, float minLength, float maxLength) {
  NewArrowModel(start, end, minLength, maxLength);
  for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.8f, 0.1f}, {0.8f, -0.1f}, {1.0f, 0.0f}})
    AddVertexToLastArrowModel(x, y);
}

TEST(ArrowSet, TheModelIsScaledByTheLengthOfTheValueTurnedAndMoved) {
  CArrowSet set;
  ModelOfOutline(0, 10, 1, 11);  // value 4 gives a length of 5
  SetLastArrowModelColors(0xFF, 0x10);
  set.AddArrow(4, static_cast<float>(M_PI / 2), 10, 20);
  ASSERT_TRUE(set.CreateArrows());
  ASSERT_EQ(set.GetPolygonCount(), 1);
  const std::vector<ArrowVertex>& v = set.polygons[0].vertices;
  const double expected[][2] = {{10, 20}, {10, 25}, {9.5, 24}, {10.5, 24}, {10, 25}};
  ASSERT_EQ(v.size(), 5u);
  for (size_t k = 0; k < v.size(); ++k) {
    EXPECT_NEAR(v[k].x, expected[k][0], 1e-5) << k;
    EXPECT_NEAR(v[k].y, expected[k][1], 1e-5) << k;
  }
  EXPECT_EQ(set.polygons[0].fillColor, 0xFFu);
  EXPECT_EQ(set.polygons[0].outlineColor, 0x10u);
  int count = -1;
  float value = -1, angle = -1, x = -1, y = -1;
  set.GetPolygonInfo(0, &count, &value, &angle);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(value, 4);
  set.GetPolygonVertex(0, 1, &x, &y);
  EXPECT_NEAR(y, 25, 1e-5);
  // Indexes that the set does not hold leave the outputs as they were.
  count = -7, x = -7;
  set.GetPolygonInfo(1, &count, &value, &angle);
  set.GetPolygonVertex(0, 5, &x, &y);
  set.GetPolygonVertex(-1, 0, &x, &y);
  EXPECT_EQ(count, -7);
  EXPECT_EQ(x, -7);
}

TEST(ArrowSet, TheFirstModelHoldingTheValueServesItAndTheFirstOfAllServesTheRest) {
  CArrowSet set;
  ModelOfOutline(0, 10, 1, 2);
  ModelOfOutline(5, 20, 3, 6);
  ModelOfOutline(7, 7, 9, 100);  // a range of one value scales by its smaller length
  const struct {
    float value;
    int model;
    float length;
  } cases[] = {{7, 0, 1.7f}, {15, 1, 5}, {30, 0, 4}, {-10, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(FindArrowModel(c.value), c.model) << c.value;
    EXPECT_FLOAT_EQ(ArrowModelList()[static_cast<size_t>(c.model)].LengthFor(c.value), c.length) << c.value;
  }
  EXPECT_EQ(ArrowModelList()[2].LengthFor(7), 9);
  set.AddArrow(30, 0, 0, 0);
  ASSERT_TRUE(set.CreateArrows());
  EXPECT_NEAR(set.polygons[0].vertices[1].x, 4, 1e-5);  // extrapolated from the first model
}

TEST(ArrowSet, WithoutModelsNothingIsBuiltAndANewSetEmptiesTheModels) {
  CArrowSet set;
  set.AddArrow(1, 0, 0, 0);
  EXPECT_EQ(FindArrowModel(1), -1);
  EXPECT_FALSE(set.CreateArrows());
  EXPECT_EQ(set.GetPolygonCount(), 0);
  ModelOfOutline(0, 10, 1, 2);
  ASSERT_TRUE(set.CreateArrows());
  EXPECT_EQ(set.GetPolygonCount(), 1);
  set.Clear(false);
  EXPECT_EQ(ArrowModelList().size(), 1u);
  EXPECT_TRUE(set.items.empty() && set.polygons.empty());
  CArrowSet another;
  EXPECT_TRUE(ArrowModelList().empty());
  AddVertexToLastArrowModel(1, 1);  // without a model: nothing
  SetLastArrowModelColors(1, 2);
  EXPECT_TRUE(ArrowModelList().empty());
}

}  // namespace
