// Shapefile and TAB output through automation, read back through OGR.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "control_host.h"
#include "message_recorder.h"
#include "writer_test_support.h"

namespace {

// Writes contour lines and polygons to shapefiles and TAB files through the control, reads them
// back through OGR and compares them with what the control's own getters report. Peak computes the
// contours that each test starts from. For a shapefile, Open names the path and kind, appended
// fields or selected values follow, and CreateShapeFile or CrShACt writes it and uses up that
// setup. Tests of cutting first open a frame, give its points and cut. boxes_ collects the
// messages by which the control reports refusals.
class Output : public testing::Test {
 protected:
  // A 5 × 5 grid with a peak of 4.5 in the middle: closed rings around it,
  // so the polygons nest with holes.
  void Peak() {
    host_.Call("Initial", {Variant::I4(5), Variant::I4(5), Variant::R8(1), Variant::I2(0), Variant::I2(0)});
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c) {
        // The centre has d = 0 and the value 4.5, the middle of an edge d = 2 and 1.7, a corner d
        // = 2.83 and about 0.54. No border node exceeds 1.7, so a contour above that must close
        // inside the grid.
        const double d = std::hypot(r - 2.0, c - 2.0);
        host_.Call("AddPoint", {Variant::I4(r), Variant::I4(c), Variant::R8(c), Variant::R8(r),
                                Variant::R8(4.5 - 1.4 * d)});
      }
    host_.Call("Calculate", {Variant::I4(0), Variant::I4(0)});
  }
  // The path goes in without an extension, and the tests read the result at path + ".shp". Both
  // strings are passed by reference, so p and k have to live until the call returns.
  void Open(const std::string& path, const char* kind) {
    BStr p(path), k(kind);
    host_.Call("InitializeSHPFile", {Ref(*p.Address()), Ref(*k.Address())});
  }
  // The field belongs to one kind of file only: a field added for "polygon" does not show up in a
  // "line" file.
  void Appended(const char* kind, const char* name, const char* type, int width) {
    BStr k(kind), n(name), t(type);
    host_.Call("AddAppendedField",
               {Ref(*k.Address()), Ref(*n.Address()), Ref(*t.Address()), Variant::I4(width)});
  }
  // The result code is not checked here; n starts at 0, so a call that writes nothing counts as no
  // polygons.
  int PolygonCount() {
    int32_t n = 0;
    host_.Call("GetPolygonCount", {Ref(n)});
    return n;
  }

  // Declared first and so destroyed last: the control is released before its output folder goes
  // away.
  ScratchFolder folder_;
  MessageRecorder boxes_;
  ControlHost host_;
};

}  // namespace

TEST_F(Output, ContourLinesBecomeOneRecordEachWithTheirLevel) {
  Peak();
  const int lines = host_.LineCount();
  ASSERT_GT(lines, 1);
  const std::string path = folder_.Path() + "/lines";
  Open(path, "line");
  Appended("line", "note", "string", 12);
  // Added only to show that it stays out of the line file, whose field names are checked below.
  Appended("polygon", "other", "string", 12);
  host_.Call("CreateShapeFile");
  auto layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  EXPECT_EQ(FieldNames(*layer), (std::vector<std::string>{"MinValue", "MaxValue", "IDNo", "note"}));
  ASSERT_EQ(static_cast<int>(layer->features.size()), lines);
  // Record i must be line i, since its level, its IDNo and its points are compared with what the
  // control answers for the same index.
  for (int i = 0; i < lines; ++i) {
    float level = 0;
    int32_t points = 0;
    host_.Call("GetLineValue", {Variant::I4(i), Ref(level)});
    host_.Call("GetCtrlPointCount", {Variant::I4(i), Ref(points)});
    const OgrFeatureInfo& f = layer->features[i];
    // A line has a single level, so MinValue and MaxValue both hold it.
    EXPECT_NEAR(f.reals[0], level, 1e-5);
    EXPECT_NEAR(f.reals[1], level, 1e-5);
    EXPECT_EQ(f.integers[2], i);
    // An appended field may come back either unset or set to an empty text; both count as empty.
    EXPECT_FALSE(f.isSet[3] && !f.texts[3].empty()) << "appended fields stay empty";
    ASSERT_EQ(f.parts.size(), 1u);
    ASSERT_EQ(static_cast<int>(f.parts[0].size()), points);
    double x = 0, y = 0, v = 0;
    host_.Call("GetCtrlPoint", {Variant::I4(i), Variant::I4(1), Ref(x), Ref(y), Ref(v)});
    // Compared as exact doubles; a coordinate that passed through float on the way would in
    // general differ.
    EXPECT_DOUBLE_EQ(f.parts[0][1].x, x) << "lines keep their doubles";
    EXPECT_DOUBLE_EQ(f.parts[0][1].y, y);
  }
  ExpectOgrinfoReadsWithoutWarnings(path + ".shp");
  boxes_.Clear();
  // The first CreateShapeFile used up what Open had set, so a second one without a new Open writes
  // nothing and says so.
  host_.Call("CreateShapeFile");
  EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"Not Initialized yet!"}));
}

TEST_F(Output, PolygonsAreWrittenWithTheirHolesAndSelectedByValue) {
  Peak();
  int32_t built = 0;
  // Polygons have to be built from the contour lines before they can be counted or written.
  host_.Call("ConvertToPolygon", {Ref(built)});
  ASSERT_EQ(built, 1);
  const int polygons = PolygonCount();
  const std::string all = folder_.Path() + "/polygons";
  Open(all, "polygon");
  host_.Call("CreateShapeFile");
  auto layer = ReadOgrLayer(all + ".shp");
  ASSERT_TRUE(layer);
  ASSERT_EQ(static_cast<int>(layer->features.size()), polygons);
  int withHoles = 0;
  for (int p = 0; p < polygons; ++p) {
    int32_t holes = 0;
    host_.Call("GetPolygonHoleCount", {Variant::I4(p), Ref(holes)});
    const OgrFeatureInfo& f = layer->features[p];
    // A polygon is one record whose first part is the outer ring, followed by one part per hole:
    // two holes make three parts.
    ASSERT_EQ(f.parts.size(), static_cast<size_t>(1 + holes)) << p;
    withHoles += holes > 0;
    // The sign of the area gives the direction of a ring, and shapefile readers tell outer rings
    // from holes by that direction.
    EXPECT_GT(ClockwiseArea(f.parts[0]), 0) << "outer ring clockwise";
    for (size_t h = 1; h < f.parts.size(); ++h)
      EXPECT_LT(ClockwiseArea(f.parts[h]), 0) << "holes counter-clockwise";
    for (const auto& ring : f.parts) {
      // The last point must repeat the first exactly, as the format requires of a closed ring.
      EXPECT_EQ(ring.front().x, ring.back().x);
      EXPECT_EQ(ring.front().y, ring.back().y);
    }
  }
  EXPECT_GT(withHoles, 0) << "the rings around the peak nest";
  ExpectOgrinfoReadsWithoutWarnings(all + ".shp");

  // Only bands with 2.5 strictly inside; a value on a bound selects nothing.
  for (auto [value, expected] : std::vector<std::pair<float, size_t>>{{2.5f, 1}, {2.0f, 0}}) {
    const std::string some = folder_.Path() + "/some" + std::to_string(expected);
    Open(some, "polygon");
    // The selection is given after Open and before CreateShapeFile. The earlier file, written
    // without a selection, holds all polygons.
    host_.Call("AddSelectedPlygnValueListForShp", {Variant::R4(value)});
    host_.Call("CreateShapeFile");
    auto selected = ReadOgrLayer(some + ".shp");
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->features.size(), expected) << value;
    for (const OgrFeatureInfo& f : selected->features) {
      EXPECT_LT(f.reals[0], value);
      EXPECT_GT(f.reals[1], value);
    }
  }
}

TEST_F(Output, CutLinesUnknownKindsAndFilesThatCannotBeMade) {
  Peak();
  host_.Call("InitializeForCut");
  BStr border("border");
  host_.Call("AddNewFrame", {Ref(*border.Address())});
  // The frame spans x from -1 to 2 and y from -1 to 5 around a grid from 0 to 4, so only its side
  // at x = 2 cuts through the lines.
  for (auto [x, y] : std::vector<std::pair<double, double>>{{-1, -1}, {2, -1}, {2, 5}, {-1, 5}})
    host_.Call("AddFrmCtrlPoint", {Variant::R8(x), Variant::R8(y)});
  host_.Call("CutLinesAlongFrame");
  int32_t cut = 0;
  host_.Call("GetLineCountAfterCut", {Ref(cut)});
  ASSERT_GT(cut, 0);
  const std::string path = folder_.Path() + "/cut";
  Open(path, "line");
  host_.Call("CrShACt");
  auto layer = ReadOgrLayer(path + ".shp");
  ASSERT_TRUE(layer);
  ASSERT_EQ(static_cast<int>(layer->features.size()), cut);
  for (const OgrFeatureInfo& f : layer->features)
    for (const OgrPoint& p : f.parts[0]) EXPECT_LE(p.x, 2 + 1e-4) << "inside the frame";

  boxes_.Clear();
  const std::string odd = folder_.Path() + "/odd";
  // "lines" is not the known kind "line". CreateShapeFile reports it with two messages and makes
  // no file, and neither does CrShACt after a fresh Open.
  Open(odd, "lines");
  host_.Call("CreateShapeFile");
  EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"Typeerror", "typeerror"}));
  EXPECT_FALSE(std::filesystem::exists(odd + ".shp"));
  Open(odd, "lines");
  host_.Call("CrShACt");
  EXPECT_FALSE(std::filesystem::exists(odd + ".shp"));

  boxes_.Clear();
  // "vectorline" is a known kind, so without stream lines the file is still made, with no records
  // and no message.
  Open(folder_.Path() + "/streams", "vectorline");
  host_.Call("CreateShapeFile");
  EXPECT_TRUE(boxes_.Texts().empty());
  const std::optional<OgrLayerInfo> streams = ReadOgrLayer(folder_.Path() + "/streams.shp");
  ASSERT_TRUE(streams);
  EXPECT_TRUE(streams->features.empty()) << "a control without a vector field has no stream lines";

  boxes_.Clear();
  Open("/nonexistent-folder/x", "line");
  host_.Call("CreateShapeFile");
  EXPECT_FALSE(boxes_.Boxes().empty()) << "a file that cannot be made is said";
}

TEST_F(Output, FramePointsOutsideAFrameAreRefusedWithAMessage) {
  Peak();
  host_.Call("InitializeForCut");
  // The order matters: the first case needs that no frame is open, and the loop opens one after it
  // so that the second case gets as far as the check for finite numbers.
  const struct {
    double x;
    const char* message;
  } cases[] = {
      {1, "AddFrmCtrlPoint: no frame is open; AddNewFrame starts one."},
      {NAN, "AddFrmCtrlPoint: a frame point must be given as finite numbers."},
  };
  for (const auto& c : cases) {
    boxes_.Clear();
    // A refused point still returns S_OK; the message box is the only sign of it.
    EXPECT_EQ(host_.Call("AddFrmCtrlPoint", {Variant::R8(c.x), Variant::R8(1)}), S_OK);
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{c.message});
    if (c.x == 1) {
      BStr border("border");
      host_.Call("AddNewFrame", {Ref(*border.Address())});
    }
  }
  boxes_.Clear();
  // These points go into the frame that the loop opened, so a refused point kept by mistake would
  // spoil this outline.
  for (auto [x, y] : std::vector<std::pair<double, double>>{{-1, -1}, {2, -1}, {2, 5}, {-1, 5}})
    EXPECT_EQ(host_.Call("AddFrmCtrlPoint", {Variant::R8(x), Variant::R8(y)}), S_OK);
  EXPECT_TRUE(boxes_.Texts().empty());
  host_.Call("CutLinesAlongFrame");
  int32_t cut = 0;
  host_.Call("GetLineCountAfterCut", {Ref(cut)});
  EXPECT_GT(cut, 0) << "the refused points left the frame as it was";
}

TEST_F(Output, TabLinesAndPolygons) {
  Peak();
  int32_t built = 0;
  host_.Call("ConvertToPolygon", {Ref(built)});
  host_.Call("SetDefaultZValueRange", {Variant::R4(0), Variant::R4(5)});
  const std::string lines = folder_.Path() + "/lines.tab";
  // The kind is given in capitals here and in small letters for the polygons below, and both must
  // be accepted.
  host_.Call("CreateMapInfoTABFile", {Variant::Str(""), Variant::R4(0), Variant::R4(0), Variant::R4(0),
                                      Variant::R4(0), Variant::Str(lines), Variant::Str("LINE")});
  auto lineLayer = ReadOgrLayer(lines);
  ASSERT_TRUE(lineLayer);
  EXPECT_EQ(static_cast<int>(lineLayer->features.size()), host_.LineCount());
  ExpectOgrinfoReadsWithoutWarnings(lines);

  const std::string polygons = folder_.Path() + "/polygons.tab";
  host_.Call("CreateMapInfoTABFile", {Variant::Str(""), Variant::R4(0), Variant::R4(0), Variant::R4(0),
                                      Variant::R4(0), Variant::Str(polygons), Variant::Str("polygon")});
  auto polygonLayer = ReadOgrLayer(polygons);
  ASSERT_TRUE(polygonLayer);
  // An ASSERT, because the loop below indexes the features by polygon number.
  ASSERT_EQ(static_cast<int>(polygonLayer->features.size()), PolygonCount());
  for (int p = 0; p < PolygonCount(); ++p) {
    int32_t holes = 0;
    host_.Call("GetPolygonHoleCount", {Variant::I4(p), Ref(holes)});
    EXPECT_EQ(polygonLayer->features[p].parts.size(), static_cast<size_t>(1 + holes)) << "polygon " << p;
  }
  ExpectOgrinfoReadsWithoutWarnings(polygons);

  const std::string none = folder_.Path() + "/none.tab";
  host_.Call("CreateMapInfoTABFile", {Variant::Str(""), Variant::R4(0), Variant::R4(0), Variant::R4(0),
                                      Variant::R4(0), Variant::Str(none), Variant::Str("lines")});
  EXPECT_FALSE(std::filesystem::exists(none));
}
