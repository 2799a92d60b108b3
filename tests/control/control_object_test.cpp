// The control object itself, linked directly: the process-wide ring table's
// lifetime, events of parented controls, the framework hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "analysis/stream_line_field.h"
#include "control/zarvo_ctrl.h"
#include "control/zarvo_ids.h"
#include "event_sink.h"
#include "interpolation/circle_cell_table.h"
#include "message_recorder.h"
#include "platform/com/connection_point.h"
#include "platform/com/runtime.h"
#include "platform/framework/control_module.h"
#include "platform/framework/dialog.h"
#include "platform/framework/picture_output.h"
#include "platform/gdi/gdi.h"
#include "scratch_folder.h"

namespace {

// Records the events that reach it.
struct EventSink final : EventSinkBase {
  // Each entry is the event's identifier and its argument count, so "1:3" is event 1 with three
  // arguments.
  std::vector<std::string> events;
  int answer = 0;
  EventSink() : EventSinkBase(DIID__DZarvoEvents) {}
  // Arguments arrive in reverse order, as in every DISPPARAMS: rgvarg[0] is the event's last
  // parameter and rgvarg[1] the one before it. Both are pointers, and writing through them is how
  // the host answers the control.
  void OnEvent(DISPID id, DISPPARAMS* p) override {
    events.push_back(std::to_string(id) + ":" + std::to_string(p->cArgs));
    *p->rgvarg[0].plVal = answer;  // StopIt or customed
    if (id == 2) *p->rgvarg[1].pfltVal = 0.75f;
  }
};

// Connects the sink to the control's event interface. The tests drop the cookie and never
// unadvise, so the connection stays for as long as the control keeps it.
DWORD Advise(CZarvoCtrl& control, EventSink& sink) {
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(control.FindConnectionPoint(DIID__DZarvoEvents, point.Receive()), S_OK);
  DWORD cookie = 0;
  EXPECT_EQ(point->Advise(&sink, &cookie), S_OK);
  return cookie;
}

}  // namespace

TEST(ControlObject, TheRingTableLivesWhileAnyControlDoes) {
  MessageRecorder boxes;
  // Emptied first, so that a filled table afterwards can only come from the new control.
  CircleCellTable().Clear();
  const int before = CZarvoCtrl::LiveControlCount();
  auto first = std::make_unique<CZarvoCtrl>();
  EXPECT_FALSE(CircleCellTable().Empty()) << "the first control loads it";
  auto second = std::make_unique<CZarvoCtrl>();
  EXPECT_EQ(CZarvoCtrl::LiveControlCount(), before + 2);
  first.reset();
  EXPECT_FALSE(CircleCellTable().Empty()) << "destroying one leaves it for the other";
  second.reset();
  EXPECT_EQ(CZarvoCtrl::LiveControlCount(), before);
  // Controls that were alive before the test would keep the table, so the freeing is checked only
  // when there were none.
  if (before == 0) {
    EXPECT_TRUE(CircleCellTable().Empty()) << "the last control frees it";
  }
  CZarvoCtrl third;
  EXPECT_FALSE(CircleCellTable().Empty()) << "a new control reloads it";
  EXPECT_TRUE(boxes.Boxes().empty());
}

// Loads a small table made by hand, so that the largest grid Cressman accepts can be worked out: n
// lines span (n - 1) × √2 cells, 2.83 for 3 lines and 4.24 for 4, against a reach of 3.
TEST(ControlObject, RingMethodsAreHeldToTheRingTableThatIsLoaded) {
  MessageRecorder boxes;
  CZarvoCtrl control;
  // Every offset within 3 cells, a ring for each distance.
  std::vector<unsigned char> image;
  // Appends 16 bits with the low byte first; negative offsets go in as two's complement.
  const auto put16 = [&](int v) {
    image.push_back(static_cast<unsigned char>(v & 0xFF));
    image.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  };
  // Writes one record per squared distance: the number of offsets, the radius as a 32-bit float,
  // then the row and column pairs. For 1 that is the count 4, the radius 1.0 and four pairs. The
  // last ring, 9, sets the reach of 3 cells.
  for (int d2 = 0; d2 <= 9; ++d2) {
    std::vector<std::pair<int, int>> ring;
    for (int r = -3; r <= 3; ++r)
      for (int c = -3; c <= 3; ++c)
        if (r * r + c * c == d2) ring.emplace_back(r, c);
    // Squared distances 3, 6 and 7 are no sum of two squares, so they have no ring and write no
    // record.
    if (ring.empty()) continue;
    put16(static_cast<int>(ring.size()));
    const float radius = std::sqrt(static_cast<float>(d2));
    uint32_t bits;
    // Copies the float's bits into an integer so that they can be written byte by byte, low byte
    // first.
    std::memcpy(&bits, &radius, 4);
    for (int shift = 0; shift < 32; shift += 8) image.push_back(static_cast<unsigned char>(bits >> shift));
    for (auto [r, c] : ring) {
      put16(r);
      put16(c);
    }
  }
  ASSERT_TRUE(CircleCellTable().LoadImage(image));
  const auto cressman = [&](int lines) {
    boxes.Clear();
    control.InitialRandomCressman(lines, 8, 1, 0.01f, 1);
    return boxes.Texts();
  };
  EXPECT_TRUE(cressman(3).empty()) << "3 × 3 lines span 2.83 cells";
  EXPECT_EQ(cressman(4),
            std::vector<std::string>{"InitialRandom: Cressman cannot grid 4 lines: the neighbour-ring "
                                     "table reaches 3 cells, the diagonal of at most 3 lines."});
  // With the table empty even 3 lines are refused, and with a different message from the one about
  // reach.
  CircleCellTable().Clear();
  EXPECT_EQ(cressman(3), std::vector<std::string>{"InitialRandom: Cressman needs the neighbour-ring table "
                                                  "calpre.zvx, which is not loaded."});
  boxes.Clear();
  control.InitialRandomIIDW(100, 8, 1, 1);
  EXPECT_TRUE(boxes.Texts().empty()) << "IIDW needs no rings";
  // The table is shared by the whole process, so the one from the file is put back before the test
  // ends.
  ASSERT_TRUE(CircleCellTable().LoadFile(zfw::ThisModule().ModuleFolder() + "/" + kCircleCellFileName));
}

// The two events take different routes: training events of a control made with a parent go to the
// parent's sink, while the spline kernel event stays with the control that fired it.
TEST(ControlObject, AParentedControlFiresTrainingEventsOnItsParent) {
  MessageRecorder boxes;
  EventSink onParent, onMember;  // outlive the controls they are advised on
  CZarvoCtrl parent;
  CZarvoCtrl member(&parent);
  Advise(parent, onParent);
  Advise(member, onMember);
  // Only the parent's sink answers 1, so a stop of 1 can come from nowhere else.
  onParent.answer = 1;
  int stop = 0;
  member.FireAfterBPNeuTrainOneTime(3, 0.25, &stop);
  EXPECT_EQ(onParent.events, (std::vector<std::string>{"1:3"}));
  EXPECT_TRUE(onMember.events.empty());
  EXPECT_EQ(stop, 1) << "the host's StopIt comes back";

  float result = 0;
  int customed = 0;
  member.FireTPSplineDistFun(0.5f, &result, &customed);
  EXPECT_EQ(onMember.events, (std::vector<std::string>{"2:3"})) << "the kernel event stays on its control";
  // 0.75 is what the sink writes through rgvarg[1] for event 2, the second of its three
  // parameters.
  EXPECT_EQ(result, 0.75f);
}

// Setting the index to 7 first makes a helper control visible: constructing one puts it back to
// 50. The live count then shows that the helper was destroyed before the call returned.
TEST(ControlObject, HelperControlsOfACallResetTheWhirlIndexAndGoWithTheCall) {
  MessageRecorder boxes;
  CZarvoCtrl control;
  const int live = CZarvoCtrl::LiveControlCount();
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"spot removal",
       [&] {
         control.MatMorpInitialize(3, 3, 0);
         // A single cell with no set neighbours is the spot to be removed.
         control.MatMorpSetItemTo1(1, 1);
         control.MatMorpDeleteSpots(1);
         EXPECT_EQ(control.MatMorpGetElement(1, 1), 0);
       }},
      {"3-D output",
       [&] {
         control.InitialRandomIIDW(20, 8, 1, 1);
         for (double x : {0.0, 10.0})
           for (double y : {0.0, 10.0}) control.AddPointRandom(x, y, x + y);
         ScratchFolder pictures;
         // The picture folder is a global setting, so it is pointed at the scratch folder for this
         // one call and reset before that folder object goes out of scope.
         zfw::SetPictureFolder(pictures.Path());
         control.SetOutputTo3D(0, 0, 0, 0, 4);
         zfw::SetPictureFolder("");
         EXPECT_EQ(pictures.Files(), std::vector<std::string>{"view3d.png"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GlobalStreamLineField().maxWhirlIndex = 7;
    c.call();
    EXPECT_EQ(GlobalStreamLineField().maxWhirlIndex, 50) << "a control was made";
    EXPECT_EQ(CZarvoCtrl::LiveControlCount(), live) << "and is gone";
  }
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

TEST(ControlObject, DrawsItsPlaceholderAndOpensTheAboutBoxOnADoubleClick) {
  MessageRecorder boxes;
  CZarvoCtrl control;
  HDC dc = CreateImageDC(120, 80);
  RECT bounds{0, 0, 120, 80};
  ASSERT_EQ(control.Draw(dc, &bounds), S_OK);
  // A COLORREF holds blue, green and red from the high byte down, so this is blue 0xFA, green 0xAA
  // and red 0x0A.
  EXPECT_EQ(GetPixel(dc, 0, 0), 0xFAAA0Au) << "the top-left edge of the frame";
  EXPECT_EQ(GetPixel(dc, 119, 79), 0x0EAE0Eu) << "the bottom-right edge";
  // Counts pure black pixels in a box around the caption instead of testing single points, which
  // would tie the test to the shapes of the letters.
  int dark = 0;
  for (int x = 30; x < 90; ++x)
    for (int y = 2; y < 30; ++y) dark += GetPixel(dc, x, y) == 0;
  EXPECT_GT(dark, 10) << "the black caption over its halo";
  DeleteDC(dc);
  // A number that is no device context is refused with E_HANDLE.
  EXPECT_EQ(control.Draw(123456, &bounds), E_HANDLE);

  std::vector<std::string> shown;
  // The handler takes the place of the modal loop: it notes the caption and answers IDOK at once,
  // so the test doesn't wait for a user. The earlier handler is put back afterwards.
  auto old = zfw::SetModalDialogHandler([&](zfw::Dialog& d) {
    shown.push_back(d.Template().caption);
    return IDOK;
  });
  EXPECT_EQ(control.SendWindowMessage(WM_LBUTTONDBLCLK, 0, 0), S_OK);
  zfw::SetModalDialogHandler(old);
  EXPECT_EQ(shown, (std::vector<std::string>{"About Zarvo Control"}));

  // Room for two pages, so that a count of 1 is the control's own answer and not the limit of the
  // array.
  CLSID pages[2];
  UINT count = 0;
  ASSERT_EQ(control.GetPropertyPages(pages, 2, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(pages[0], CLSID_ZarvoPropPage);
  DWORD status = 0;
  control.GetMiscStatus(&status);
  EXPECT_EQ(status, 0x20191u);
}

// What the control draws through the display component into a picture: the
// polygons blended with what was there by the transparency, and coordinate
// lines in their pen styles.
class ControlPicture : public testing::Test {
 protected:
  static constexpr int kSize = 100;
  // Builds a 3 × 3 grid of 0.5 with a peak of 4.5 in the middle, contoured every 1.0. The points
  // must be in before Calculate. Positions 0 to 2 are spread over 100 pixels, 50 to the unit, on a
  // white picture.
  void SetUp() override {
    control_.Initial(3, 3, 1.0, 0, 0);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) control_.AddPoint(r, c, c, r, r == 1 && c == 1 ? 4.5 : 0.5);
    control_.Calculate(0, 0);
    control_.SetDefaultPositionValus(kSize, kSize, 0, 2, 0, 2);
    dc_ = CreateImageDC(kSize, kSize);
    const RECT all{0, 0, kSize, kSize};
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(dc_, &all, white);
    DeleteObject(white);
  }
  void TearDown() override { DeleteDC(dc_); }

  MessageRecorder boxes_;
  CZarvoCtrl control_;
  HDC dc_ = 0;
};

TEST_F(ControlPicture, PolygonsAreBlendedWithThePictureByTheirTransparency) {
  int built = 0, polygons = 0;
  control_.ConvertToPolygon(&built);
  control_.GetPolygonCount(&polygons);
  ASSERT_EQ(built, 1);
  ASSERT_GT(polygons, 1);
  // Every polygon gets the same red, so the pixel tested doesn't depend on which band it falls in.
  for (int p = 0; p < polygons; ++p) control_.ResetOnePolygonColor(p, 0x0000FF, 0x0000FF);
  control_.ResetPolyPosition();
  // Near a corner: inside the outermost band, away from every line.
  const int x = 3, y = 3;
  control_.SetPolygonsTransparent(0.25f);
  control_.DrawAllPolygons(dc_);
  // Alpha 63, 0.25 × 255 truncated: 63/255 of the white picture over red.
  EXPECT_EQ(GetPixel(dc_, x, y), 0x3F3FFFu);
  control_.SetPolygonsTransparent(0);
  // Drawn over the blended picture without clearing it: at transparency 0 nothing beneath shows
  // through.
  control_.DrawAllPolygons(dc_);
  EXPECT_EQ(GetPixel(dc_, x, y), 0x0000FFu) << "opaque";
}

// Half a unit is 25 pixels, which places the sub line at column 25. As COLORREF values the sub
// lines are blue and the border lines green.
TEST_F(ControlPicture, CoordinateLinesTakeTheirColoursAndPenStyles) {
  BStr sub("subLine"), border("borderLine"), dot("DOT"), solid("solid");
  control_.InitializeCoordinatesLines(0, 2, 0, 2, 1, 0.5f);
  control_.SetCoordinateLinesProperty(*sub.Address(), 0xFF0000, *dot.Address(), 1);
  control_.SetCoordinateLinesProperty(*border.Address(), 0x00FF00, *solid.Address(), 1);
  control_.DrawCoordinatesLines(dc_);
  // No box means that the line kinds and pen styles were recognised, upper-case DOT and lower-case
  // solid alike.
  EXPECT_TRUE(boxes_.Boxes().empty());
  // The sub line at x = 0.5 lies at column 25, the border line x = 0 at column 0.
  int subPixels = 0, gaps = 0, borderPixels = 0;
  // Leaves out five rows at each end, away from the horizontal border lines. That makes 90 rows,
  // and a solid border has to fill each of them.
  for (int y = 5; y < kSize - 5; ++y) {
    const COLORREF s = GetPixel(dc_, 25, y);
    subPixels += s == 0xFF0000;
    gaps += s == 0xFFFFFF;
    borderPixels += GetPixel(dc_, 0, y) == 0x00FF00;
  }
  EXPECT_GT(subPixels, 10) << "the dotted line is drawn in its colour";
  EXPECT_GT(gaps, 10) << "with gaps between its dots";
  EXPECT_EQ(borderPixels, kSize - 10) << "the border is solid";
}
