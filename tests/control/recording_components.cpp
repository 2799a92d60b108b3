// A DisplayServer, a CompensationServer and a View3DServer that record every call, under the
// real class identifiers, for tests of the control's call orders. They can
// be told to fail a creation or an operation.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "components/compensation/compensation_server.h"
#include "components/display/display_server.h"
#include "components/view3d/view3d_server.h"
#include "platform/com/c_locale.h"
#include "platform/framework/com_object.h"
#include "platform/framework/object_factory.h"
#include "platform/framework/server_exports.h"
#include "recording.h"

namespace {

// Stands in for the display, compensation and 3-D view servers and logs the calls that the control
// makes to them. All of them write to the one Recording held here, which ZarvoRecording exports by
// address, so a test can set answers and failures before driving the control and read the log
// afterwards. Each method passes its name and arguments to Record, which turns them into text with
// the Text overloads, appends the entry and returns either S_OK or the failure set for that
// operation. The factories at the end offer the components under the real class identifiers.
Recording& State() {
  static Recording recording;
  return recording;
}

std::string Text(int v) { return std::to_string(v); }
std::string Text(float v) { return FormatFloatC(v); }
std::string Text(double v) { return FormatDoubleC(v); }
// Being an ordinary function, it is preferred to the pointer template below for a const char*, so
// strings are logged by content. A null string looks the same as an empty one.
std::string Text(const char* v) { return v ? v : ""; }
// The fields are separated by spaces inside braces, so that commas in an entry separate only the
// arguments.
std::string Text(const ViewMapping& m) {
  return "{" + Text(m.width) + " " + Text(m.height) + " " + Text(m.x1) + " " + Text(m.x2) + " " + Text(m.y1) +
         " " + Text(m.y2) + "}";
}
// Addresses differ from run to run, so a pointer is logged only as present or null; otherwise no
// test could compare the text.
template <class T>
std::string Text(T* p) {
  return p ? "&" : "null";
}

// The display may be handed lines on several threads at once.
std::mutex& Guard() {
  // A local static is initialised once even when several threads make the first call together.
  static std::mutex guard;
  return guard;
}

// Records the call and answers the failure set for it, else S_OK.
template <class... Args>
HRESULT Record(const char* component, const char* name, Args... args) {
  // Held until the return, so the entry and the failure lookup are one step. The mutex is not
  // recursive: a caller that already holds it would deadlock here.
  const std::lock_guard<std::mutex> lock(Guard());
  std::string call = std::string(component) + "." + name + "(";
  // Puts a comma before each argument except the first: Record("Display", "DeleteLine", 4) gives
  // "Display.DeleteLine(4)", and a call without arguments ends in "()".
  bool first = true;
  ((call += (first ? "" : ","), call += Text(args), first = false), ...);
  State().calls.push_back(call + ")");
  // The key has no arguments, so a failure set for "Display.DeleteLine" applies to that operation
  // for any line, until the test removes it. The call is logged even when it is made to fail.
  auto failure = State().failures.find(std::string(component) + "." + name);
  return failure == State().failures.end() ? S_OK : failure->second;
}

// __func__ expands inside the method that uses the macro, so the logged name is the method's own,
// and renaming a method changes the text that tests match. The macro contains the return, so
// anything else a method does has to come before it. __VA_OPT__ drops the comma when there are no
// arguments.
#define DISPLAY(...) return Record("Display", __func__ __VA_OPT__(, ) __VA_ARGS__)

// Logs each operation and draws or computes nothing. Only a few getters write an answer; the
// others leave the caller's out parameters as they were, so a caller sees its own starting values
// there.
class RecordingDisplay final : public zfw::ComObject<IDisplayServer, IID_IDisplayServer> {
 public:
  // The result of Record is dropped in the constructor and the destructor, so a failure set for
  // "Display.Create" has no effect. Creation is made to fail through failDisplayCreation instead.
  RecordingDisplay() : ComObject(zfw::ThisModule()) { Record("Display", "Create"); }
  ~RecordingDisplay() override { Record("Display", "Destroy"); }

  HRESULT Clear() override { DISPLAY(); }
  // Joins the levels with spaces into a single argument, so the entry shows the values and not
  // just a pointer. A count of 0 gives an empty list.
  HRESULT SetLevels(const float* levels, int32_t count) override {
    std::string list;
    for (int32_t i = 0; i < count; ++i) list += (i ? " " : "") + Text(levels[i]);
    DISPLAY(list.c_str());
  }
  HRESULT SetLevelStep(float step) override { DISPLAY(step); }
  HRESULT SetLineCount(int32_t n) override { DISPLAY(n); }
  HRESULT SetLineValue(int32_t line, float level, int32_t closed) override { DISPLAY(line, level, closed); }
  HRESULT SetLineStyle(int32_t line, int32_t colour, int32_t size) override { DISPLAY(line, colour, size); }
  HRESULT SetLinePointCount(int32_t line, int32_t n) override { DISPLAY(line, n); }
  HRESULT SetLinePoint(int32_t line, int32_t point, float x, float y) override { DISPLAY(line, point, x, y); }
  // xy holds n pairs, so 2 * n doubles are appended; the cast widens n before the multiplication.
  // The inner block releases the lock before DISPLAY, because Record takes the same mutex. Batches
  // from several threads stay whole, but their order is the order in which the threads got the
  // lock.
  HRESULT SetLinePoints(int32_t line, const double* xy, int32_t n) override {
    {
      const std::lock_guard<std::mutex> lock(Guard());
      State().linePoints.insert(State().linePoints.end(), xy, xy + 2 * static_cast<size_t>(n));
    }
    DISPLAY(line, n);
  }
  HRESULT SetCornerValues(float a, float b, float c, float d) override { DISPLAY(a, b, c, d); }
  HRESULT SetShowProgress(int32_t option) override { DISPLAY(option); }
  HRESULT SetGridBounds(float x0, float xn, float y0, float yn) override { DISPLAY(x0, xn, y0, yn); }
  HRESULT SetLineColor(int32_t line, int32_t colour) override { DISPLAY(line, colour); }
  HRESULT SetLineSize(int32_t line, int32_t size) override { DISPLAY(line, size); }
  HRESULT DeleteLine(int32_t line) override { DISPLAY(line); }
  HRESULT SetCutLineColor(int32_t line, int32_t colour) override { DISPLAY(line, colour); }
  HRESULT ConvertToPolygon() override { DISPLAY(); }
  // The count is written before the result is chosen, so the caller gets it even when a failure is
  // set for this operation.
  HRESULT GetPolygonCount(int32_t* n) override {
    *n = State().polygonCount;
    DISPLAY(n);
  }
  // Only the bounds of the band are answered, for example 20 and 30 for p = 2. The point count and
  // both areas are left untouched.
  HRESULT GetPolygonInfo(int32_t p, int32_t* n, float* lo, float* hi, float* a1, float* a2) override {
    *lo = 10.0f * p;
    *hi = 10.0f * p + 10;
    DISPLAY(p, n, lo, hi, a1, a2);
  }
  HRESULT GetPolygonPoint(int32_t p, int32_t i, float* x, float* y) override { DISPLAY(p, i, x, y); }
  HRESULT GetPolygonHoleCount(int32_t p, int32_t* n) override { DISPLAY(p, n); }
  HRESULT GetHolePolygonIndex(int32_t p, int32_t h, int32_t* i) override { DISPLAY(p, h, i); }
  HRESULT SetPolygonColor(int32_t p, int32_t fill, int32_t border) override { DISPLAY(p, fill, border); }
  // Fill and border get different fixed answers, so a caller that mixes up the two can be noticed.
  HRESULT GetPolygonColor(int32_t p, int32_t* fill, int32_t* border) override {
    *fill = 11;
    *border = 22;
    DISPLAY(p, fill, border);
  }
  HRESULT SetPolygonFillStyle(int32_t p, int32_t hatch) override { DISPLAY(p, hatch); }
  HRESULT SortPlaneForJAV() override { DISPLAY(); }
  HRESULT ShowMaskedPolygon(float value, int32_t visible) override { DISPLAY(value, visible); }
  HRESULT InitializeFrames() override { DISPLAY(); }
  HRESULT AddNewFrame(int32_t isBorder) override { DISPLAY(isBorder); }
  HRESULT AddFrameControlPoint(double x, double y) override { DISPLAY(x, y); }
  HRESULT AddFrameControlPointForTIN(float x, float y, float z) override { DISPLAY(x, y, z); }
  HRESULT CutLinesAlongFrame() override { DISPLAY(); }
  HRESULT GetCutLineCount(int32_t* n) override { DISPLAY(n); }
  HRESULT GetCutLineInfo(int32_t l, double* level, int32_t* n) override { DISPLAY(l, level, n); }
  HRESULT GetCutLinePoint(int32_t l, int32_t i, double* x, double* y) override { DISPLAY(l, i, x, y); }
  HRESULT CutPolygonsAlongFrame() override { DISPLAY(); }
  HRESULT GetCutPolygonCount(int32_t* n) override {
    *n = State().cutPolygonCount;
    DISPLAY(n);
  }
  HRESULT GetCutPolygonInfo(int32_t p, int32_t* n, double* lo, double* hi, int32_t* h) override {
    DISPLAY(p, n, lo, hi, h);
  }
  HRESULT GetCutPolygonPoint(int32_t p, int32_t i, double* x, double* y) override { DISPLAY(p, i, x, y); }
  HRESULT SetCutPolygonColor(int32_t p, int32_t fill, int32_t border) override { DISPLAY(p, fill, border); }
  // The answer is the one the test set, whatever the point or the frame.
  HRESULT PointInFrames(float x, float y, int32_t frame, int32_t* inside) override {
    *inside = State().inside;
    DISPLAY(x, y, frame, inside);
  }
  HRESULT GetFrameCount(int32_t* n) override { DISPLAY(n); }
  HRESULT GetFrameInfo(int32_t f, int32_t* n, int32_t* border) override { DISPLAY(f, n, border); }
  HRESULT GetFramePoint(int32_t f, int32_t p, float* x, float* y, float* z) override {
    DISPLAY(f, p, x, y, z);
  }
  HRESULT PrepareFrames() override { DISPLAY(); }
  HRESULT TestFramePoint(float x, float y, int32_t* flag) override { DISPLAY(x, y, flag); }
  HRESULT PointSide(float ax, float ay, float bx, float by, float px, float py, float* side) override {
    DISPLAY(ax, ay, bx, by, px, py, side);
  }
  HRESULT SetMaskMode(const char* mode) override { DISPLAY(mode); }
  HRESULT MaskLines(HDC dc, const ViewMapping& m) override { DISPLAY(dc, m); }
  HRESULT MaskPolygons(HDC dc, const ViewMapping& m) override { DISPLAY(dc, m); }
  HRESULT MaskVectorLines(HDC dc, const ViewMapping& m) override { DISPLAY(dc, m); }
  HRESULT DrawMasked(HDC dc) override { DISPLAY(dc); }
  HRESULT RealToScreen(float x, float y, int32_t* sx, int32_t* sy, const ViewMapping& m) override {
    DISPLAY(x, y, sx, sy, m);
  }
  HRESULT ResetLinePositions(int32_t which, const ViewMapping& m) override { DISPLAY(which, m); }
  HRESULT ResetPolygonPositions(int32_t which, const ViewMapping& m) override { DISPLAY(which, m); }
  HRESULT DrawContours(HDC dc) override { DISPLAY(dc); }
  HRESULT DrawContoursAfterCut(HDC dc) override { DISPLAY(dc); }
  HRESULT DrawPolygon(HDC dc, int32_t p, int32_t children) override { DISPLAY(dc, p, children); }
  HRESULT DrawAllPolygons(HDC dc) override { DISPLAY(dc); }
  HRESULT DrawAllCutPolygons(HDC dc) override { DISPLAY(dc); }
  HRESULT ClearVectorLines() override { DISPLAY(); }
  HRESULT BeginVectorLine(int32_t n) override { DISPLAY(n); }
  // A record has no text form of its own, so its x and y are logged in its place; the same goes
  // for the arrow head below.
  HRESULT SetVectorLinePoint(int32_t j, const VectorLinePoint& p) override { DISPLAY(j, p.x, p.y); }
  HRESULT AddArrowHead(const ArrowHeadRecord& h) override { DISPLAY(h.x, h.y); }
};

#define COMPENSATION(...) return Record("Compensation", __func__ __VA_OPT__(, ) __VA_ARGS__)

// Keeps the node values it is given, so that GetNode can answer each with a known change. A test
// can then tell compensated values from the original ones.
class RecordingCompensation final : public zfw::ComObject<ICompensationServer, IID_ICompensationServer> {
 public:
  RecordingCompensation() : ComObject(zfw::ThisModule()) {
    // Counts the objects alive at the moment; the destructor takes its share off again, so 0 means
    // that all of them have been released.
    ++State().liveCompensations;
    Record("Compensation", "Create");
  }
  ~RecordingCompensation() override {
    --State().liveCompensations;
    Record("Compensation", "Destroy");
  }

  HRESULT Initialize(int32_t rows, int32_t cols, float x0, float y0, float x1, float y1,
                     int32_t value) override {
    cols_ = cols;
    COMPENSATION(rows, cols, x0, y0, x1, y1, value);
  }
  // The value is stored even when a failure is set for SetNode; only the returned code changes.
  HRESULT SetNode(int32_t r, int32_t c, float z) override {
    values_[{r, c}] = z;
    COMPENSATION(r, c, z);
  }
  // Computes nothing. The shift is added when a node is read, so GetNode answers the same with or
  // without a Run.
  HRESULT Run() override { COMPENSATION(); }
  // Uses Record directly instead of the macro because it has to see the result first: on a failure
  // *z stays as the caller left it. A node set to 3 with a shift of 0.5 reads as 3.5, and a node
  // that was never set counts as 0.
  HRESULT GetNode(int32_t r, int32_t c, float* z) override {
    HRESULT hr = Record("Compensation", __func__, r, c);
    if (SUCCEEDED(hr)) *z = values_[{r, c}] + State().compensationShift;
    return hr;
  }
  HRESULT Finish() override { COMPENSATION(); }

 private:
  int32_t cols_ = 0;
  std::map<std::pair<int32_t, int32_t>, float> values_;
};

#define VIEW3D(...) return Record("View3D", __func__ __VA_OPT__(, ) __VA_ARGS__)

class RecordingView3D final : public zfw::ComObject<IView3DServer, IID_IView3DServer> {
 public:
  // Unlike the other two components, this one logs neither its creation nor its destruction, so
  // its entries begin with the first operation.
  RecordingView3D() : ComObject(zfw::ThisModule()) {}

  HRESULT SetBackColor(int32_t c) override { VIEW3D(c); }
  HRESULT SetLineColor(int32_t c) override { VIEW3D(c); }
  HRESULT SetLabelColor(int32_t c) override { VIEW3D(c); }
  HRESULT SetAxisNames(const char* x, const char* y, const char* z) override { VIEW3D(x, y, z); }
  HRESULT BindWindow(int32_t window) override { VIEW3D(window); }
  HRESULT SetZZoomFactor(float factor) override { VIEW3D(factor); }
  HRESULT SetBarHeight(float v) override { VIEW3D(v); }
  HRESULT SetBarWidth(float v) override { VIEW3D(v); }
  HRESULT SetBarTextColor(int32_t v) override { VIEW3D(v); }
  HRESULT SetBarTextSize(int32_t v) override { VIEW3D(v); }
  HRESULT SetBarVertical(int16_t v) override { VIEW3D(int{v}); }
  HRESULT SetBarLabelCount(int16_t v) override { VIEW3D(int{v}); }
  HRESULT SetBarTitle(const char* title) override { VIEW3D(title); }
  HRESULT SetBarPosition(float x, float y) override { VIEW3D(x, y); }
  HRESULT SetLineSize(int32_t v) override { VIEW3D(v); }
  // The count and the first and last colours.
  HRESULT SetColorRamp(const ColorRampBlock& ramp) override {
    // Reads the first and the last colour, so the ramp has to hold at least one; with a count of 1
    // both are the same entry.
    VIEW3D(ramp.count, ramp.colours[0], ramp.colours[ramp.count - 1]);
  }
  HRESULT SetGrid(int32_t mode, int32_t rows, int32_t cols, float x0, float x1, float y0, float y1) override {
    VIEW3D(mode, rows, cols, x0, x1, y0, y1);
  }
  HRESULT SetNodeValue(int32_t row, int32_t col, float z) override { VIEW3D(row, col, z); }
  // Copies the lines out of the block, so a test can look at them after the call. Each call
  // replaces what the previous one left, while the log keeps an entry for each.
  HRESULT SetContourLines(const ContourLineBlock& block) override {
    Recording& r = State();
    r.view3dLevels.clear();
    r.view3dPointCounts.clear();
    int total = 0;
    for (int32_t i = 0; i < block.lineCount; ++i) {
      r.view3dLevels.push_back(block.lines[i].level);
      r.view3dPointCounts.push_back(block.lines[i].pointCount);
      // The points of all lines lie one after another in a single array, so the sum of the counts
      // gives its length. Lines of 2 and 3 points make total 5, and 15 floats are copied below.
      total += block.lines[i].pointCount;
    }
    r.view3dPoints.assign(block.points, block.points + 3 * total);
    VIEW3D(block.lineCount, total);
  }
  HRESULT SetZRange(float factor, float lo, float hi) override { VIEW3D(factor, lo, hi); }
};

IUnknown* CreateView3D() { return new RecordingView3D(); }

// The class identifier is the real one and only the program identifier and the description are the
// recorder's own, so code that creates the server by class identifier gets this component.
zfw::ComponentFactory view3dFactory(zfw::ThisModule(), CLSID_View3DServer, "Recording.View3DServer.1",
                                    "Recording 3-D View Server", CreateView3D);

// Null stands for a failed creation. The flag is read at each creation, so a test can change it
// between two attempts. The constructor does not run in that case, so no "Create" entry appears.
IUnknown* CreateDisplay() {
  if (State().failDisplayCreation) return nullptr;
  return new RecordingDisplay();
}

// Has its own flag, so a test can let the display be created and only the compensation fail.
// liveCompensations does not change when the creation fails.
IUnknown* CreateCompensation() {
  if (State().failCompensationCreation) return nullptr;
  return new RecordingCompensation();
}

zfw::ComponentFactory displayFactory(zfw::ThisModule(), CLSID_DisplayServer, "Recording.DisplayServer.1",
                                     "Recording Display Server", CreateDisplay);
zfw::ComponentFactory compensationFactory(zfw::ThisModule(), CLSID_CompensationServer,
                                          "Recording.CompensationServer.1", "Recording Compensation Server",
                                          CreateCompensation);

class RecordingModule final : public zfw::OleControlModule {
 public:
  RecordingModule() : OleControlModule({"Recording", {}, {}, {}}) {}
};

}  // namespace

ZFW_DEFINE_MODULE(RecordingModule)
ZFW_IMPLEMENT_SERVER_EXPORTS()

ZFW_EXPORT Recording* ZarvoRecording() { return &State(); }
