// The View3DServer component object: it keeps what the control sends and
// shows it as a picture when the value range arrives.
#include <cmath>
#include <string>
#include <vector>

#include "components/view3d/view3d_renderer.h"
#include "components/view3d/view3d_scene.h"
#include "components/view3d/view3d_server.h"
#include "platform/framework/com_object.h"
#include "platform/framework/message_box.h"
#include "platform/framework/object_factory.h"
#include "platform/framework/picture_output.h"
#include "platform/framework/server_exports.h"

namespace view3d {

namespace {

// The picture that a shown view is written to, in the host's picture folder.
constexpr const char* kPictureName = "view3d.png";

// Apart from SetZRange, the methods only change the kept state and draw nothing. That state
// outlives a drawing, so a second SetZRange draws again with all that was not set anew.
// SetNodeValue depends on an earlier SetGrid; the other setters do not rely on one another.
class View3DServer final : public zfw::ComObject<IView3DServer, IID_IView3DServer> {
 public:
  View3DServer() : ComObject(zfw::ThisModule()) {}

  HRESULT SetBackColor(int32_t colour) override { return Set(scene_.backColour, colour); }
  HRESULT SetLineColor(int32_t colour) override { return Set(scene_.lineColour, colour); }
  HRESULT SetLabelColor(int32_t colour) override { return Set(scene_.labelColour, colour); }
  HRESULT SetAxisNames(const char* x, const char* y, const char* z) override {
    // A null name becomes an empty one, because a std::string must not be built from a null
    // pointer; the default X, Y and Z are then gone too.
    scene_.axisNames[0] = x ? x : "";
    scene_.axisNames[1] = y ? y : "";
    scene_.axisNames[2] = z ? z : "";
    return S_OK;
  }
  HRESULT BindWindow(int32_t window) override { return Set(window_, window); }
  HRESULT SetZZoomFactor(float factor) override { return Set(scene_.zoom, factor); }
  HRESULT SetBarHeight(float height) override { return Set(scene_.bar.height, height); }
  HRESULT SetBarWidth(float width) override { return Set(scene_.bar.width, width); }
  HRESULT SetBarTextColor(int32_t colour) override {
    // Every number, 0 for black included, can be a real colour, so a separate flag records that
    // one was given.
    scene_.bar.textColourSet = true;
    return Set(scene_.bar.textColour, colour);
  }
  HRESULT SetBarTextSize(int32_t size) override { return Set(scene_.bar.textSize, size); }
  HRESULT SetBarVertical(int16_t vertical) override { return Set(scene_.bar.vertical, vertical); }
  HRESULT SetBarLabelCount(int16_t count) override { return Set(scene_.bar.labelCount, count); }
  HRESULT SetBarTitle(const char* title) override {
    scene_.bar.title = title ? title : "";
    return S_OK;
  }
  HRESULT SetBarPosition(float x, float y) override {
    scene_.bar.x = x;
    scene_.bar.y = y;
    return S_OK;
  }
  HRESULT SetLineSize(int32_t size) override { return Set(scene_.lineSize, size); }
  HRESULT SetColorRamp(const ColorRampBlock& ramp) override {
    // An empty ramp may come with a null pointer; it clears the kept colours.
    if (ramp.count < 0 || ramp.count > kMaxRampColours || (ramp.count > 0 && !ramp.colours))
      return E_INVALIDARG;
    scene_.ramp.assign(ramp.colours, ramp.colours + ramp.count);
    return S_OK;
  }
  HRESULT SetGrid(int32_t, int32_t rows, int32_t cols, float xStart, float xEnd, float yStart,
                  float yEnd) override {
    // The signs are tested first, since two negative sizes have a positive product. The product is
    // taken in 64 bits: 65536 × 65536 is 2^32, which does not fit in 32 bits.
    if (rows < 0 || cols < 0 || int64_t{rows} * cols > kMaxNodes) return E_INVALIDARG;
    if (!std::isfinite(xStart) || !std::isfinite(xEnd) || !std::isfinite(yStart) || !std::isfinite(yEnd))
      return E_INVALIDARG;
    // The whole surface is replaced: earlier node values are lost and each new node starts at 0.
    // Contour lines stay as they were.
    scene_.surface = view3d::Surface{
        rows, cols, xStart, xEnd, yStart, yEnd, std::vector<float>(static_cast<size_t>(rows) * cols, 0.0f)};
    return S_OK;
  }
  HRESULT SetNodeValue(int32_t row, int32_t col, float z) override {
    view3d::Surface& g = scene_.surface;
    // Before the first SetGrid both sizes are 0, so every node is refused here.
    if (row < 0 || col < 0 || row >= g.rows || col >= g.cols) return E_INVALIDARG;
    // Values lie row after row: with 4 columns, node (2, 1) is at 2·4 + 1 = 9.
    g.z[static_cast<size_t>(row) * g.cols + col] = z;
    return S_OK;
  }
  HRESULT SetContourLines(const ContourLineBlock& block) override {
    if (block.lineCount < 0 || (block.lineCount > 0 && !block.lines)) return E_INVALIDARG;
    int64_t points = 0;
    for (int32_t i = 0; i < block.lineCount; ++i) {
      // Checked line by line, as a negative count could otherwise hide an excessive one in the
      // sum.
      if (block.lines[i].pointCount < 0) return E_INVALIDARG;
      points += block.lines[i].pointCount;
    }
    if (points > kMaxNodes || (points > 0 && !block.points)) return E_INVALIDARG;
    // Filled aside and moved in at the end, so the kept lines stay whole until the new set is
    // complete.
    std::vector<view3d::ContourLine> lines(static_cast<size_t>(block.lineCount));
    const float* next = block.points;
    for (int32_t i = 0; i < block.lineCount; ++i) {
      // The lines' points follow one another in one array, three floats each: with counts 2 and 3,
      // the first line takes values 0 to 5 and the second 6 to 14.
      const size_t values = 3 * static_cast<size_t>(block.lines[i].pointCount);
      lines[i].level = block.lines[i].level;
      lines[i].points.assign(next, next + values);
      next += values;
    }
    scene_.lines = std::move(lines);
    return S_OK;
  }
  // The last call of a view's set-up: the view is shown, as a picture in
  // the host's picture folder.
  HRESULT SetZRange(float factor, float zLow, float zHigh) override {
    scene_.relief = factor;
    scene_.zLow = zLow;
    scene_.zHigh = zHigh;
    const std::string path = zfw::PicturePath(kPictureName);
    std::string error;
    // The host is told of the picture only after it has been written; on failure the scene keeps
    // its new range, and the call can be repeated.
    if (!view3d::RenderScene(scene_, path, &error)) {
      zfw::ShowMessageBox("View3D", error, MB_OK);
      return STG_E_WRITEFAULT;
    }
    zfw::NotifyPictureSaved(path);
    return S_OK;
  }

 private:
  // Limits grid nodes and, separately, the contour points of one block; a grid of 2^28 nodes takes
  // 1 GiB of floats.
  static constexpr int64_t kMaxNodes = int64_t{1} << 28;
  static constexpr int32_t kMaxRampColours = 1 << 16;

  template <class T, class V>
  static HRESULT Set(T& field, V value) {
    field = value;
    return S_OK;
  }

  view3d::Scene scene_;
  int32_t window_ = 0;
};

IUnknown* CreateView3DServer() { return new View3DServer(); }

// Being a namespace-scope object, it is constructed during static initialisation, without an
// explicit call. The function handed over makes a new server each time, so no two share a scene.
zfw::ComponentFactory factory(zfw::ThisModule(), CLSID_View3DServer, "Zarvo.View3DServer.1",
                              "Zarvo 3-D View Server", CreateView3DServer);

class View3DModule final : public zfw::OleControlModule {
 public:
  View3DModule() : OleControlModule({"View3D", {}, {}, {}}) {}
};

}  // namespace

}  // namespace view3d

ZFW_DEFINE_MODULE(view3d::View3DModule)
ZFW_IMPLEMENT_SERVER_EXPORTS()
