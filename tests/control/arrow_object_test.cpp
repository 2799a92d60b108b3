// Arrow automation inside the control, linked directly: arrows from vector
// components, clearing with and without the models, a set without models,
// and arrows written as a polygon shapefile.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/arrow_set.h"
#include "control/zarvo_ctrl.h"
#include "message_recorder.h"
#include "platform/com/bstr.h"
#include "scratch_folder.h"
#include "writer_test_support.h"

namespace {

// Adds one model that draws a closed unit square: five vertices are sent because the last repeats
// (0, 0) to close the outline.
void SquareModel(CZarvoCtrl& control) {
  control.NewArrowModel(0, 10, 1, 2);
  for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}})
    control.AddArrowModelVertex(x, y);
}

}  // namespace

// Reads the arrows back through the shapefile, where reals[0] is the speed and reals[1] the angle,
// so components, building and writing are checked in one pass. The components (3, 4) give the
// length 5 and the angle atan2(4, 3).
TEST(Arrows, ComponentsGiveLengthAndDirectionAndClearingKeepsModelsUnlessAskedTo) {
  CZarvoCtrl control;
  control.AddNewDirectArrow2(0, 0, 1, 2);
  control.AddNewDirectArrow2(3, 4, 1, 2);
  SquareModel(control);
  // Has to come after the model is added, since without a model no arrow is built.
  control.CreateAllArrows();
  ScratchFolder folder;
  BStr path(folder.File("arrows")), kind("arrow");
  control.InitializeSHPFile(path.Address(), kind.Address());
  control.CreateShapeFile();
  const std::optional<OgrLayerInfo> layer = ReadOgrLayer(folder.File("arrows.shp"));
  ASSERT_TRUE(layer);
  EXPECT_EQ(FieldNames(*layer), (std::vector<std::string>{"speed", "angle", "IDNo"}));
  ASSERT_EQ(layer->features.size(), 2u);
  EXPECT_EQ(layer->features[0].reals[0], 0);
  EXPECT_NEAR(layer->features[0].reals[1], 3 * M_PI / 2, 1e-5);  // the direction of a zero vector
  EXPECT_EQ(layer->features[1].reals[0], 5);
  EXPECT_NEAR(layer->features[1].reals[1], std::atan2(4, 3), 1e-5);
  // IDNo counts from 0, so the second arrow carries 1.
  EXPECT_EQ(layer->features[1].integers[2], 1);
  ASSERT_FALSE(layer->features[1].parts.empty());
  // The argument 2 leaves the model in the list, while 1 empties the list as well; the order
  // matters, because after 1 there would be nothing left to see kept.
  control.ClearArrows(2);
  EXPECT_EQ(ArrowModelList().size(), 1u);
  control.ClearArrows(1);
  EXPECT_TRUE(ArrowModelList().empty());
}

TEST(Arrows, ASetWithoutModelsBuildsNothingAndSaysSo) {
  MessageRecorder boxes;
  CZarvoCtrl control;
  SquareModel(control);
  CZarvoCtrl another;  // every new control empties the models
  EXPECT_TRUE(ArrowModelList().empty());
  control.AddNewArrowProperties(5, 0, 1, 1);
  control.CreateAllArrows();
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{"CreateAllArrows: there is no arrow model, so no arrow was built."});
  // Drawing with no arrow built only has to return. Its boxes are not looked at: the recorder is
  // emptied before the next call.
  const HDC dc = CreateImageDC(20, 20);
  control.DrawArrowsByModel(dc);
  DeleteDC(dc);
  boxes.Clear();
  control.testx(nullptr);
  EXPECT_EQ(boxes.Texts().back(), "Zarvo");
}
