/*
 * Checks MitabLoader with folders that hold no usable module and with the shared instance, then
 * checks what the layer writers do when their loader has no functions. A failed loader is still a
 * valid object: Functions() is null and Error() holds the reason, which the writers print after
 * their own message.
 */
#include "writers/mitab_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/writers/writer_test_support.h"
#include "writers/tab_layer_output.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

TEST(MitabLoader, AModuleThatDoesNotLoadGivesNoFunctionsAndSaysWhy) {
  ScratchFolder missing;
  ScratchFolder notALibrary;
  // A file with the right name but the wrong content exists and is still refused by the dynamic
  // loader.
  std::ofstream(notALibrary.File(ZARVO_MITAB_MODULE)) << "not a library\n";
  struct Case {
    std::string folder;
    std::string reason;
  };
  // The expected texts are only beginnings, since the dynamic loader words the rest. A relative or
  // empty folder is refused with a reason of its own, and a relative one is named together with
  // the module.
  const Case cases[] = {
      {missing.Path(), "Cannot load the MapInfo module " + missing.File(ZARVO_MITAB_MODULE) + ": " +
                           missing.File(ZARVO_MITAB_MODULE) + ": cannot open shared object file"},
      {notALibrary.Path(), "Cannot load the MapInfo module " + notALibrary.File(ZARVO_MITAB_MODULE) + ": "},
      {"lib", "The MapInfo module is loaded only from an absolute folder, not lib/" ZARVO_MITAB_MODULE},
      {"", "The MapInfo module is loaded only from an absolute folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const MitabLoader loader(c.folder);
    EXPECT_EQ(loader.Functions(), nullptr);
    EXPECT_THAT(loader.Error(), StartsWith(c.reason));
  }
}

TEST(MitabLoader, TheSharedLoaderFindsTheModuleBesideTheProgram) {
  EXPECT_NE(MitabLoader::Shared().Functions(), nullptr);
  EXPECT_THAT(MitabLoader::Shared().Error(), IsEmpty());
}

// Deriving a class, where an alias would do for the output, gives these tests a suite name of
// their own.
class TabOutputWithoutModuleTest : public StdoutCollectingTest {};

TEST_F(TabOutputWithoutModuleTest, FailsTheCreationWithTheLoadersReasonAndWritesNothing) {
  ScratchFolder empty;
  const MitabLoader loader(empty.Path());
  ScratchFolder output;
  const std::string lines = output.File("lines.tab");
  const std::string polygons = output.File("polygons.tab");
  TabLineLayer lineLayer;
  lineLayer.lines.push_back(std::make_unique<TabLineRecord>());
  // Two vertices for the line and three for the polygon make both layers writable, so the missing
  // module is the only cause of failure.
  lineLayer.lines.back()->vertices = {{0, 0}, {1, 1}};
  TabPolygonLayer polygonLayer;
  polygonLayer.polygons.push_back(std::make_unique<TabPolygonRecord>());
  polygonLayer.polygons.back()->vertices = {{0, 0}, {1, 0}, {1, 1}};

  WriteTabLineLayer(lineLayer, {"", 0, 0, 0, 0, lines, "tab"}, loader);
  WriteTabPolygonLayer(polygonLayer, {"", 0, 0, 0, 0, polygons, "tab"}, loader);
  // Each call prints its own message and then the loader's reason, in the order of the calls.
  // TakeStdout empties the collected text, so the check further down sees only later output.
  EXPECT_EQ(TakeStdout(), "unable to create tab file " + lines + ".\n" + loader.Error() + "\n" +
                              "unable to create tab file " + polygons + ".\n" + loader.Error() + "\n");
  EXPECT_THAT(loader.Error(), HasSubstr("cannot open shared object file"));
  // The failure comes before a file is created, so the folder stays empty.
  EXPECT_THAT(output.Files(), IsEmpty());

  // The layers are as they were: the module beside the program writes them.
  WriteTabLineLayer(lineLayer, {"", 0, 0, 0, 0, lines, "tab"});
  EXPECT_THAT(TakeStdout(), IsEmpty());
  std::optional<OgrLayerInfo> written = ReadOgrLayer(lines);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->features.size(), 1u);
}

}  // namespace
