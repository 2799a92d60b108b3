// The View3DServer component object: it keeps what the control sends.
#include <string>
#include <vector>

#include "components/view3d/view3d_server.h"
#include "platform/framework/com_object.h"
#include "platform/framework/object_factory.h"
#include "platform/framework/server_exports.h"

namespace view3d {

namespace {

struct ScalarBar {
  float height = 0, width = 0, x = 0, y = 0;
  int32_t textColour = 0, textSize = 0;
  int16_t vertical = 0, labelCount = 0;
  std::string title;
};

struct Surface {
  int32_t rows = 0, cols = 0;
  float xStart = 0, xEnd = 0, yStart = 0, yEnd = 0;
  std::vector<float> z;
};

class View3DServer final : public zfw::ComObject<IView3DServer, IID_IView3DServer> {
 public:
  View3DServer() : ComObject(zfw::ThisModule()) {}

  HRESULT SetBackColor(int32_t colour) override { return Set(backColour_, colour); }
  HRESULT SetLineColor(int32_t colour) override { return Set(lineColour_, colour); }
  HRESULT SetLabelColor(int32_t colour) override { return Set(labelColour_, colour); }
  HRESULT SetAxisNames(const char* x, const char* y, const char* z) override {
    axisNames_[0] = x ? x : "";
    axisNames_[1] = y ? y : "";
    axisNames_[2] = z ? z : "";
    return S_OK;
  }
  HRESULT BindWindow(int32_t window) override { return Set(window_, window); }
  HRESULT SetZZoomFactor(float factor) override { return Set(zoom_, factor); }
  HRESULT SetBarHeight(float height) override { return Set(bar_.height, height); }
  HRESULT SetBarWidth(float width) override { return Set(bar_.width, width); }
  HRESULT SetBarTextColor(int32_t colour) override { return Set(bar_.textColour, colour); }
  HRESULT SetBarTextSize(int32_t size) override { return Set(bar_.textSize, size); }
  HRESULT SetBarVertical(int16_t vertical) override { return Set(bar_.vertical, vertical); }
  HRESULT SetBarLabelCount(int16_t count) override { return Set(bar_.labelCount, count); }
  HRESULT SetBarTitle(const char* title) override {
    bar_.title = title ? title : "";
    return S_OK;
  }
  HRESULT SetBarPosition(float x, float y) override {
    bar_.x = x;
    bar_.y = y;
    return S_OK;
  }
  HRESULT SetLineSize(int32_t size) override { return Set(lineSize_, size); }
  HRESULT SetColorRamp(const ColorRampBlock& ramp) override {
    if (ramp.count < 0 || (ramp.count > 0 && !ramp.colours)) return E_INVALIDARG;
    ramp_.assign(ramp.colours, ramp.colours + ramp.count);
    return S_OK;
  }
  HRESULT SetGrid(int32_t, int32_t rows, int32_t cols, float xStart, float xEnd, float yStart,
                  float yEnd) override {
    if (rows < 0 || cols < 0 || int64_t{rows} * cols > (int64_t{1} << 28)) return E_INVALIDARG;
    surface_ = Surface{rows, cols, xStart, xEnd, yStart, yEnd,
                       std::vector<float>(static_cast<size_t>(rows) * cols, 0.0f)};
    return S_OK;
  }
  HRESULT SetNodeValue(int32_t row, int32_t col, float z) override {
    if (row < 0 || col < 0 || row >= surface_.rows || col >= surface_.cols) return E_INVALIDARG;
    surface_.z[static_cast<size_t>(row) * surface_.cols + col] = z;
    return S_OK;
  }
  HRESULT SetContourLines(const ContourLineBlock& block) override {
    if (block.lineCount < 0 || (block.lineCount > 0 && !block.lines)) return E_INVALIDARG;
    int64_t points = 0;
    for (int32_t i = 0; i < block.lineCount; ++i) {
      if (block.lines[i].pointCount < 0) return E_INVALIDARG;
      points += block.lines[i].pointCount;
    }
    if (points > 0 && !block.points) return E_INVALIDARG;
    lines_.assign(block.lines, block.lines + block.lineCount);
    points_.assign(block.points, block.points + 3 * points);
    return S_OK;
  }
  HRESULT SetZRange(float factor, float zLow, float zHigh) override {
    zRange_[0] = factor;
    zRange_[1] = zLow;
    zRange_[2] = zHigh;
    return S_OK;
  }

 private:
  template <class T, class V>
  static HRESULT Set(T& field, V value) {
    field = value;
    return S_OK;
  }

  int32_t backColour_ = 0, lineColour_ = 0, labelColour_ = 0, window_ = 0, lineSize_ = 1;
  float zoom_ = 1;
  std::string axisNames_[3];
  ScalarBar bar_;
  std::vector<int32_t> ramp_;
  Surface surface_;
  std::vector<ContourLineHeader> lines_;
  std::vector<float> points_;
  float zRange_[3] = {};
};

IUnknown* CreateView3DServer() { return new View3DServer(); }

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
