// The morphology methods as a host calls them, and their shapefiles read
// back through OGR.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "control_host.h"
#include "message_recorder.h"
#include "writer_test_support.h"

namespace {

// The lowest finite float, answered for a cell outside the grid and for a clear one. It is
// compared exactly, so it needs all its digits.
constexpr float kNoCellValue = -3.4028235e38f;

// Wraps the morphology methods so that tests can draw a grid as text and read it back the same
// way. The helpers also check the type of each result, since a late-binding host depends on it.
class Morphology : public StdoutCollectingTest {
 protected:
  void Initialize(int rows, int cols) {
    host_.Call("MatMorpInitialize", {Variant::I4(rows), Variant::I4(cols), Variant::I4(0)});
  }
  bool Set(int r, int c) {
    Variant result;
    host_.Call("MatMorpSetItemTo1", {Variant::I4(r), Variant::I4(c)}, &result);
    EXPECT_EQ(result.vt, VT_BOOL);
    // VARIANT_TRUE is -1, not 1, so the result is compared with VARIANT_FALSE.
    return result.boolVal != VARIANT_FALSE;
  }
  // Sets the cells drawn as '#', one string per row.
  void Draw(const std::vector<std::string>& picture) {
    // The width comes from the first row, so a picture needs at least one row, and rows of equal
    // length. Drawing begins a new grid, so settings and values of the one before do not carry
    // over.
    Initialize(static_cast<int>(picture.size()), static_cast<int>(picture[0].size()));
    for (size_t r = 0; r < picture.size(); ++r)
      for (size_t c = 0; c < picture[r].size(); ++c)
        if (picture[r][c] == '#') Set(static_cast<int>(r), static_cast<int>(c));
  }
  // Serves both the item and the skeleton getter, which share their arguments and result type but
  // differ outside the grid: -1 for an item, 0 for the skeleton.
  short Element(const char* method, int r, int c) {
    Variant result;
    host_.Call(method, {Variant::I4(r), Variant::I4(c)}, &result);
    EXPECT_EQ(result.vt, VT_I2);
    return result.iVal;
  }
  float ElementValue(int r, int c) {
    Variant result;
    host_.Call("MatMorpGetElementValue", {Variant::I4(r), Variant::I4(c)}, &result);
    EXPECT_EQ(result.vt, VT_R4);
    return result.fltVal;
  }
  void SetValue(int r, int c, float v) {
    host_.Call("MatMorpSetItemValue", {Variant::I4(r), Variant::I4(c), Variant::R4(v)});
  }
  // The meaning of `option` depends on the method. For lines, 0 writes whole lines and 1 single
  // segments; for polygons it is the number of nodes along the longer side, with 0 standing for
  // 100.
  void Output(const char* method, const std::string& path, int option, float x1, float x2, float y1,
              float y2) {
    host_.Call(method, {Variant::Str(path), Variant::I4(option), Variant::R4(x1), Variant::R4(x2),
                        Variant::R4(y1), Variant::R4(y2)});
  }
  // The items drawn as Draw takes them.
  std::vector<std::string> Items(int rows, int cols) {
    std::vector<std::string> picture(rows, std::string(cols, '.'));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        if (Element("MatMorpGetElement", r, c) == 1) picture[r][c] = '#';
    return picture;
  }
  void DeleteSpots(int maxCells) { host_.Call("MatMorpDeleteSpots", {Variant::I4(maxCells)}); }
  // Paths go to the control without an extension; the .shp is added on writing, which is why
  // Written and ReadOgrLayer append it.
  std::string File(const char* name) const { return folder_.Path() + "/" + name; }
  bool Written(const char* name) const { return std::filesystem::exists(File(name) + ".shp"); }

  // Declared first and so destroyed last, after the control that writes into it.
  ScratchFolder folder_;
  MessageRecorder boxes_;
  ControlHost host_;
};

const std::vector<std::string> kLine{".......", ".......", ".#####.", ".......", "......."};

}  // namespace

TEST_F(Morphology, WithoutAGridEveryMethodGivesItsFixedAnswerAndWritesNothing) {
  EXPECT_FALSE(Set(0, 0));
  EXPECT_EQ(Element("MatMorpGetSkeletonElement", 0, 0), 0);
  EXPECT_EQ(Element("MatMorpGetElement", 0, 0), -1);
  EXPECT_EQ(ElementValue(0, 0), kNoCellValue);
  // These methods take one number each; MatMorpDeleteSmallBranches takes none and is called apart.
  for (const char* method :
       {"MatMorpCalSkeleton", "MatMorpDeleteSpots", "MatMorpSetCrossPressOn", "MatMorpSetSimplifyLine"})
    EXPECT_EQ(host_.Call(method, {Variant::I4(1)}), S_OK) << method;
  EXPECT_EQ(host_.Call("MatMorpDeleteSmallBranches"), S_OK);
  Output("MatMorpGradToSHPLine", File("lines"), 0, 0, 6, 0, 4);
  Output("MatMorpGradToSHPPolygons", File("polygons"), 0, 0, 6, 0, 4);
  EXPECT_FALSE(Written("lines") || Written("polygons"));
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(Morphology, CellsOutsideTheGridAreRefusedAndItemsAndValuesAreReadBack) {
  Initialize(3, 4);
  // Just past the last row, just past the last column, negative, and the extremes. Row and column
  // must be checked singly: in a grid 4 wide, (0, 4) counted as row × 4 + column would land on the
  // cell (1, 0). With the extremes that product would overflow.
  for (auto [r, c] : {std::pair{3, 0}, {0, 4}, {-1, 2}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}) {
    EXPECT_FALSE(Set(r, c)) << r << ", " << c;
    SetValue(r, c, 5);
    EXPECT_EQ(Element("MatMorpGetElement", r, c), -1);
    EXPECT_EQ(Element("MatMorpGetSkeletonElement", r, c), 0);
    EXPECT_EQ(ElementValue(r, c), kNoCellValue);
  }
  EXPECT_TRUE(Set(2, 3));
  SetValue(2, 3, 12.5f);
  // Gives a value to a cell that is not set, for the check below that reading it still answers "no
  // value".
  SetValue(0, 0, 7);
  EXPECT_EQ(Element("MatMorpGetElement", 2, 3), 1);
  // Setting an item shows in the skeleton at once, before any thinning.
  EXPECT_EQ(Element("MatMorpGetSkeletonElement", 2, 3), 1);
  EXPECT_EQ(ElementValue(2, 3), 12.5f);
  EXPECT_EQ(ElementValue(0, 0), kNoCellValue) << "a clear cell has no value to read";
  EXPECT_EQ(Element("MatMorpGetElement", 0, 0), 0);
}

TEST_F(Morphology, GridSizesAreCheckedBeforeTheyMakeAGridAndARefusalKeepsTheOldOne) {
  Initialize(3, 4);
  Set(1, 1);
  // In 32 bits 65536 × 65536 wraps to 0 and 100000 × 100000 to 1410065408, so a check made after
  // the multiplication could accept both.
  for (auto [rows, cols] : {std::pair{65536, 65536}, {100000, 100000}, {INT_MAX, INT_MAX}}) {
    boxes_.Clear();
    Initialize(rows, cols);
    ASSERT_EQ(boxes_.Texts().size(), 1u) << rows << " x " << cols;
    EXPECT_NE(boxes_.Texts()[0].find("too large"), std::string::npos);
    EXPECT_EQ(Element("MatMorpGetElement", 1, 1), 1) << "the grid before stays";
  }
  // Zero rows are not refused as too large: the old grid goes, and every cell then counts as
  // outside.
  Initialize(0, 5);
  EXPECT_FALSE(Set(0, 0)) << "an empty grid";
  EXPECT_EQ(Element("MatMorpGetElement", 0, 0), -1);
  Initialize(2, 2);
  Set(0, 0);
  host_.Call("FreeData");
  EXPECT_EQ(Element("MatMorpGetElement", 0, 0), -1) << "FreeData deletes the grid";
}

TEST_F(Morphology, SettingsTakeTheirValuesFromTheHostsNumbers) {
  // With crossPress the cell at (2, 2), whose set neighbours are up,
  // up-right and right, survives the thinning.
  const std::vector<std::string> square{".....", "..##.", "..##.", ".....", "....."};
  // Any number but 0 switches crossPress on, including -1, the True of many automation hosts.
  for (int crossPress : {0, -1, 1}) {
    Draw(square);
    host_.Call("MatMorpSetCrossPressOn", {Variant::I4(crossPress)});
    host_.Call("MatMorpCalSkeleton", {Variant::I4(0)});
    EXPECT_EQ(Element("MatMorpGetSkeletonElement", 2, 2), crossPress != 0 ? 1 : 0) << crossPress;
  }
  // Without simplification the line keeps its seven smoothed points.
  for (int simplify : {-1, 0, 1}) {
    Draw(kLine);
    // For 1 the method is not called, which tests the default. As the passes before switched
    // simplification off, it also shows that a new grid switches it on again.
    if (simplify != 1) host_.Call("MatMorpSetSimplifyLine", {Variant::I4(simplify)});
    Output("MatMorpGradToSHPLine", File("line"), 0, 0, 6, 0, 4);
    const auto layer = ReadOgrLayer(File("line") + ".shp");
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->features.size(), 1u);
    // Here only numbers above 0 mean on, so -1 counts as off, unlike crossPress. The five cells
    // give seven smoothed points, and the simplified straight line keeps its two ends.
    EXPECT_EQ(layer->features[0].integers[0], simplify > 0 ? 2 : 7) << simplify;
  }
}

TEST_F(Morphology, SkeletonLinesAreWrittenWithTheirPointCountsAndEmptyTheGrid) {
  Draw({".........", ".#######.", ".#######.", ".#######.", "....#....", "....#....", "........."});
  host_.Call("MatMorpCalSkeleton", {Variant::I4(1)});
  Output("MatMorpGradToSHPLine", File("skeleton"), 0, 0, 8, 0, 6);
  const auto layer = ReadOgrLayer(File("skeleton") + ".shp");
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->fields.size(), 2u);
  EXPECT_EQ(layer->fields[0].name, "value");
  EXPECT_EQ(layer->fields[0].type, OFTInteger64) << "fifteen digits wide";
  EXPECT_EQ(layer->fields[1].name, "ID");
  EXPECT_EQ(layer->fields[1].width, 10);
  ASSERT_FALSE(layer->features.empty());
  for (size_t k = 0; k < layer->features.size(); ++k) {
    const OgrFeatureInfo& f = layer->features[k];
    // IDs count from 0 in the order of writing.
    EXPECT_EQ(f.integers[1], static_cast<long long>(k));
    ASSERT_EQ(f.parts.size(), 1u);
    EXPECT_GE(f.parts[0].size(), 2u);
    EXPECT_LE(static_cast<long long>(f.parts[0].size()), f.integers[0]) << "simplified from its point count";
  }
  // Writing lines uses the items up, so the grid is all clear afterwards.
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 9; ++c) EXPECT_EQ(Element("MatMorpGetSkeletonElement", r, c), 0);
  ExpectOgrinfoReadsWithoutWarnings(File("skeleton") + ".shp");

  Output("MatMorpGradToSHPLine", File("again"), 0, 0, 8, 0, 6);
  const auto again = ReadOgrLayer(File("again") + ".shp");
  ASSERT_TRUE(again);
  // The second file is still written and readable, only without features.
  EXPECT_TRUE(again->features.empty()) << "a second output finds no items";
}

TEST_F(Morphology, SegmentsCarryTheirCellsValuesAndIdsAreNotCutAbove99999) {
  // One line of 100000 cells: 100001 segments once smoothed, all with value
  // 0 but the last two, whose cells hold 4.
  const int cols = 100000;
  Initialize(2, cols);
  for (int c = 0; c < cols; ++c) Set(0, c);
  SetValue(0, cols - 1, 4);
  host_.Call("MatMorpSetSimplifyLine", {Variant::I4(0)});
  // The frame gives each cell one unit along x, and option 1 writes every segment as a feature of
  // its own.
  Output("MatMorpGradToSHPLine", File("segments"), 1, 0, cols - 1, 0, 1);
  TakeStdout();
  const auto layer = ReadOgrLayer(File("segments") + ".shp");
  ASSERT_TRUE(layer);
  // Segments carry a cell value, so the field is a real; whole lines carry a point count in an
  // integer field.
  EXPECT_EQ(layer->fields[0].type, OFTReal);
  // Smoothing gives two points more than there are cells, as with the five cells and seven points
  // above: 100002 points, and so 100001 segments.
  ASSERT_EQ(layer->features.size(), 100001u);
  // Checks both sides of the change from five digits to six, where a field of five would cut the
  // ID.
  for (size_t k : {0u, 99999u, 100000u}) EXPECT_EQ(layer->features[k].integers[1], static_cast<long long>(k));
  EXPECT_EQ(layer->features[100000].reals[0], 4);
  EXPECT_EQ(layer->features[0].reals[0], 0);
  EXPECT_EQ(layer->features[100000].parts[0].size(), 2u);
}

TEST_F(Morphology, SetCellsBecomeHolesOfTheBackgroundPolygon) {
  Draw({"...........", "...........", "....###....", "....###....", "...........", "..........."});
  // Eleven nodes along the longer side match the eleven columns, so the spacing is 10 / 10 = 1 and
  // the height of 5 takes 6 rows: one node per cell.
  Output("MatMorpGradToSHPPolygons", File("polygons"), 11, 0, 10, 0, 5);
  int32_t rows = 0, cols = 0;
  host_.Call("GetRowCol", {Ref(rows), Ref(cols)});
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(cols, 11);
  const auto layer = ReadOgrLayer(File("polygons") + ".shp");
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->features.size(), 1u) << "only the band around 0.9 is written";
  // The two fields are the lower and upper bound of the band, which must enclose 0.9.
  const OgrFeatureInfo& background = layer->features[0];
  EXPECT_LT(background.reals[0], 0.9);
  EXPECT_GT(background.reals[1], 0.9);
  ASSERT_EQ(background.parts.size(), 2u);
  double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
  // Part 0 is the outer ring and part 1 the hole.
  for (const OgrPoint& p : background.parts[1]) {
    xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
  }
  // The set cells cover columns 4 to 6 and rows 2 to 3. The edge of the hole runs between a set
  // cell and its clear neighbour, so it must fall between 3 and 4, 6 and 7 in x, and between 1 and
  // 2, 3 and 4 in y.
  EXPECT_TRUE(xmin > 3 && xmin < 4 && xmax > 6 && xmax < 7) << xmin << " " << xmax;
  EXPECT_TRUE(ymin > 1 && ymin < 2 && ymax > 3 && ymax < 4) << ymin << " " << ymax;
  EXPECT_EQ(Element("MatMorpGetElement", 2, 4), 1) << "the items stay";

  // Densify 0 lays 100 nodes along the longer side.
  Output("MatMorpGradToSHPPolygons", File("dense"), 0, 0, 10, 0, 5);
  host_.Call("GetRowCol", {Ref(rows), Ref(cols)});
  // 100 nodes make 99 steps of 10 / 99 over the width. The height of 5 holds 49.5 of them, taken
  // as 50, which needs 51 rows.
  EXPECT_EQ(rows, 51);
  EXPECT_EQ(cols, 100);
  TakeStdout();
}

TEST_F(Morphology, PolygonOutputRefusesNodeGridsOfOneRowAndFramesWithoutArea) {
  Draw(kLine);
  struct Case {
    int densify;
    float x1, x2, y1, y2;
    bool message;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The first two frames are too flat: with steps of 10 / 99 and 10, heights of 0.04 and 4 come to
  // about 0.4 of a step, which rounds to none and leaves one row. From -3e38 to 3e38 both ends are
  // finite but the width exceeds the largest float. A single node, a reversed x range and a height
  // of zero are turned down without a message.
  const Case cases[] = {{0, 0, 10, 0, 0.04f, true}, {2, 0, 10, 0, 4, true},  {INT_MAX, 0, 10, 0, 5, true},
                        {0, nan, 10, 0, 5, true},   {0, 0, inf, 0, 5, true}, {0, -3e38f, 3e38f, 0, 5, true},
                        {1, 0, 10, 0, 5, false},    {0, 10, 0, 0, 5, false}, {0, 0, 10, 5, 5, false}};
  for (const Case& c : cases) {
    boxes_.Clear();
    Output("MatMorpGradToSHPPolygons", File("refused"), c.densify, c.x1, c.x2, c.y1, c.y2);
    EXPECT_FALSE(Written("refused")) << c.densify << " " << c.x2 << " " << c.y2;
    EXPECT_EQ(boxes_.Texts().size(), c.message ? 1u : 0u) << c.densify << " " << c.x2 << " " << c.y2;
    // Both arguments point to the same variable, so a write through either one would change the
    // -7.
    int32_t rows = -7;
    host_.Call("GetRowCol", {Ref(rows), Ref(rows)});
    EXPECT_EQ(rows, -7) << "no grid was made";
  }
  boxes_.Clear();
  Output("MatMorpGradToSHPLine", File("nan"), 1, 0, nan, 0, 4);
  EXPECT_FALSE(Written("nan"));
  EXPECT_EQ(boxes_.Texts().size(), 1u);
  // An accepted line output would have emptied the grid; the refusal comes before that.
  EXPECT_EQ(Element("MatMorpGetElement", 2, 1), 1) << "a refused output keeps the items";
}

TEST_F(Morphology, SpotRemovalUsesTheHostsThreshold) {
  Draw({"#...#", ".....", "..#.."});
  SetValue(0, 0, 50);
  SetValue(0, 4, 150);
  SetValue(2, 2, 100);
  // With a threshold of 100 and a limit of one cell, 50 and 100 are cleared and only 150 stays.
  host_.Call("MatMorpSetSpotThreshold", {Variant::R4(100)});
  host_.Call("MatMorpDeleteSpots", {Variant::I4(1)});
  EXPECT_EQ(Element("MatMorpGetElement", 0, 0), 0);
  EXPECT_EQ(Element("MatMorpGetElement", 0, 4), 1);
  EXPECT_EQ(Element("MatMorpGetElement", 2, 2), 0) << "a value at the threshold is not above it";
}

TEST_F(Morphology, SpotRemovalClearsSmallSpotsWhoseValuesAllLieAtOrBelowTheThreshold) {
  Draw({
      "##......##",  // a pair with 500 and 2000; a pair with 500 and 900
      "..........",
      "#.........",  // a single cell at exactly the threshold
      "..........",
      ".####.....",  // four cells: more than the limit
      "..........",
      "......#...",  // three cells touching only at corners: one spot
      ".......#..",
      "......#...",
  });
  // No threshold is set in this test, so the default applies. 1000 is cleared and 1001 kept, which
  // places it at 1000.
  SetValue(0, 0, 500);
  SetValue(0, 1, 2000);
  SetValue(0, 8, 500);
  SetValue(0, 9, 900);
  SetValue(2, 0, 1000);
  SetValue(6, 6, 1001);
  // A spot goes only if it has at most three cells and none of its values is above the threshold.
  // The left pair stays because of its 2000, the row of four because of its size, and the corner
  // chain because the 1001 of one cell protects all three.
  DeleteSpots(3);
  EXPECT_EQ(Items(9, 10),
            (std::vector<std::string>{"##........", "..........", "..........", "..........", ".####.....",
                                      "..........", "......#...", ".......#..", "......#..."}));
  EXPECT_TRUE(boxes_.Texts().empty());
  // Deleting a spot clears the item but not its value, which can be read again once the cell is
  // set.
  Set(0, 8);
  EXPECT_EQ(ElementValue(0, 8), 500) << "values stay";
  host_.Call("MatMorpCalSkeleton", {Variant::I4(0)});
  EXPECT_EQ(Element("MatMorpGetElement", 2, 0), 1)
      << "the workspace stays, so a thinning brings the spot back";

  Draw({"#.", ".#"});
  DeleteSpots(1);
  EXPECT_EQ(Items(2, 2), (std::vector<std::string>{"#.", ".#"}))
      << "corner neighbours join one spot of two cells";
  // A negative limit matches no spot and must not be taken as a large unsigned number.
  DeleteSpots(-5);
  EXPECT_EQ(Items(2, 2), (std::vector<std::string>{"#.", ".#"}));
  // The same spot goes as soon as the limit reaches its two cells, which shows that the limit
  // itself is included.
  DeleteSpots(2);
  EXPECT_EQ(Items(2, 2), (std::vector<std::string>{"..", ".."}));
}
