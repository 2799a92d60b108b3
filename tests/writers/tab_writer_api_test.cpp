/*
 * Drives the writer's functions the way a caller does and reads the written datasets back to
 * compare geometry, styles, fields and values. Lines and polygons gather in layers that the
 * functions share between calls, so the order counts: TAB_Initialize first, then the additions,
 * then a write, which leaves the layers filled for another. After TAB_ClearData additions are
 * refused until the next TAB_Initialize. Failures are reported as text on standard output, which
 * the fixture collects, so several tests compare that text as well as the files.
 */
#include "writers/tab_writer_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/writers/writer_test_support.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Coordinates narrow to float on the way in, so the expected values are either exact in a float,
// such as 150.25, or compared with a tolerance.
int AddLine(float level, unsigned color, int pattern, int width, const std::vector<OgrPoint>& points) {
  const int line = TAB_AddNewLine(level, color, pattern, width);
  for (const OgrPoint& p : points) {
    TAB_AddNewPoint(line, static_cast<float>(p.x), static_cast<float>(p.y));
  }
  return line;
}

// Answers the polygon's number.
int AddPolygon(float min, float max, unsigned color, const std::vector<OgrPoint>& points) {
  unsigned color2 = 0;
  int pattern = 2;
  // TAB_AddNewPolygon answers the number of polygons so far, not an index: the first one gives 1
  // and is polygon 0.
  const int number = TAB_AddNewPolygon(&min, &max, &color, &color2, &pattern) - 1;
  for (const OgrPoint& p : points) {
    float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    // The polygon number passed here has no effect. A vertex goes to the polygon added last, so a
    // polygon needs its vertices before the next one is begun.
    TAB_AddNewVertex(-1, &x, &y);
  }
  return number;
}

// Four zero bounds mean that none are given, and the vertices are then not clamped.
void WriteLines(const std::string& file, const char* coordSys = "", float east = 0, float west = 0,
                float south = 0, float north = 0) {
  TAB_WriteLinesFile(coordSys, east, west, south, north, file.c_str(), "tab");
}

void WritePolygons(const std::string& file) { TAB_WritePolygonsFile("", 0, 0, 0, 0, file.c_str(), "tab"); }

// The square of ExpectSquareWithTwoHolesWrittenRight as polygon 0, with its
// holes as polygons 1 and 2.
void AddSquareWithTwoHoles() {
  // The numbers 0, 1 and 2 hold only if no polygon was added before this call. The first hole is
  // given closed and clockwise, the second open and counter-clockwise, so both closing and turning
  // come into play.
  AddPolygon(10, 20, 0x00FF0000, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  AddPolygon(20, 30, 0x000000FF, {{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}});
  AddPolygon(20, 30, 0x000000FF, {{6, 6}, {8, 6}, {8, 8}, {6, 8}});
  TAB_AddPolygonHole(0, 1);
  TAB_AddPolygonHole(0, 2);
}

// Every test starts with fresh layers.
class TabWriterTest : public StdoutCollectingTest {
 protected:
  void SetUp() override {
    StdoutCollectingTest::SetUp();
    TAB_Initialize();
  }
  void TearDown() override {
    TAB_ClearData();
    StdoutCollectingTest::TearDown();
  }

  // GoogleTest builds a new fixture object for each test, so the folder holds only that test's
  // files and its listing can be compared whole.
  ScratchFolder folder;
};

}  // namespace

TEST_F(TabWriterTest, LinesCarryTheirLevelAndAPenInMapInfoColours) {
  // Colours keep red in the lowest byte: 0x000000FF reads back as #ff0000, and 0x00123456 on the
  // next line as #563412.
  EXPECT_EQ(AddLine(1.5f, 0x000000FF, 2, 1, {{0, 0}, {1, 1}, {2, 0}}), 0);
  EXPECT_EQ(AddLine(2.25f, 0x00123456, 5, 256, {{0, 1}, {3, 1}}), 1);
  EXPECT_EQ(TAB_AddNewLine(3, 0, 2, 2), 2);
  EXPECT_EQ(TAB_AddNewPoint(2, 4, 4), 2);
  EXPECT_EQ(TAB_AddNewPoint(0, 5, 5), 2);  // the line count - 1, whatever the line
  EXPECT_EQ(TAB_AddNewPoint(7, 6, 6), 2);  // no such line: nothing added
  EXPECT_EQ(TAB_AddNewPoint(2, 5, 4), 2);
  EXPECT_EQ(AddLine(4, 0, 2, 1, {{9, 9}}), 3);  // one vertex: no polyline

  const std::string file = folder.File("lines.tab");
  WriteLines(file);
  // Record numbers count from 0, so the fourth line is record 3. It is refused on its own, and the
  // other three are still written.
  EXPECT_EQ(TakeStdout(),
            "unable to write record 3 to tab file " + file + ".\nA polyline needs at least 2 points\n");
  EXPECT_THAT(folder.Files(), ElementsAre("lines.dat", "lines.id", "lines.map", "lines.tab"));

  std::optional<OgrLayerInfo> layer = ReadOgrLayer(file);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->coordSys, "Earth Projection 1, 0");
  ASSERT_EQ(layer->fields.size(), 1u);
  EXPECT_EQ(layer->fields[0].name, "value");
  EXPECT_EQ(layer->fields[0].type, OFTReal);
  ASSERT_EQ(layer->features.size(), 3u);
  EXPECT_EQ(layer->features[0].wkt, "LINESTRING (0 0,1 1,2 0,5 5)");
  EXPECT_THAT(layer->features[0].reals, ElementsAre(1.5));
  EXPECT_THAT(layer->features[0].style, HasSubstr("PEN(w:1px,c:#ff0000,id:\"mapinfo-pen-2"));
  EXPECT_EQ(layer->features[1].wkt, "LINESTRING (0 1,3 1)");
  EXPECT_THAT(layer->features[1].reals, ElementsAre(2.25));
  // A width beyond a byte stays the widest, 255: (255 - 10) / 10 points.
  EXPECT_THAT(layer->features[1].style, HasSubstr("PEN(w:24pt,c:#563412,id:\"mapinfo-pen-5"));
  EXPECT_EQ(layer->features[2].wkt, "LINESTRING (4 4,5 4)");
}

TEST_F(TabWriterTest, PolygonRingsAreClosedOuterClockwiseAndHolesCounterClockwise) {
  AddSquareWithTwoHoles();
  AddPolygon(5, 6, 0, {});    // no vertices: skipped
  TAB_AddPolygonHole(0, 3);   // a hole without vertices is skipped
  TAB_AddPolygonHole(0, 99);  // so is one that names no polygon
  TAB_AddPolygonHole(42, 1);  // no such polygon: nothing happens
  // A hole that is counter-clockwise only with its closing edge counted.
  const int hole = AddPolygon(1, 2, 0, {{0, 100}, {2, 100}, {2, 101}, {1, 102}});
  // The polygon without vertices keeps number 3, so the hole is 4 and this one 5. Of these six
  // polygons five become features.
  const int outer = AddPolygon(0, 1, 0, {{-10, 90}, {-10, 110}, {10, 110}, {10, 90}});
  TAB_AddPolygonHole(outer, hole);

  const std::string file = folder.File("bands.tab");
  WritePolygons(file);
  EXPECT_EQ(TakeStdout(), "");

  std::optional<OgrLayerInfo> layer = ReadOgrLayer(file);
  ASSERT_TRUE(layer);
  EXPECT_THAT(FieldNames(*layer), ElementsAre("minValue", "maxValue"));
  EXPECT_EQ(layer->fields[0].type, OFTReal);
  ASSERT_EQ(layer->features.size(), 5u);
  const OgrFeatureInfo& square = layer->features[0];
  ExpectSquareWithTwoHolesWrittenRight(square);
  EXPECT_THAT(square.reals, ElementsAre(10, 20));
  EXPECT_THAT(square.style, HasSubstr("PEN(w:1px,c:#0000ff,id:\"mapinfo-pen-2"));
  EXPECT_THAT(square.style, HasSubstr("BRUSH(fc:#0000ff,bc:#000000,id:\"mapinfo-brush-2"));
  // The holes are polygons of their own too.
  EXPECT_EQ(layer->features[1].wkt, "POLYGON ((2 2,2 4,4 4,4 2,2 2))");
  EXPECT_EQ(layer->features[2].wkt, "POLYGON ((6 6,6 8,8 8,8 6,6 6))");
  EXPECT_THAT(layer->features[2].style, HasSubstr("BRUSH(fc:#ff0000"));
  // The same vertices are written in both directions: clockwise here, as the outer ring of their
  // own polygon, and counter-clockwise in the next feature, as its hole.
  EXPECT_EQ(layer->features[3].wkt, "POLYGON ((0 100,1 102,2 101,2 100,0 100))");
  EXPECT_EQ(layer->features[4].wkt,
            "POLYGON ((-10 90,-10 110,10 110,10 90,-10 90),(0 100,2 100,2 101,1 102,0 100))");
}

TEST_F(TabWriterTest, ANearlyClosedRingIsNotClosedAgainButEndsExactlyAtItsStart) {
  // The last vertex lies 0.000005 from the first on both axes, close enough to count as closing
  // the ring. Five vertices must come back, not six, and the last must equal the first exactly,
  // hence the comparison without a tolerance.
  AddPolygon(0, 1, 0, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.000005, 0.000005}});
  const std::string file = folder.File("ring.tab");
  WritePolygons(file);
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(file);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->features.size(), 1u);
  ASSERT_EQ(layer->features[0].parts.size(), 1u);
  const std::vector<OgrPoint>& ring = layer->features[0].parts[0];
  ASSERT_EQ(ring.size(), 5u);
  EXPECT_EQ(ring.back().x, ring.front().x);
  EXPECT_EQ(ring.back().y, ring.front().y);
}

TEST_F(TabWriterTest, NumbersAnswerAsTheApiDefines) {
  float x = 1, y = 2;
  EXPECT_EQ(TAB_AddNewVertex(0, &x, &y), -1);  // no polygon yet
  EXPECT_EQ(AddPolygon(0, 1, 0, {}), 0);
  EXPECT_EQ(AddPolygon(1, 2, 0, {}), 1);
  EXPECT_EQ(TAB_AddNewVertex(0, &x, &y), 0);  // goes to the last polygon
  EXPECT_EQ(TAB_AddNewVertex(5, &x, &y), 1);
  EXPECT_EQ(TAB_AddNewVertex(0, nullptr, &y), -1);
  float min = 0, max = 1;
  unsigned color = 0;
  int pattern = 2;
  EXPECT_EQ(TAB_AddNewPolygon(&min, &max, &color, &color, &pattern), 3);
  EXPECT_EQ(TAB_AddNewPolygon(&min, nullptr, &color, &color, &pattern), -1);
  EXPECT_EQ(TAB_AddNewLine(0, 0, 2, 1), 0);
  EXPECT_EQ(TAB_AddNewLine(0, 0, 2, 1), 1);

  TAB_ClearData();
  EXPECT_EQ(TAB_AddNewLine(0, 0, 2, 1), -1);
  EXPECT_EQ(TAB_AddNewPoint(0, 1, 1), -1);
  EXPECT_EQ(TAB_AddNewPolygon(&min, &max, &color, &color, &pattern), -1);
  EXPECT_EQ(TAB_AddNewVertex(0, &x, &y), -1);
  int size = 10;
  // Without layers, adding a field or a hole and writing must do nothing: no file appears, and the
  // exact output compared at the end of the test leaves no room for a report.
  TAB_AddField(1, "name", "string", &size);
  TAB_AddPolygonHole(0, 0);
  WriteLines(folder.File("none.tab"));
  EXPECT_THAT(folder.Files(), IsEmpty());
  TAB_Initialize();
  EXPECT_EQ(TAB_AddNewLine(0, 0, 2, 1), 0);

  disp_int(3);
  EXPECT_EQ(TakeStdout(), "3 9");
}

TEST_F(TabWriterTest, CallersFieldsComeFirstAndTakeTheValuesOfTheFirstFields) {
  int size20 = 20, size5 = 5, size8 = 8, size3 = 3, size4 = 4;
  // The first argument picks the layer, 1 for lines and 0 for polygons. Type names are matched
  // whatever their case; an unknown one is reported and its field left out.
  TAB_AddField(1, "name", "string", &size20);
  TAB_AddField(1, "count", "INT", &size5);
  TAB_AddField(1, "when", "date", &size8);
  TAB_AddField(1, "ratio", "Float", &size3);
  TAB_AddField(1, "bad", "bool", &size4);
  TAB_AddField(0, "label", "string", &size20);
  EXPECT_EQ(TakeStdout(), "unable to add field bad: unknown type bool.\n");
  AddLine(4.5f, 0, 2, 1, {{0, 0}, {1, 1}});
  AddPolygon(1, 2, 0, {{0, 0}, {0, 1}, {1, 1}});

  // A second write of the same layer gives the same fields.
  for (const char* name : {"first.tab", "second.tab"}) {
    SCOPED_TRACE(name);
    WriteLines(folder.File(name));
    std::optional<OgrLayerInfo> layer = ReadOgrLayer(folder.File(name));
    ASSERT_TRUE(layer);
    EXPECT_THAT(FieldNames(*layer), ElementsAre("name", "count", "when", "ratio", "value"));
    ASSERT_EQ(layer->fields.size(), 5u);
    EXPECT_EQ(layer->fields[0].type, OFTString);
    EXPECT_EQ(layer->fields[0].width, 20);
    EXPECT_EQ(layer->fields[1].type, OFTInteger);
    EXPECT_EQ(layer->fields[2].type, OFTDate);
    EXPECT_EQ(layer->fields[3].type, OFTReal);
    EXPECT_EQ(layer->fields[3].width, 0);
    EXPECT_EQ(layer->fields[3].precision, 0);
    ASSERT_EQ(layer->features.size(), 1u);
    // Values are placed by position, not by name: the level 4.5 lands in the first field, a
    // string, as 4.500000, and the other fields, value included, stay unset.
    EXPECT_THAT(layer->features[0].texts, ElementsAre("4.500000", "0", "", "0", "0"))
        << "value keeps no level";
  }
  const std::string polygons = folder.File("polygons.tab");
  WritePolygons(polygons);
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(polygons);
  ASSERT_TRUE(layer);
  EXPECT_THAT(FieldNames(*layer), ElementsAre("label", "minValue", "maxValue"));
  ASSERT_EQ(layer->features.size(), 1u);
  // The same shift with two values: the minimum 1 goes to label as text and the maximum 2 to
  // minValue, which leaves maxValue at 0.
  EXPECT_THAT(layer->features[0].texts, ElementsAre("1.000000", "2", "0"));
  EXPECT_EQ(TakeStdout(), "");
}

TEST_F(TabWriterTest, DatasetsThatCannotBeCreatedAreReportedAndWriteNothing) {
  AddLine(1, 0, 2, 1, {{0, 0}, {1, 1}});
  struct Case {
    std::string file;
    const char* coordSys;
    std::string reason;
  };
  const Case cases[] = {
      {folder.File("lines"), "", "Invalid file name extension, .tab expected"},
      {folder.File("lines.map"), "", "Invalid file name extension, .tab expected"},
      {folder.File(".tab"), "", "Invalid file name extension, .tab expected"},
      {"/vsimem/lines.tab", "", "Paths into virtual file systems are not accepted"},
      {"/VSIZIP/archive.zip/lines.tab", "", "Paths into virtual file systems are not accepted"},
      {folder.File("missing/lines.tab"), "", "Open() failed"},
      {folder.File("lines.tab"), "CoordSys Nowhere", "Invalid CoordSys: CoordSys Nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteLines(c.file, c.coordSys);
    const std::string reports = TakeStdout();
    EXPECT_THAT(reports, HasSubstr("unable to create tab file " + c.file + ".\n"));
    EXPECT_THAT(reports, HasSubstr(c.reason));
  }
  // Null strings are taken as empty ones, so the report has two blanks where the kind would stand
  // between them and no name before the full stop.
  TAB_WriteLinesFile(nullptr, 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_THAT(TakeStdout(), HasSubstr("unable to create  file .\n"));
  // The last case in the table has a valid file name and a bad coordinate system, so this also
  // checks that no half-made dataset stays behind.
  EXPECT_THAT(folder.Files(), IsEmpty());

  // The layer kept its line.
  WriteLines(folder.File("lines.tab"));
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(folder.File("lines.tab"));
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->features.size(), 1u);
}

TEST_F(TabWriterTest, BoundsAllZeroFollowTheVerticesGivenBoundsClampThemWithAWarning) {
  struct Case {
    const char* name;
    const char* coordSys;
    std::vector<OgrPoint> line;
    float east, west, south, north;
    OgrPoint first;
    std::string report;
  };
  const char* utm = "CoordSys Earth Projection 8, 104, \"m\", -117, 0, 0.9996, 500000, 0";
  // A zero still counts as a bound once another bound is not zero: bounded.tab has west and south
  // 0, so 150.25,-70.5 moves to 100,0 while 10,10 stays, and one vertex is reported. The vertices
  // of point.tab span no width or height, which must not stop the write.
  const Case cases[] = {
      {"geographic.tab", "", {{150.25, -70.5}, {10, 10}}, 0, 0, 0, 0, {150.25, -70.5}, ""},
      {"projected.tab",
       "",
       {{500000.5, 4500000.25}, {500100, 4500050}},
       0,
       0,
       0,
       0,
       {500000.5, 4500000.25},
       ""},
      {"utm.tab", utm, {{500000.5, 4500000.25}, {500100, 4500050}}, 0, 0, 0, 0, {500000.5, 4500000.25}, ""},
      {"point.tab", "", {{7, 8}, {7, 8}}, 0, 0, 0, 0, {7, 8}, ""},
      {"inside.tab", "", {{150.25, -70.5}, {10, 10}}, 160, 0, -80, 50, {150.25, -70.5}, ""},
      {"bounded.tab",
       "",
       {{150.25, -70.5}, {10, 10}},
       100,
       0,
       0,
       50,
       {100, 0},
       "tab file @: vertices outside the bounds are moved onto them (1).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs empty layers, as the lines of earlier cases would otherwise be written too
    // and break the count of one feature.
    TAB_Initialize();
    AddLine(1, 0, 2, 1, c.line);
    const std::string file = folder.File(c.name);
    WriteLines(file, c.coordSys, c.east, c.west, c.south, c.north);
    std::string report = c.report;
    if (const size_t at = report.find('@'); at != std::string::npos) report.replace(at, 1, file);
    EXPECT_EQ(TakeStdout(), report);
    std::optional<OgrLayerInfo> layer = ReadOgrLayer(file);
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->features.size(), 1u);
    ASSERT_EQ(layer->features[0].parts.size(), 1u);
    const OgrPoint first = layer->features[0].parts[0][0];
    // The tolerance grows with the coordinate: 4500000.25 becomes 4500000 as a float, off by 0.25
    // and well within the 4.5 allowed. For values up to 1 it stays at 0.000001.
    EXPECT_NEAR(first.x, c.first.x, 1e-6 * std::max(1.0, std::abs(c.first.x)));
    EXPECT_NEAR(first.y, c.first.y, 1e-6 * std::max(1.0, std::abs(c.first.y)));
  }
}

TEST_F(TabWriterTest, UpperCaseExtensionNamesEveryFileOfTheDatasetInUpperCase) {
  AddLine(1, 0, 2, 1, {{0, 0}, {1, 1}});
  // The companion files follow the case of the extension, which matters on file systems that tell
  // UP.MAP from UP.map.
  WriteLines(folder.File("UP.TAB"));
  EXPECT_THAT(folder.Files(), ElementsAre("UP.DAT", "UP.ID", "UP.MAP", "UP.TAB"));
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(folder.File("UP.TAB"));
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->features.size(), 1u);
}

TEST_F(TabWriterTest, MifKindWritesMifAndMid) {
  AddLine(1.5f, 0x000000FF, 2, 1, {{0, 0}, {1, 1}});
  const std::string file = folder.File("lines.mif");
  TAB_WriteLinesFile("", 0, 0, 0, 0, file.c_str(), "MIF");
  EXPECT_THAT(folder.Files(), ElementsAre("lines.mid", "lines.mif"));
  std::optional<OgrLayerInfo> layer = ReadOgrLayer(file);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->features.size(), 1u);
  EXPECT_EQ(layer->features[0].wkt, "LINESTRING (0 0,1 1)");
  EXPECT_THAT(layer->features[0].reals, ElementsAre(1.5));
}

TEST_F(TabWriterTest, NumbersAreWrittenInTheCLocaleWhateverTheProcessLocale) {
  AddLine(1.5f, 0, 2, 1, {{0.5, 0.25}, {1.5, 1.25}});
  AddPolygon(0.5f, 1.25f, 0, {{0, 0}, {0, 1}, {1, 1}});
  {
    CommaDecimalLocale commaLocale;
    if (!commaLocale.Active()) GTEST_SKIP() << "no comma-decimal locale on this machine";
    // The bounds 0 to 2 enclose both vertices, so nothing is moved and 1.5 and 1.25 must come back
    // with their fractions.
    WriteLines(folder.File("lines.tab"), "", 2, 0, 0, 2);
    WritePolygons(folder.File("polygons.tab"));
  }
  // Reading starts after the block that holds the comma locale, so that locale covers the writing
  // alone.
  std::optional<OgrLayerInfo> lines = ReadOgrLayer(folder.File("lines.tab"));
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->features.size(), 1u);
  EXPECT_THAT(lines->features[0].reals, ElementsAre(1.5));
  EXPECT_NEAR(lines->features[0].parts[0][1].x, 1.5, 1e-6);
  EXPECT_NEAR(lines->features[0].parts[0][1].y, 1.25, 1e-6);
  std::optional<OgrLayerInfo> polygons = ReadOgrLayer(folder.File("polygons.tab"));
  ASSERT_TRUE(polygons);
  ASSERT_EQ(polygons->features.size(), 1u);
  EXPECT_THAT(polygons->features[0].reals, ElementsAre(0.5, 1.25));
}

TEST_F(TabWriterTest, OgrinfoReadsLinesAndPolygonsWithoutWarnings) {
  AddLine(1, 0x00FF00, 2, 1, {{0, 0}, {1, 1}, {2, 0}});
  AddLine(2, 0x00FF00, 2, 1, {{5, 5}});  // refused, and the dataset stays readable
  AddSquareWithTwoHoles();
  WriteLines(folder.File("lines.tab"));
  WritePolygons(folder.File("polygons.tab"));
  // Warnings count as failures here, so a dataset that opens but draws complaints from ogrinfo is
  // caught as well.
  ExpectOgrinfoReadsWithoutWarnings(folder.File("lines.tab"));
  ExpectOgrinfoReadsWithoutWarnings(folder.File("polygons.tab"));
}
