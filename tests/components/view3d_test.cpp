// View3DServer: the picture of a surface with a peak, its contour lines and
// the colour bar, hidden parts hidden; and the blocks and folders it refuses.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "components/view3d/view3d_server.h"
#include "message_recorder.h"
#include "platform/com/runtime.h"
#include "platform/framework/picture_output.h"
#include "scratch_folder.h"

namespace {

constexpr int32_t kBlue = 0xFF0000, kRed = 0x0000FF, kMagenta = 0xFF00FF;

ComPtr<IView3DServer> NewView() {
  ComPtr<IView3DServer> view;
  EXPECT_EQ(CoCreateInstance(CLSID_View3DServer, nullptr, CLSCTX_ALL, IID_IView3DServer, view.ReceiveVoid()),
            S_OK)
      << ZcomLastError();
  return view;
}

// A ramp from blue at the lowest value to red at the highest.
std::vector<int32_t> BlueToRed() {
  std::vector<int32_t> ramp;
  for (int i = 0; i <= 200; ++i) {
    const int red = i * 255 / 200;
    ramp.push_back(((255 - red) << 16) | red);
  }
  return ramp;
}

// 0..100: a peak over the middle of 0..40, or flat at 0.
float Height(double x, double y, bool peak) {
  return peak ? static_cast<float>(100 * std::exp(-((x - 20) * (x - 20) + (y - 20) * (y - 20)) / 50.0))
              : 0.0f;
}

struct Picture {
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface{nullptr, cairo_surface_destroy};
  int Width() const { return cairo_image_surface_get_width(surface.get()); }
  int Height() const { return cairo_image_surface_get_height(surface.get()); }
  void Rgb(int x, int y, int* r, int* g, int* b) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface.get()) + y * cairo_image_surface_get_stride(surface.get());
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    *r = (p >> 16) & 0xFF, *g = (p >> 8) & 0xFF, *b = p & 0xFF;
  }
  // How many pixels pass test, and their mean height on the picture.
  template <class Test>
  std::pair<int, double> Count(Test test) const {
    int n = 0;
    double ys = 0;
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x) {
        int r, g, b;
        Rgb(x, y, &r, &g, &b);
        if (test(r, g, b)) ++n, ys += y;
      }
    return {n, n ? ys / n : 0};
  }
};

Picture Load(const std::string& path) {
  Picture p;
  p.surface.reset(cairo_image_surface_create_from_png(path.c_str()));
  return p;
}

bool Reddish(int r, int g, int b) { return r > 150 && b < 90 && g < 90; }
bool Bluish(int r, int g, int b) { return b > 150 && r < 90 && g < 90; }
bool Magenta(int r, int g, int b) { return r > 200 && b > 200 && g < 60; }

class View3D : public testing::Test {
 protected:
  void SetUp() override {
    zfw::SetPictureFolder(folder_.Path());
    zfw::SetPictureSavedHandler([this](std::string_view path) { saved_.emplace_back(path); });
  }
  void TearDown() override {
    zfw::SetPictureSavedHandler(nullptr);
    zfw::SetPictureFolder("");
  }

  // The surface, a contour line at y = lineY across the grid at level 0
  // (none when lineY is NaN) and, on the peak, its ring at level 50; then
  // the view is shown.
  HRESULT Show(IView3DServer* view, bool peak, double lineY, int side = 41) {
    const std::vector<int32_t> ramp = BlueToRed();
    EXPECT_EQ(view->SetBackColor(0xFFFFFF), S_OK);
    EXPECT_EQ(view->SetLineColor(kMagenta), S_OK);
    EXPECT_EQ(view->SetLineSize(2), S_OK);
    EXPECT_EQ(view->SetAxisNames("East", "North", "Height"), S_OK);
    EXPECT_EQ(view->SetColorRamp(ColorRampBlock{201, ramp.data()}), S_OK);
    EXPECT_EQ(view->SetGrid(0, side, side, 0, 40, 0, 40), S_OK);
    const double spacing = 40.0 / (side - 1);
    int refused = 0;
    for (int i = 0; i < side; ++i)
      for (int j = 0; j < side; ++j)
        refused += view->SetNodeValue(i, j, Height(j * spacing, i * spacing, peak)) != S_OK;
    EXPECT_EQ(refused, 0);
    std::vector<ContourLineHeader> lines;
    std::vector<float> points;
    if (!std::isnan(lineY)) {
      lines.push_back({41, 0.0f});
      for (int k = 0; k <= 40; ++k)
        points.insert(points.end(), {static_cast<float>(k), static_cast<float>(lineY), 0.0f});
    }
    if (peak) {
      const double radius = std::sqrt(50.0 * std::log(2.0));  // where the peak is 50 high
      lines.push_back({73, 50.0f});
      for (int k = 0; k <= 72; ++k)
        points.insert(points.end(), {static_cast<float>(20 + radius * std::cos(k * M_PI / 36)),
                                     static_cast<float>(20 + radius * std::sin(k * M_PI / 36)), 50.0f});
    }
    EXPECT_EQ(view->SetContourLines(
                  ContourLineBlock{static_cast<int32_t>(lines.size()), lines.data(), points.data()}),
              S_OK);
    return view->SetZRange(1.23f, 0, 100);
  }

  ScratchFolder folder_;
  std::vector<std::string> saved_;
  MessageRecorder boxes_;
};

}  // namespace

TEST_F(View3D, DrawsThePeakInTheRampWithItsLinesAndTheBar) {
  // 662 nodes a side are painted in blocks of cells, the last one short.
  for (int side : {41, 662}) {
    SCOPED_TRACE(side);
    saved_.clear();
    ComPtr<IView3DServer> view = NewView();
    ASSERT_EQ(Show(view.Get(), true, 1, side), S_OK);
    ASSERT_EQ(saved_, std::vector<std::string>{folder_.File("view3d.png")});
    Picture picture = Load(saved_[0]);
    ASSERT_EQ(picture.Width(), 1000);
    ASSERT_EQ(picture.Height(), 760);

    // The top of the peak is red and stands above the blue ground.
    const auto [red, redY] = picture.Count(Reddish);
    const auto [blue, blueY] = picture.Count(Bluish);
    EXPECT_GT(red, 500);
    EXPECT_GT(blue, 20000);
    EXPECT_LT(redY, blueY - 60);
    EXPECT_GT(picture.Count(Magenta).first, 300) << "the contour lines";

    // The colour bar: red at its top, blue at its bottom.
    int r, g, b;
    picture.Rgb(877, 172, &r, &g, &b);
    EXPECT_TRUE(Reddish(r, g, b)) << r << " " << g << " " << b;
    picture.Rgb(877, 618, &r, &g, &b);
    EXPECT_TRUE(Bluish(r, g, b)) << r << " " << g << " " << b;
    EXPECT_TRUE(folder_.Files() == std::vector<std::string>{"view3d.png"}) << "no partial file stays";
  }
}

TEST_F(View3D, TheNearPeakHidesTheLineBehindIt) {
  ComPtr<IView3DServer> view = NewView();
  auto magenta = [&](bool peak, double lineY) {
    EXPECT_EQ(Show(view.Get(), peak, lineY), S_OK);
    return Load(folder_.File("view3d.png")).Count(Magenta).first;
  };
  // A line along the far side: all of it shows over flat ground; behind
  // the peak, its middle is hidden (the peak's ring is counted apart).
  const int open = magenta(false, 30);
  const int ring = magenta(true, NAN);
  const int behind = magenta(true, 30) - ring;
  ASSERT_GT(open, 600);
  EXPECT_LT(behind, open * 0.8) << open << " " << behind;
  EXPECT_GT(behind, open * 0.2);
}

TEST_F(View3D, RefusesBadBlocksAndReportsAPictureThatCannotBeWritten) {
  ComPtr<IView3DServer> view = NewView();
  const int32_t colours[1] = {0};
  const ContourLineHeader negative[1] = {{-1, 0}};
  const ContourLineHeader two[1] = {{2, 0}};
  EXPECT_EQ(view->SetColorRamp(ColorRampBlock{-1, colours}), E_INVALIDARG);
  EXPECT_EQ(view->SetColorRamp(ColorRampBlock{3, nullptr}), E_INVALIDARG);
  EXPECT_EQ(view->SetGrid(0, -1, 5, 0, 1, 0, 1), E_INVALIDARG);
  EXPECT_EQ(view->SetGrid(0, 70000, 70000, 0, 1, 0, 1), E_INVALIDARG);
  EXPECT_EQ(view->SetNodeValue(0, 0, 1), E_INVALIDARG) << "no grid yet";
  EXPECT_EQ(view->SetContourLines(ContourLineBlock{1, negative, nullptr}), E_INVALIDARG);
  EXPECT_EQ(view->SetContourLines(ContourLineBlock{1, two, nullptr}), E_INVALIDARG);
  EXPECT_EQ(view->SetContourLines(ContourLineBlock{2, nullptr, nullptr}), E_INVALIDARG);

  // Shown without a surface: the empty box and nothing else.
  ASSERT_EQ(view->SetZRange(1.23f, 0, 0), S_OK);
  EXPECT_EQ(saved_.size(), 1u);

  zfw::SetPictureFolder(folder_.File("missing"));
  saved_.clear();
  EXPECT_EQ(view->SetZRange(1.23f, 0, 1), STG_E_WRITEFAULT);
  EXPECT_TRUE(saved_.empty());
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_NE(boxes_.Texts()[0].find("cannot write"), std::string::npos);
  EXPECT_TRUE(folder_.Files() == std::vector<std::string>{"view3d.png"});
}
