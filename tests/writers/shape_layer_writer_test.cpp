/*
 * Writes layers with CShapeLayerWriter and reads them back through OGR or shapelib. The usual
 * order of calls is fields first, then the vertices of a record, then WriteLine or WritePolygon,
 * which ends the record; each hole is ended by CloseHole before WritePolygon. Most writers live in
 * an inner block, because the files are read only after the destructor has closed them. Messages
 * go to a MessageRecorder where a test checks them, and the fixture collects the echoed standard
 * output.
 */
#include "writers/shape_layer_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/message_recorder.h"
#include "tests/writers/writer_test_support.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Files written while it lives cannot grow past bytes; a write beyond fails
// instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    // The signal's default action would end the test program; when it is ignored, the write
    // returns an error that the writer can handle.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    // Only the soft limit goes down. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit is lifted before the handler comes back, so no moment is left in which a long
    // write could raise the signal with its default action.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

// Only adds vertices: a hole ring still needs CloseHole, and an outer ring or line still needs its
// Write call.
void AddRing(CShapeLayerWriter& writer, bool toHole, const std::vector<OgrPoint>& ring) {
  for (const OgrPoint& p : ring) writer.AddVertex(toHole, p.x, p.y);
}

// The order of these calls decides which token goes where: "10,20,0" gives MinValue 10, MaxValue
// 20 and IDNo 0.
void AddContourFields(CShapeLayerWriter& writer) {
  writer.AddField("MinValue", "float", 15, 5);
  writer.AddField("MaxValue", "float", 15, 5);
  writer.AddField("IDNo", "integer", 10, 0);
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A polygon of outer ring (0,0)-(10,10) given counter-clockwise and open, a
// hole given clockwise and closed and a hole given counter-clockwise and open.
void WriteSquareWithTwoHoles(CShapeLayerWriter& writer, const char* attributes) {
  AddRing(writer, false, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // Empties the list of holes before new ones are gathered. The outer ring added just before is
  // not touched by it.
  writer.ClearHoles();
  AddRing(writer, true, {{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}});
  writer.CloseHole();
  AddRing(writer, true, {{6, 6}, {8, 6}, {8, 8}, {6, 8}});
  writer.CloseHole();
  writer.WritePolygon(',', attributes);
}

// The writer echoes every attribute token to the standard output.
using ShapeLayerWriterTest = StdoutCollectingTest;

}  // namespace

TEST_F(ShapeLayerWriterTest, KindKeywordsSelectShapeTypeAndLayerKindInAnyCase) {
  struct Case {
    const char* keyword;
    int shapeType;
    int layerKind;
  };
  // Polygon has the kind kLayerKindNone, which a writer with an unknown keyword also reports, so
  // the shape type and IsOpen tell the two apart. Arrow is stored as polygons but keeps a kind of
  // its own.
  const Case cases[] = {
      {"line", SHPT_ARC, kLayerKindLine},
      {"LINE", SHPT_ARC, kLayerKindLine},
      {"Polygon", SHPT_POLYGON, kLayerKindNone},
      {"vectorlineWithValue", SHPT_ARC, kLayerKindVectorLineWithValue},
      {"VECTORLINEWITHVALUE", SHPT_ARC, kLayerKindVectorLineWithValue},
      {"vectorline", SHPT_ARC, kLayerKindVectorLine},
      {"Arrow", SHPT_POLYGON, kLayerKindArrow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    ScratchFolder folder;
    MessageRecorder messages;
    {
      CShapeLayerWriter writer(folder.File("layer"), c.keyword);
      EXPECT_TRUE(writer.IsOpen());
      EXPECT_EQ(writer.ShapeType(), c.shapeType);
      EXPECT_EQ(writer.LayerKind(), c.layerKind);
    }
    EXPECT_THAT(messages.Texts(), IsEmpty());
    // All four files exist although the writer was given neither a field nor a record.
    EXPECT_THAT(folder.Files(), ElementsAre("layer.cpg", "layer.dbf", "layer.shp", "layer.shx"));
  }
}

TEST_F(ShapeLayerWriterTest, UnknownKindShowsTypeerrorAndCreatesNoFiles) {
  ScratchFolder folder;
  MessageRecorder messages;
  {
    // One letter more than the valid "line": a keyword has to match as a whole, not by its
    // beginning.
    CShapeLayerWriter writer(folder.File("layer"), "lines");
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.ShapeType(), std::nullopt);
    EXPECT_EQ(writer.LayerKind(), kLayerKindNone);
    // Calls on a writer that is not open must do nothing, and the check below allows no second
    // message from them.
    writer.AddField("IDNo", "integer", 10, 0);
    AddRing(writer, false, {{0, 0}, {1, 1}});
    writer.WriteLine(',', "1");
  }
  EXPECT_THAT(messages.Texts(), ElementsAre("Typeerror"));
  EXPECT_THAT(folder.Files(), IsEmpty());
}

TEST_F(ShapeLayerWriterTest, WritesLinesAsGivenWithTypedFieldsInUtf8) {
  ScratchFolder folder;
  const std::string path = folder.File("contours");
  {
    CShapeLayerWriter writer(path, "line");
    AddContourFields(writer);
    // Type keywords are accepted in capitals too.
    writer.AddField("Name", "STRING", 12, 7);
    AddRing(writer, false, {{0, 0}, {1, 1}, {2, 0}});
    writer.WriteLine(',', "1.5,1.5,0,Höhe");
    // A closed counter-clockwise line stays as it is.
    AddRing(writer, false, {{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    writer.WriteLine(',', "2.25,2.25,1,Straße");
    // No vertex was added since the last WriteLine, which used up the ones before it, so this
    // record has none.
    writer.WriteLine(',', "3,3,2,leer");
  }
  // Tokens are echoed without separators or line ends, so "1.5,1.5,0,Höhe" comes out as
  // "1.51.50Höhe" and the next record follows directly.
  EXPECT_EQ(TakeStdout(), "1.51.50Höhe2.252.251Straße332leer");
  EXPECT_EQ(ReadText(folder.File("contours.cpg")), "UTF-8");

  std::optional<OgrLayerInfo> layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->fields.size(), 4u);
  EXPECT_THAT(FieldNames(*layer), ElementsAre("MinValue", "MaxValue", "IDNo", "Name"));
  EXPECT_EQ(layer->fields[0].type, OFTReal);
  EXPECT_EQ(layer->fields[0].width, 15);
  EXPECT_EQ(layer->fields[0].precision, 5);
  // Ten digits can exceed 32 bits, so the reader may report either integer type.
  EXPECT_THAT(layer->fields[2].type, testing::AnyOf(OFTInteger, OFTInteger64));
  EXPECT_EQ(layer->fields[2].width, 10);
  EXPECT_EQ(layer->fields[3].type, OFTString);
  EXPECT_EQ(layer->fields[3].width, 12);

  ASSERT_EQ(layer->features.size(), 3u);
  const OgrFeatureInfo& first = layer->features[0];
  EXPECT_EQ(first.wkt, "LINESTRING (0 0,1 1,2 0)");
  // The fourth value is the text field read as a number, which gives 0.
  EXPECT_THAT(first.reals, ElementsAre(1.5, 1.5, 0.0, 0.0));
  EXPECT_EQ(first.texts[3], "Höhe");
  const OgrFeatureInfo& second = layer->features[1];
  EXPECT_EQ(second.wkt, "LINESTRING (0 0,1 0,1 1,0 0)");
  EXPECT_EQ(second.integers[2], 1);
  EXPECT_EQ(second.texts[3], "Straße");
  // A record without vertices is a null shape that keeps its attributes.
  EXPECT_EQ(layer->features[2].wkt, "");
  EXPECT_EQ(layer->features[2].integers[2], 2);
}

TEST_F(ShapeLayerWriterTest, PolygonRingsAreClosedOuterClockwiseAndHolesCounterClockwise) {
  ScratchFolder folder;
  const std::string path = folder.File("bands");
  {
    CShapeLayerWriter writer(path, "polygon");
    AddContourFields(writer);
    WriteSquareWithTwoHoles(writer, "10,20,0");
    // The first hole written again as a polygon of its own.
    AddRing(writer, false, {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}});
    // This polygon has no holes, so the list is cleared and only the ring just added is written.
    writer.ClearHoles();
    writer.WritePolygon(',', "20,30,1");
    // A line record on a polygon layer is a one-ring polygon.
    AddRing(writer, false, {{20, 20}, {21, 20}, {21, 21}});
    writer.WriteLine(',', "30,40,2");
  }
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->features.size(), 3u);
  const OgrFeatureInfo& band = layer->features[0];
  ExpectSquareWithTwoHolesWrittenRight(band);
  EXPECT_THAT(band.reals, ElementsAre(10, 20, 0));
  // Given counter-clockwise as (2,2), (4,2), (4,4), (2,4), it comes back from the same start in
  // the other direction, which is clockwise.
  EXPECT_EQ(layer->features[1].wkt, "POLYGON ((2 2,2 4,4 4,4 2,2 2))");
  // The three vertices were given open and counter-clockwise; the writer closed the ring and
  // turned it, so (21,21) now comes before (21,20).
  EXPECT_EQ(layer->features[2].wkt, "POLYGON ((20 20,21 21,21 20,20 20))");
  EXPECT_EQ(layer->features[2].integers[2], 2);
}

TEST_F(ShapeLayerWriterTest, PolygonPartsStartAtEachRingInOrder) {
  ScratchFolder folder;
  const std::string path = folder.File("parts");
  // Already closed and clockwise, so the writer has no vertex to add and the counts below are
  // those of the lists.
  const std::vector<OgrPoint> outer = {{0, 0},  {0, 5},  {0, 10}, {5, 10}, {10, 10},
                                       {10, 5}, {10, 0}, {7, 0},  {3, 0},  {0, 0}};
  const std::vector<OgrPoint> triangle = {{1, 1}, {3, 1}, {1, 3}, {1, 1}};
  const std::vector<OgrPoint> square = {{5, 5}, {8, 5}, {8, 8}, {5, 8}, {5, 5}};
  {
    CShapeLayerWriter writer(path, "polygon");
    writer.AddField("IDNo", "integer", 10, 0);
    AddRing(writer, false, outer);
    writer.ClearHoles();
    for (const auto& hole : {triangle, square}) {
      AddRing(writer, true, hole);
      // Ends the current hole, so the next vertices for holes begin a new ring. Without it the
      // triangle and the square would run together.
      writer.CloseHole();
    }
    writer.WritePolygon(',', "0");
    AddRing(writer, false, outer);
    writer.WritePolygon(',', "1");  // the holes went with the first polygon
  }
  // Read through shapelib itself, because the test needs the offsets at which the parts start and
  // not just the rings.
  SHPHandle shp = SHPOpen((path + ".shp").c_str(), "rb");
  ASSERT_NE(shp, nullptr);
  SHPObject* shape = SHPReadObject(shp, 0);
  ASSERT_NE(shape, nullptr);
  // The outer ring has 10 vertices, the triangle 4 and the square 5, which makes 19. The parts
  // therefore start at 0, 10 and 10 + 4 = 14.
  EXPECT_EQ(shape->nVertices, 19);
  EXPECT_THAT(std::vector<int>(shape->panPartStart, shape->panPartStart + shape->nParts),
              ElementsAre(0, 10, 14));
  SHPDestroyObject(shape);
  SHPClose(shp);

  std::optional<OgrLayerInfo> layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->features.size(), 2u);
  ASSERT_EQ(layer->features[0].parts.size(), 3u);
  EXPECT_EQ(layer->features[0].parts[1].size(), 4u);
  EXPECT_EQ(layer->features[0].parts[2].size(), 5u);
  EXPECT_EQ(layer->features[1].parts.size(), 1u);
}

TEST_F(ShapeLayerWriterTest, SplitsAttributeTextsIntoTypedFields) {
  struct Case {
    const char* text;
    double a;
    double b;
    long long n;
  };
  // Missing and empty tokens give 0, and surplus ones are dropped. "1.5;2.5;7" has no comma, so it
  // is a single token whose number ends at the first semicolon, and the other two fields get 0.
  // The last case stops at the largest 32-bit integer.
  const Case cases[] = {
      {"1.5,2.5,7", 1.5, 2.5, 7},
      {"1.5,2.5", 1.5, 2.5, 0},
      {"1.5,2.5,7,9", 1.5, 2.5, 7},
      {"1.5,2.5,12.7", 1.5, 2.5, 12},
      {",,-3", 0, 0, -3},
      {"1.5;2.5;7", 1.5, 0, 0},
      {"1e3,-0.25,+42x", 1000, -0.25, 42},
      {"x,y,99999999999", 0, 0, 2147483647},
  };
  ScratchFolder folder;
  const std::string path = folder.File("tokens");
  {
    CShapeLayerWriter writer(path, "line");
    writer.AddField("a", "float", 15, 5);
    writer.AddField("b", "Float", 15, 5);
    // Asks for 3 decimals on an integer field; the check below expects the table to have 0.
    writer.AddField("n", "integer", 11, 3);
    for (const Case& c : cases) {
      AddRing(writer, false, {{0, 0}, {1, 1}});
      writer.WriteLine(',', c.text);
    }
  }
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->fields[2].precision, 0);
  ASSERT_EQ(layer->features.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    // The integer field is compared through its value as a real, so one list covers all three
    // fields.
    EXPECT_THAT(layer->features[i].reals, ElementsAre(cases[i].a, cases[i].b, cases[i].n));
  }
}

TEST_F(ShapeLayerWriterTest, TextLongerThanItsFieldIsCutBetweenCharacters) {
  ScratchFolder folder;
  const std::string path = folder.File("names");
  {
    CShapeLayerWriter writer(path, "line");
    writer.AddField("Name", "string", 5, 0);
    AddRing(writer, false, {{0, 0}, {1, 1}});
    writer.WriteLine(',', "äöü");  // six bytes
  }
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->features.size(), 1u);
  // Each letter takes two bytes, so five bytes hold two letters and half of the third. The text
  // ends after "äö", at four bytes, because a plain cut would leave invalid UTF-8.
  EXPECT_EQ(layer->features[0].texts[0], "äö");
}

TEST_F(ShapeLayerWriterTest, FilesThatCannotBeCreatedGiveAMessageAndAWriterThatWritesNothing) {
  ScratchFolder folder;
  // A folder with the table's name makes creating the table fail while the shapefile can still be
  // created, which tests that the half-made set is removed.
  std::filesystem::create_directory(folder.File("table.dbf"));
  struct Case {
    std::string path;
    std::string message;
  };
  // The 600 letters exceed the path limit. The name with a zero byte is built with an explicit
  // length, since a plain C string would end at "nul", and the message must keep the whole name.
  // The last two paths have no file name at all.
  const Case cases[] = {
      {folder.File("missing/layer"), "Cannot create the shapefile " + folder.File("missing/layer.shp")},
      {folder.File("table"), "Cannot create the table " + folder.File("table.dbf")},
      {folder.File(std::string(600, 'a')), "The shapefile path is longer than 507 bytes."},
      {folder.File(std::string("nul\0x", 5)),
       "Cannot create the shapefile " + folder.File(std::string("nul\0x.shp", 9))},
      {"", "Cannot create the shapefile .shp"},
      {folder.Path() + "/", "Cannot create the shapefile " + folder.Path() + "/.shp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MessageRecorder messages;
    {
      CShapeLayerWriter writer(c.path, "line");
      EXPECT_FALSE(writer.IsOpen());
      // These calls must neither write nor add to the one message expected below.
      writer.AddField("IDNo", "integer", 10, 0);
      AddRing(writer, false, {{0, 0}, {1, 1}});
      writer.WriteLine(',', "1");
    }
    EXPECT_THAT(messages.Texts(), ElementsAre(c.message));
  }
  // Nothing is left of the set whose table failed, nor of the nameless ones.
  EXPECT_THAT(folder.Files(), ElementsAre("table.dbf"));
  // With an empty path the names would be just the extensions, relative to the current directory,
  // so the scratch folder's listing would not show them.
  EXPECT_FALSE(std::filesystem::exists(".shp"));
  EXPECT_FALSE(std::filesystem::exists(".dbf"));
}

TEST_F(ShapeLayerWriterTest, FieldsThatCannotBeAddedAreLeftOutAndTheOthersKeepTheirTokens) {
  ScratchFolder folder;
  const std::string path = folder.File("fields");
  MessageRecorder messages;
  {
    CShapeLayerWriter writer(path, "line");
    writer.AddField("A", "float", 10, 2);
    writer.AddField("Bad", "boolean", 5, 0);
    writer.AddField("Empty", "string", 0, 0);  // the table refuses width 0
    writer.AddField("C", "integer", 5, 0);
    AddRing(writer, false, {{0, 0}, {1, 1}});
    // Four fields were asked for, yet C gets the third token: one of the two refused fields still
    // uses up a token and the other does not. A takes 1.5, "text" goes nowhere and C takes 7.
    writer.WriteLine(',', "1.5,text,7");
    writer.AddField("Late", "integer", 5, 0);
    AddRing(writer, false, {{1, 1}, {2, 2}});
    // The fourth token would belong to the field added too late, so 9 is dropped while 2.5 and 8
    // are stored.
    writer.WriteLine(',', "2.5,more,8,9");
    // Only accepted fields are listed, so C follows A directly.
    ASSERT_EQ(writer.Fields().size(), 2u);
    EXPECT_EQ(writer.Fields()[1].name, "C");
  }
  EXPECT_THAT(messages.Texts(), ElementsAre("Field Data type error", "The table refused the field Empty",
                                            "Fields must be added before the first record: Late"));
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  EXPECT_THAT(FieldNames(*layer), ElementsAre("A", "C"));
  ASSERT_EQ(layer->features.size(), 2u);
  EXPECT_THAT(layer->features[0].reals, ElementsAre(1.5, 7));
  EXPECT_THAT(layer->features[1].reals, ElementsAre(2.5, 8));
}

TEST_F(ShapeLayerWriterTest, FieldNamesCutToTenBytesAreMadeUniqueWithANumber) {
  ScratchFolder folder;
  const std::string path = folder.File("names");
  MessageRecorder messages;
  {
    CShapeLayerWriter writer(path, "line");
    writer.AddField("short", "integer", 5, 0);
    // All eleven names share the first ten bytes, "LongFieldN". The first keeps them, the second
    // becomes LongFiel_1, and the eleventh becomes LongFie_10, since a longer number leaves less
    // room for the name.
    for (int i = 1; i <= 11; ++i) writer.AddField("LongFieldName" + std::to_string(i), "integer", 5, 0);
    writer.AddField("longfiel_1", "integer", 5, 0);  // a name of its own that a number took
    writer.AddField("äöüäöüx", "integer", 5, 0);     // 13 bytes, cut between characters
    writer.AddField("äöüäöüy", "integer", 5, 0);
    AddRing(writer, false, {{0, 0}, {1, 1}});
    writer.WriteLine(',', "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14");
  }
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  // "longfiel_1" stays as it is beside "LongFiel_1", so names that differ only in case count as
  // different. "äöüäö" is ten bytes; its rival keeps eight, "äöüä", and adds "_1".
  EXPECT_THAT(FieldNames(*layer),
              ElementsAre("short", "LongFieldN", "LongFiel_1", "LongFiel_2", "LongFiel_3", "LongFiel_4",
                          "LongFiel_5", "LongFiel_6", "LongFiel_7", "LongFiel_8", "LongFiel_9", "LongFie_10",
                          "longfiel_1", "äöüäö", "äöüä_1"));
  ASSERT_EQ(layer->features.size(), 1u);
  EXPECT_THAT(layer->features[0].integers, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14));
  // Ten of the LongFieldName fields and the second umlaut name were renamed, which makes 11
  // messages; a name that was merely cut gives none.
  ASSERT_EQ(messages.Texts().size(), 11u);
  EXPECT_EQ(
      messages.Texts()[0],
      "The field LongFieldName2 is named LongFiel_1 in the table: its first 10 bytes name another field.");
  EXPECT_EQ(messages.Texts()[10],
            "The field äöüäöüy is named äöüä_1 in the table: its first 10 bytes name another field.");
}

TEST_F(ShapeLayerWriterTest, LinesOfFewerThanTwoVerticesAreNullShapes) {
  ScratchFolder folder;
  // Both kinds store their records as SHPT_ARC.
  for (const char* kind : {"line", "vectorline"}) {
    SCOPED_TRACE(kind);
    const std::string path = folder.File(kind);
    {
      CShapeLayerWriter writer(path, kind);
      writer.AddField("IDNo", "integer", 10, 0);
      AddRing(writer, false, {{5, 5}});
      writer.WriteLine(',', "1");
      // The single vertex of the first record must be gone by now, so this one has no vertices.
      // The third record likewise must start at (0,0) and not at (5,5).
      writer.WriteLine(',', "2");
      AddRing(writer, false, {{0, 0}, {1, 1}});
      writer.WriteLine(',', "3");
    }
    std::optional<OgrLayerInfo> layer = ReadOgrLayer(path + ".shp");
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->features.size(), 3u);
    EXPECT_EQ(layer->features[0].wkt, "");
    EXPECT_EQ(layer->features[1].wkt, "");
    EXPECT_EQ(layer->features[2].wkt, "LINESTRING (0 0,1 1)");
    EXPECT_THAT(layer->features[0].integers, ElementsAre(1)) << "the record keeps its attributes";
    ExpectOgrinfoReadsWithoutWarnings(path + ".shp");
  }
}

// A file size limit stands in for the 4 GiB a .shp file can hold.
TEST_F(ShapeLayerWriterTest, AShapeTheFileCannotStoreEndsTheLayerWithAMessageAndKeepsTheRecordsBefore) {
  ScratchFolder folder;
  const std::string path = folder.File("full");
  MessageRecorder messages;
  {
    // Declared before the writer, so the writer is destroyed first and also closes its files under
    // the limit.
    FileSizeLimit limit(64 * 1024);
    CShapeLayerWriter writer(path, "line");
    writer.AddField("IDNo", "integer", 10, 0);
    for (int i = 0; i < 200; ++i) {
      // A shape of 100 points takes 1600 bytes for coordinates alone, so 200 of them need at least
      // 320000 bytes, while the limit is 65536. The failure therefore comes partway through the
      // loop.
      for (int j = 0; j < 100; ++j) writer.AddVertex(false, i, j);
      writer.WriteLine(',', std::to_string(i));
    }
    EXPECT_FALSE(writer.IsOpen()) << "nothing more is written once a shape is lost";
  }
  // The loop goes on calling the writer after the failure, and those calls must add no message of
  // their own.
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_THAT(messages.Texts()[0], ::testing::HasSubstr("the records before it are kept"));
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  ASSERT_FALSE(layer->features.empty());
  // Fewer than 200 features shows that the limit was really reached; otherwise the test would
  // prove nothing.
  ASSERT_LT(layer->features.size(), 200u);
  // IDNo was written as the loop counter, so feature i must carry i. A table row without its
  // shape, or the reverse, would break the match.
  for (size_t i = 0; i < layer->features.size(); ++i)
    EXPECT_THAT(layer->features[i].integers, ElementsAre(static_cast<int>(i))) << "shapes and records in step";
}

TEST_F(ShapeLayerWriterTest, LayerWithoutRecordsStillHasItsFields) {
  ScratchFolder folder;
  const std::string path = folder.File("empty");
  {
    CShapeLayerWriter writer(path, "polygon");
    AddContourFields(writer);
  }
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  // The table's header has to reach the file even though no record ever caused a write.
  EXPECT_THAT(FieldNames(*layer), ElementsAre("MinValue", "MaxValue", "IDNo"));
  EXPECT_THAT(layer->features, IsEmpty());
}

TEST_F(ShapeLayerWriterTest, NumbersAreReadAndWrittenInTheCLocaleWhateverTheProcessLocale) {
  ScratchFolder folder;
  const std::string path = folder.File("locale");
  {
    // Declared before the writer, so the writer also closes its files in the comma locale. The C
    // locale is back before the layer is read.
    CommaDecimalLocale commaLocale;
    if (!commaLocale.Active()) GTEST_SKIP() << "no comma-decimal locale on this machine";
    CShapeLayerWriter writer(path, "line");
    AddContourFields(writer);
    AddRing(writer, false, {{0.5, 0.25}, {1.5, 1.25}});
    // Number functions that follow the locale would stop at the point and read 1 from "1.5", and
    // would write "1,5" into the table.
    writer.WriteLine(',', "1.5,2.25,7");
  }
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->features.size(), 1u);
  EXPECT_THAT(layer->features[0].reals, ElementsAre(1.5, 2.25, 7));
  EXPECT_EQ(layer->features[0].wkt, "LINESTRING (0.5 0.25,1.5 1.25)");
}

TEST_F(ShapeLayerWriterTest, OgrinfoReadsLinesAndPolygonsWithoutWarnings) {
  ScratchFolder folder;
  {
    CShapeLayerWriter lines(folder.File("lines"), "line");
    AddContourFields(lines);
    AddRing(lines, false, {{0, 0}, {1, 1}, {2, 0}});
    lines.WriteLine(',', "1,1,0");
    // Both writers are open at the same time, each with its own vertices, fields and files.
    CShapeLayerWriter polygons(folder.File("polygons"), "polygon");
    AddContourFields(polygons);
    WriteSquareWithTwoHoles(polygons, "1,2,0");
  }
  ExpectOgrinfoReadsWithoutWarnings(folder.File("lines.shp"));
  ExpectOgrinfoReadsWithoutWarnings(folder.File("polygons.shp"));
}
