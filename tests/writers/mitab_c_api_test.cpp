/*
 * Creates a dataset through the module's table of C functions, makes calls that must be refused,
 * and reads the closed file back to see that only the accepted fields arrived. A refusal shows in
 * the return value, which is -1, null or 0 depending on the function, and the checked reasons are
 * read straight after the call that set them.
 */
#include "writers/mitab_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/writers/writer_test_support.h"

using namespace zarvo_mitab;

TEST(MitabCApi, RefusesWhatWouldBreakTheDatasetAndSaysWhy) {
  ASSERT_NE(MitabLoader::Shared().Functions(), nullptr) << MitabLoader::Shared().Error();
  const MitabFunctions& mitab = *MitabLoader::Shared().Functions();
  ScratchFolder folder;
  const std::string file = folder.File("refusals.tab");
  mitab_handle dataset =
      mitab.mitab_c_create(file.c_str(), "tab", "CoordSys Earth Projection 1, 0", 0, 0, 0, 0);
  ASSERT_NE(dataset, nullptr);
  EXPECT_STREQ(mitab.mitab_c_getlasterrormsg(), "");

  EXPECT_EQ(mitab.mitab_c_add_field(dataset, "", TABFT_Char, 10, 0, 0, 0), -1);
  EXPECT_STREQ(mitab.mitab_c_getlasterrormsg(), "A field needs a name");
  EXPECT_EQ(mitab.mitab_c_add_field(dataset, "logical", 7, 0, 0, 0, 0), -1);
  EXPECT_STREQ(mitab.mitab_c_getlasterrormsg(), "Unsupported field type 7");
  // Accepted fields return their index. The refused ones before took none, so this is 0 and the
  // next is 1.
  EXPECT_EQ(mitab.mitab_c_add_field(dataset, "value", TABFT_Float, 0, 10, 0, 0), 0);
  EXPECT_EQ(mitab.mitab_c_add_field(dataset, "name", TABFT_Char, 12, 0, 0, 0), 1);

  // 1 is not a feature type the module accepts, so no feature is made.
  EXPECT_EQ(mitab.mitab_c_create_feature(dataset, 1), nullptr);
  mitab_feature line = mitab.mitab_c_create_feature(dataset, TABFC_Polyline);
  // One point is below the two a polyline needs, so the write below must fail.
  double x[] = {0}, y[] = {0};
  mitab.mitab_c_set_points(line, 0, 1, x, y);
  mitab.mitab_c_set_field(line, 5, "ignored");  // no such field
  EXPECT_EQ(mitab.mitab_c_write_feature(dataset, line), 0);
  EXPECT_STREQ(mitab.mitab_c_getlasterrormsg(), "A polyline needs at least 2 points");
  mitab.mitab_c_destroy_feature(line);

  // Null handles are refused, never followed.
  EXPECT_EQ(mitab.mitab_c_add_field(nullptr, "x", TABFT_Char, 1, 0, 0, 0), -1);
  EXPECT_EQ(mitab.mitab_c_create_feature(nullptr, TABFC_Region), nullptr);
  // The dataset is still open here, so the null feature alone causes the refusal.
  EXPECT_EQ(mitab.mitab_c_write_feature(dataset, nullptr), 0);
  mitab.mitab_c_set_points(nullptr, 0, 1, x, y);
  mitab.mitab_c_destroy_feature(nullptr);
  // The file is read back only after the dataset is closed.
  mitab.mitab_c_close(dataset);

  std::optional<OgrLayerInfo> layer = ReadOgrLayer(file);
  ASSERT_TRUE(layer);
  EXPECT_THAT(FieldNames(*layer), testing::ElementsAre("value", "name"));
  EXPECT_TRUE(layer->features.empty());
}
