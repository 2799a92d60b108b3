// The DisplayServer component object: holds the lines, polygons, frames,
// cut results, pixel positions and masked results, and answers the
// operations of display_server.h with them.
#include <malloc.h>
#include <strings.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "components/display/contour_data.h"
#include "components/display/crowded_windows.h"
#include "components/display/cutting.h"
#include "components/display/display_server.h"
#include "components/display/frames.h"
#include "components/display/painter.h"
#include "components/display/polygon_builder.h"
#include "components/display/screen_mapping.h"
#include "platform/framework/com_object.h"
#include "platform/framework/message_box.h"
#include "platform/framework/object_factory.h"
#include "platform/framework/server_exports.h"

namespace display {

namespace {

// Counts from the host above these are refused rather than allocated.
constexpr int32_t kMaxCount = 1 << 26;

// From this many lines (a busy grid's), the lines' points come from an
// arena: its blocks fault a huge page at a time where the heap would grow
// and fault a small page at a time, and threads that take points at once do
// not wait on each other. On one thread too: small pages cost about 1 ms a
// MiB to fault, huge pages as much at worst (when the host must first back
// them) and a tenth of it when it still does. Fewer lines would leave most
// of each thread's block unused.
constexpr int32_t kArenaFromLines = 1 << 16;

// Runs an operation; no C++ exception leaves the component.
template <class Body>
HRESULT Guarded(Body&& body) {
  // bad_alloc derives from std::exception, so its handler must stand first, or running out of
  // memory would be reported as E_FAIL.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Needs only size(), so it serves vectors and PolygonRing alike. A negative index is refused
// before the cast to an unsigned type, and an empty list holds no index.
template <class List>
bool Holds(const List& list, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

bool IsDC(HDC dc) { return GetDCSize(dc, nullptr, nullptr) != 0; }

// The points of a host's array x, y, x, y, … read as 4-byte-real points:
// a range from which a line's points are made at their size, each written
// once, by a loop the compiler keeps tight.
class NarrowingReader {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = FloatXY;
  using difference_type = std::ptrdiff_t;
  using pointer = const FloatXY*;
  using reference = FloatXY;

  // A range of n points runs from xy to xy + 2n, since each step passes two doubles. Equality
  // compares the pointers alone, so both ends must come from the same array. With n = 0 a null
  // pointer is never read.
  explicit NarrowingReader(const double* xy) : xy_(xy) {}
  FloatXY operator*() const { return {static_cast<float>(xy_[0]), static_cast<float>(xy_[1])}; }
  NarrowingReader& operator++() {
    xy_ += 2;
    return *this;
  }
  // Being a forward iterator, the reader can be passed over twice: vector::assign first counts the
  // points, then allocates once and fills.
  NarrowingReader operator++(int) {
    const NarrowingReader before = *this;
    xy_ += 2;
    return before;
  }
  bool operator==(const NarrowingReader&) const = default;

 private:
  const double* xy_;
};

// Holds its own copy of pixels and colour, so a kept stroke does not change when its line is
// moved, recoloured or deleted.
struct Stroke {
  PixelRing points;
  int32_t colour, width;
};

// What a mask operation drew, kept for DrawMasked.
struct MaskedResult {
  // False until a mask operation has run for the mode; painting such a result draws nothing.
  bool made = false;
  std::vector<PixelRing> mask;
  std::vector<Stroke> strokes;                       // lines and vector lines
  // Runs parallel to polygonRings: entry k of one belongs to entry k of the other. Fill, border,
  // hatch and visibility are not kept here but read from the polygon when it is painted.
  std::vector<int32_t> polygons;                     // polygon indices
  std::vector<std::vector<PixelRing>> polygonRings;  // their rings at masking time
};

// The values index masked_, so they must run from 0 and match its size.
enum class MaskMode { Polygon, Line, Vector };

// Data moves through the object in stages, each started by the host: lines are handed over, built
// into polygons or cut, turned into pixels by the Reset operations, then drawn. A later stage
// works on what the earlier one left and does not start it, so drawing before a reset shows
// nothing. In most getters and setters an index out of range returns S_OK and leaves the outputs
// untouched, while a null output pointer returns E_POINTER.
class DisplayServer final : public zfw::ComObject<IDisplayServer, IID_IDisplayServer> {
 public:
  DisplayServer() : ComObject(zfw::ThisModule()), frames_(geos_.get()) {}

  // Lines --------------------------------------------------------------------

  HRESULT Clear() override {
    // Frames, vector lines, arrow heads and the mask mode survive; they have operations of their
    // own. Polygons may read the points of the lines, but both go in this call, so no copies are
    // taken.
    lines_.clear();
    linePoints_.reset();
    levels_.clear();
    levelStep_ = 0;
    corners_.reset();
    bounds_.reset();
    polygons_.clear();
    polygonsReadLines_ = false;
    cutLines_.clear();
    cutPolygons_.clear();
    for (MaskedResult& result : masked_) result = MaskedResult{};
    linePixels_.clear();
    cutLinePixels_.clear();
    polygonPixels_.clear();
    cutPolygonPixels_.clear();
    maskPixels_.reset();
    return S_OK;
  }
  HRESULT SetLevels(const float* levels, int32_t count) override {
    if (count < 0 || count > kMaxCount) return E_INVALIDARG;
    if (count > 0 && !levels) return E_POINTER;
    return Guarded([&] {
      // A count of 0 is allowed with a null pointer and empties the list.
      levels_.assign(levels, levels + count);
      return S_OK;
    });
  }
  HRESULT SetLevelStep(float step) override {
    levelStep_ = step;
    return S_OK;
  }
  HRESULT SetLineCount(int32_t count) override {
    if (count < 0 || count > kMaxCount) return E_INVALIDARG;
    return Guarded([&] {
      // Must come before the assignment, which overwrites points that polygon rings may still
      // read.
      PolygonsOwnPoints();
      lines_.assign(static_cast<size_t>(count), ContourLine{});
      // Pixel positions are matched to lines by index, so those of the former lines would be drawn
      // in the colours of the new ones.
      linePixels_.clear();
      linePoints_.reset();
      // Stays 0 for fewer than 65,536 lines. No arena exists then, and the points of every line
      // come from the heap without this count being asked.
      heapRoom_.store(0, std::memory_order_relaxed);
      if (count >= kArenaFromLines) {
        linePoints_ = std::make_unique<LinePointArena>();
        // What the engine's working data left free in the heap is written
        // already: the first lines fill it before the arena takes fresh
        // pages. On threads too: the engine's threads, which hand the lines
        // over, freed their traced lines into heaps of their own.
        heapRoom_.store(static_cast<int64_t>(mallinfo2().fordblks), std::memory_order_relaxed);
      }
      return S_OK;
    });
  }
  HRESULT SetLineValue(int32_t line, float level, int32_t closed) override {
    if (Holds(lines_, line)) lines_[line].level = level, lines_[line].closed = closed != 0;
    return S_OK;
  }
  HRESULT SetLineStyle(int32_t line, int32_t colour, int32_t size) override {
    if (Holds(lines_, line)) lines_[line].colour = colour, lines_[line].size = size;
    return S_OK;
  }
  HRESULT SetLinePointCount(int32_t line, int32_t count) override {
    if (count < 0 || count > kMaxCount) return E_INVALIDARG;
    return Guarded([&] {
      PolygonsOwnPoints();
      // Replaces whatever points the line had with zeros; SetLinePoint then fills them in one at a
      // time.
      if (Holds(lines_, line)) lines_[line].points.assign(static_cast<size_t>(count), FloatXY{0, 0});
      return S_OK;
    });
  }
  HRESULT SetLinePoint(int32_t line, int32_t point, float x, float y) override {
    return Guarded([&] {
      // Called for every point, yet costly only once after a build: when the rings own their
      // points, it is a single atomic load.
      PolygonsOwnPoints();
      if (Holds(lines_, line) && Holds(lines_[line].points, point)) lines_[line].points[point] = FloatXY{x, y};
      return S_OK;
    });
  }
  HRESULT SetLinePoints(int32_t line, const double* xy, int32_t count) override {
    if (count < 0 || count > kMaxCount) return E_INVALIDARG;
    if (count > 0 && !xy) return E_POINTER;
    return Guarded([&] {
      // Checked before the polygons are made to copy, so a wrong index does not cost them that
      // work.
      if (!Holds(lines_, line)) return S_OK;
      PolygonsOwnPoints();
      // Made at its size and written once: no zeros first.
      std::optional<LinePointArena::Open> open;
      // The arena is opened only when the heap room is used up, and only for this scope: the
      // allocator takes points from the arena open on the current thread, so the vector must be
      // filled before the scope ends.
      if (linePoints_ && !TakeHeapRoom(static_cast<int64_t>(count) * int64_t{sizeof(FloatXY)}))
        open.emplace(*linePoints_);
      FloatLinePoints points;
      points.assign(NarrowingReader(xy), NarrowingReader(xy + 2 * static_cast<size_t>(count)));
      // The points are gathered aside and moved in last: when memory runs out, the line keeps its
      // old ones.
      lines_[line].points = std::move(points);
      return S_OK;
    });
  }
  HRESULT SetCornerValues(float z00, float z0n, float znn, float zn0) override {
    corners_ = std::array<float, 4>{z00, z0n, znn, zn0};
    return S_OK;
  }
  HRESULT SetShowProgress(int32_t option) override {
    showProgress_ = option;  // building reports no progress
    return S_OK;
  }
  HRESULT SetGridBounds(float x0, float xn, float y0, float yn) override {
    // Used by the next ConvertToPolygon; polygons already built stay as they are.
    bounds_ = GridRectangle{x0, xn, y0, yn};
    return S_OK;
  }
  HRESULT SetLineColor(int32_t line, int32_t colour) override {
    if (Holds(lines_, line)) lines_[line].colour = colour;
    return S_OK;
  }
  HRESULT SetLineSize(int32_t line, int32_t size) override {
    if (Holds(lines_, line)) lines_[line].size = size;
    return S_OK;
  }
  HRESULT DeleteLine(int32_t line) override {
    if (!Holds(lines_, line)) return S_OK;
    return Guarded([&] {
      // Erasing frees the points of this line, which a polygon's outer ring may still read.
      PolygonsOwnPoints();
      lines_.erase(lines_.begin() + line);
      if (Holds(linePixels_, line)) linePixels_.erase(linePixels_.begin() + line);
      return S_OK;
    });
  }
  HRESULT SetCutLineColor(int32_t line, int32_t colour) override {
    if (Holds(cutLines_, line)) cutLines_[line].colour = colour;
    return S_OK;
  }

  // Polygons -----------------------------------------------------------------

  HRESULT ConvertToPolygon() override {
    return Guarded([&] {
      // The lines are all handed over: the ends of the threads' blocks go
      // before the polygons take their memory, and so does what the threads
      // of the lines' making and hand-over left free in their heaps (a third
      // of a gigabyte on a busy 4000² grid), which the builder's allocations,
      // sized and placed otherwise, would not fill.
      if (linePoints_) linePoints_->ReleaseUnused();
      malloc_trim(0);
      // Built aside, so that a build that throws leaves the former polygons, their pixels and the
      // masked result in place.
      std::vector<ContourPolygon> built;
      try {
        built =
            BuildContourPolygons(geos_.get(), PolygonSource{lines_, levels_, bounds_, corners_, levelStep_});
      } catch (const NodingBudgetExceeded& e) {
        // Caught here and not left to Guarded, which would return the same E_FAIL without telling
        // the user why.
        AfxMessageBox(e.what());
        return E_FAIL;
      }
      polygons_ = std::move(built);
      // Set after every build, whether or not a ring reads a line. From here on each operation
      // that changes or frees line points must call PolygonsOwnPoints first.
      polygonsReadLines_ = true;
      // Both hold indices into the former list of polygons. Cut polygons are copies and stay until
      // the next cut.
      polygonPixels_.clear();
      masked_[static_cast<int>(MaskMode::Polygon)] = MaskedResult{};
      return S_OK;
    });
  }
  HRESULT GetPolygonCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<int32_t>(polygons_.size());
    return S_OK;
  }
  HRESULT GetPolygonInfo(int32_t polygon, int32_t* pointCount, float* minValue, float* maxValue,
                         float* areaWithoutHoles, float* areaWithHoles) override {
    if (!pointCount || !minValue || !maxValue || !areaWithoutHoles || !areaWithHoles) return E_POINTER;
    if (!Holds(polygons_, polygon)) return S_OK;
    // The names count the other way from what one may expect: areaWithoutHoles ignores the holes,
    // areaWithHoles has them taken off. An outer ring of area 100 around a hole of 30 gives 100
    // and 70.
    const ContourPolygon& p = polygons_[polygon];
    *pointCount = static_cast<int32_t>(p.outer.size());
    *minValue = p.minValue;
    *maxValue = p.maxValue;
    *areaWithoutHoles = static_cast<float>(p.area);
    *areaWithHoles = static_cast<float>(p.netArea);
    return S_OK;
  }
  HRESULT GetPolygonPoint(int32_t polygon, int32_t point, float* x, float* y) override {
    if (!x || !y) return E_POINTER;
    if (Holds(polygons_, polygon) && Holds(polygons_[polygon].outer, point)) {
      // Taken by value: the ring makes the point on demand from 4-byte reals, doubles or a line's
      // points, so there is no stored XY to refer to.
      const XY p = polygons_[polygon].outer[point];
      *x = static_cast<float>(p.x);
      *y = static_cast<float>(p.y);
    }
    return S_OK;
  }
  HRESULT GetPolygonHoleCount(int32_t polygon, int32_t* count) override {
    if (!count) return E_POINTER;
    // Counts the polygons that fill the holes, not the hole rings: one hole filled by three
    // neighbouring polygons counts as 3.
    if (Holds(polygons_, polygon)) *count = static_cast<int32_t>(polygons_[polygon].holes.size());
    return S_OK;
  }
  HRESULT GetHolePolygonIndex(int32_t polygon, int32_t hole, int32_t* index) override {
    if (!index) return E_POINTER;
    // The index given back is one into the same list, so the host can walk down the nesting by
    // passing it to the other polygon operations.
    if (Holds(polygons_, polygon) && Holds(polygons_[polygon].holes, hole))
      *index = polygons_[polygon].holes[hole];
    return S_OK;
  }
  HRESULT SetPolygonColor(int32_t polygon, int32_t fill, int32_t border) override {
    if (Holds(polygons_, polygon)) polygons_[polygon].fill = fill, polygons_[polygon].border = border;
    return S_OK;
  }
  HRESULT GetPolygonColor(int32_t polygon, int32_t* fill, int32_t* border) override {
    if (!fill || !border) return E_POINTER;
    if (Holds(polygons_, polygon)) *fill = polygons_[polygon].fill, *border = polygons_[polygon].border;
    return S_OK;
  }
  HRESULT SetPolygonFillStyle(int32_t polygon, int32_t hatch) override {
    // A hatch outside the range HS_HORIZONTAL to HS_DIAGCROSS is not refused but becomes a solid
    // fill.
    if (Holds(polygons_, polygon))
      polygons_[polygon].hatch = hatch >= HS_HORIZONTAL && hatch <= HS_DIAGCROSS ? hatch : kSolidFill;
    return S_OK;
  }
  // The list already holds every polygon before the polygons inside it.
  HRESULT SortPlaneForJAV() override { return S_OK; }
  // A band includes its lower bound and not its upper one, so a value on a shared bound picks one
  // side: with bands 10–20 and 20–30, the value 20 changes only the second. The flag is read while
  // masked results are painted, so the next DrawMasked shows the change without masking again.
  HRESULT ShowMaskedPolygon(float value, int32_t visible) override {
    for (ContourPolygon& p : polygons_)
      if (p.minValue <= value && value < p.maxValue) p.maskVisible = visible != 0;
    return S_OK;
  }

  // Frames -------------------------------------------------------------------

  HRESULT InitializeFrames() override {
    // The frozen mask pixels and all masked results were made from the old frames and go with
    // them. Lines and polygons already cut stay until they are cut again.
    frames_.Clear();
    maskPixels_.reset();
    for (MaskedResult& result : masked_) result = MaskedResult{};
    return S_OK;
  }
  HRESULT AddNewFrame(int32_t isBorder) override {
    return Guarded([&] {
      frames_.Open(isBorder != 0);
      return S_OK;
    });
  }
  HRESULT AddFrameControlPoint(double x, double y) override {
    return AddFramePoint(x, y, kFrameVertexDefaultValue);
  }
  HRESULT AddFrameControlPointForTIN(float x, float y, float z) override { return AddFramePoint(x, y, z); }
  HRESULT CutLinesAlongFrame() override {
    return Guarded([&] {
      // The cut lines carry copies of level, colour and size, so later changes to the lines do not
      // reach them. Their old pixels go because the indices now mean other lines.
      cutLines_ = CutLinesAlongFrames(geos_.get(), lines_, frames_);
      cutLinePixels_.clear();
      return S_OK;
    });
  }
  HRESULT GetCutLineCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<int32_t>(cutLines_.size());
    return S_OK;
  }
  HRESULT GetCutLineInfo(int32_t line, double* level, int32_t* pointCount) override {
    if (!level || !pointCount) return E_POINTER;
    if (Holds(cutLines_, line))
      *level = cutLines_[line].level, *pointCount = static_cast<int32_t>(cutLines_[line].points.size());
    return S_OK;
  }
  HRESULT GetCutLinePoint(int32_t line, int32_t point, double* x, double* y) override {
    if (!x || !y) return E_POINTER;
    if (Holds(cutLines_, line) && Holds(cutLines_[line].points, point))
      *x = cutLines_[line].points[point].x, *y = cutLines_[line].points[point].y;
    return S_OK;
  }
  HRESULT CutPolygonsAlongFrame() override {
    return Guarded([&] {
      // Cuts the polygons as they are now, colours included; a colour set on a polygon afterwards
      // needs SetCutPolygonColor or another cut to show here.
      cutPolygons_ = CutPolygonsAlongFrames(geos_.get(), polygons_, frames_);
      cutPolygonPixels_.clear();
      return S_OK;
    });
  }
  HRESULT GetCutPolygonCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<int32_t>(cutPolygons_.size());
    return S_OK;
  }
  HRESULT GetCutPolygonInfo(int32_t polygon, int32_t* pointCount, double* minValue, double* maxValue,
                            int32_t* holeCount) override {
    if (!pointCount || !minValue || !maxValue || !holeCount) return E_POINTER;
    if (!Holds(cutPolygons_, polygon)) return S_OK;
    // Here the hole count is the number of rings, unlike GetPolygonHoleCount, because a cut
    // polygon keeps its holes as rings and not as indices.
    const CutPolygon& p = cutPolygons_[polygon];
    *pointCount = static_cast<int32_t>(p.outer.size());
    *minValue = p.minValue;
    *maxValue = p.maxValue;
    *holeCount = static_cast<int32_t>(p.holeRings.size());
    return S_OK;
  }
  HRESULT GetCutPolygonPoint(int32_t polygon, int32_t point, double* x, double* y) override {
    if (!x || !y) return E_POINTER;
    if (Holds(cutPolygons_, polygon) && Holds(cutPolygons_[polygon].outer, point))
      *x = cutPolygons_[polygon].outer[point].x, *y = cutPolygons_[polygon].outer[point].y;
    return S_OK;
  }
  HRESULT SetCutPolygonColor(int32_t polygon, int32_t fill, int32_t border) override {
    if (Holds(cutPolygons_, polygon))
      cutPolygons_[polygon].fill = fill, cutPolygons_[polygon].border = border;
    return S_OK;
  }
  HRESULT PointInFrames(float x, float y, int32_t frame, int32_t* inside) override {
    if (!inside) return E_POINTER;
    return Guarded([&] {
      // Frame −1 asks about the area of all frames together, 0 and up about a single frame. For
      // another index *inside keeps the value the host put there.
      if (frame == -1)
        *inside = frames_.InArea({x, y}) ? 1 : 0;
      else if (Holds(frames_.Frames(), frame))
        *inside = frames_.InFrame(frame, {x, y}) ? 1 : 0;
      return S_OK;
    });
  }
  HRESULT GetFrameCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<int32_t>(frames_.Frames().size());
    return S_OK;
  }
  HRESULT GetFrameInfo(int32_t frame, int32_t* pointCount, int32_t* isBorder) override {
    if (!pointCount || !isBorder) return E_POINTER;
    if (Holds(frames_.Frames(), frame)) {
      *pointCount = static_cast<int32_t>(frames_.Frames()[frame].points.size());
      *isBorder = frames_.Frames()[frame].border ? 1 : 0;
    }
    return S_OK;
  }
  HRESULT GetFramePoint(int32_t frame, int32_t point, float* x, float* y, float* z) override {
    if (!x || !y || !z) return E_POINTER;
    if (Holds(frames_.Frames(), frame) && Holds(frames_.Frames()[frame].points, point)) {
      const FramePoint& p = frames_.Frames()[frame].points[point];
      *x = static_cast<float>(p.x), *y = static_cast<float>(p.y), *z = p.z;
    }
    return S_OK;
  }
  HRESULT PrepareFrames() override {
    return Guarded([&] {
      // The returned geometry is not used here; the call is made for the work done inside the
      // frame set, and an exception from it comes back as a failure code.
      frames_.Area();
      return S_OK;
    });
  }
  HRESULT TestFramePoint(float x, float y, int32_t* flag) override {
    if (!flag) return E_POINTER;
    *flag = frames_.OnVertex({x, y}) ? 1 : 0;
    return S_OK;
  }
  // The size of the result is the area of the triangle ABP, and 0 means that P lies on the line
  // through A and B. For A (0, 0), B (2, 0) and P (1, 1) the cross product is 2 and the side −1.
  // Widening before subtracting keeps nearby coordinates from being rounded as floats.
  HRESULT PointSide(float ax, float ay, float bx, float by, float px, float py, float* side) override {
    if (!side) return E_POINTER;
    // Half the cross product with its sign turned: negative on the left of A→B.
    const double cross = (static_cast<double>(bx) - ax) * (static_cast<double>(py) - ay) -
                         (static_cast<double>(by) - ay) * (static_cast<double>(px) - ax);
    *side = static_cast<float>(-0.5 * cross);
    return S_OK;
  }

  // Masking ------------------------------------------------------------------

  HRESULT SetMaskMode(const char* mode) override {
    if (!mode) return E_POINTER;
    // Case does not matter, and an unknown word leaves the mode as it was. The mode only chooses
    // what DrawMasked repeats; each mask operation stores its result under its own mode.
    if (strcasecmp(mode, "maskpolygon") == 0)
      mode_ = MaskMode::Polygon;
    else if (strcasecmp(mode, "maskline") == 0)
      mode_ = MaskMode::Line;
    else if (strcasecmp(mode, "maskvector") == 0)
      mode_ = MaskMode::Vector;
    else
      return E_INVALIDARG;
    return S_OK;
  }
  HRESULT MaskLines(HDC dc, const ViewMapping& mapping) override {
    return Mask(dc, mapping, MaskMode::Line, [&](MaskedResult& result) {
      // Stops at the shorter list: lines have pixels only after ResetLinePositions, and without it
      // no stroke is made. Colours and sizes are copied now, so a later change shows only after
      // masking again.
      for (size_t i = 0; i < lines_.size() && i < linePixels_.size(); ++i)
        result.strokes.push_back({linePixels_[i], lines_[i].colour, lines_[i].size});
    });
  }
  HRESULT MaskPolygons(HDC dc, const ViewMapping& mapping) override {
    return Mask(dc, mapping, MaskMode::Polygon, [&](MaskedResult& result) {
      // The rings are copied but the polygon is kept by index, so DrawMasked uses the old
      // positions with the present colours and visibility.
      for (size_t i = 0; i < polygons_.size() && i < polygonPixels_.size(); ++i) {
        result.polygons.push_back(static_cast<int32_t>(i));
        result.polygonRings.push_back(polygonPixels_[i]);
      }
    });
  }
  HRESULT MaskVectorLines(HDC dc, const ViewMapping& mapping) override {
    // Each segment is a stroke of its own because it takes the colour of its end point: a line of
    // 4 points gives 3 strokes, a line of 1 point none. The host supplies screen coordinates, so
    // the mapping serves only the mask.
    return Mask(dc, mapping, MaskMode::Vector, [&](MaskedResult& result) {
      for (const std::vector<VectorLinePoint>& line : vectorLines_)
        for (size_t j = 1; j < line.size(); ++j)
          result.strokes.push_back(
              {{{line[j - 1].screenX, line[j - 1].screenY}, {line[j].screenX, line[j].screenY}},
               static_cast<int32_t>(line[j].colour),
               1});
      // A head is one open stroke of three points, with (x, y) in the middle.
      for (const ArrowHeadRecord& head : arrowHeads_)
        result.strokes.push_back(
            {{{head.x1, head.y1}, {head.x, head.y}, {head.x2, head.y2}}, head.colour, 1});
    });
  }
  HRESULT DrawMasked(HDC dc) override {
    if (!IsDC(dc)) return E_HANDLE;
    return Guarded([&] {
      // Repeats the stored result of the current mode without mapping or collecting anew. If that
      // mode was never masked, nothing is drawn and the answer is still S_OK.
      Paint(dc, masked_[static_cast<int>(mode_)]);
      return S_OK;
    });
  }

  // Drawing ------------------------------------------------------------------

  HRESULT RealToScreen(float x, float y, int32_t* sx, int32_t* sy, const ViewMapping& mapping) override {
    if (!sx || !sy) return E_POINTER;
    // The qualifier is needed: inside the class the plain name means this method, which hides the
    // free function.
    const POINT p = display::RealToScreen(x, y, mapping);
    *sx = p.x, *sy = p.y;
    return S_OK;
  }
  HRESULT ResetLinePositions(int32_t which, const ViewMapping& mapping) override {
    return Guarded([&] {
      // 0 stands for the lines and 1 for the cut lines. The drawing operations use these pixels as
      // they are, so the host must call again after the view or the lines change.
      if (which == 0) {
        linePixels_.clear();
        for (const ContourLine& line : lines_) linePixels_.push_back(ToScreen(line.points, mapping));
      } else if (which == 1) {
        cutLinePixels_.clear();
        for (const CutLine& line : cutLines_) cutLinePixels_.push_back(ToScreen(line.points, mapping));
      } else {
        return E_INVALIDARG;
      }
      return S_OK;
    });
  }
  HRESULT ResetPolygonPositions(int32_t which, const ViewMapping& mapping) override {
    return Guarded([&] {
      if (which == 0) {
        polygonPixels_.clear();
        // The hole rings must be looked up in the full list, since a hole filled by a single
        // polygon is stored only as that polygon's outer ring.
        for (const ContourPolygon& p : polygons_)
          polygonPixels_.push_back(ToScreen(p.outer, HoleRingsOf(p, polygons_), mapping));
      } else if (which == 1) {
        // Freezes the mask. From now on the mask operations use these pixels and ignore their own
        // mapping for the mask, until Clear or InitializeFrames drops them; frames added meanwhile
        // do not show until this is called again.
        maskPixels_ = MaskRings(mapping);
      } else if (which == 2) {
        cutPolygonPixels_.clear();
        for (const CutPolygon& p : cutPolygons_)
          cutPolygonPixels_.push_back(ToScreen(p.outer, Pointers(p.holeRings), mapping));
      } else {
        return E_INVALIDARG;
      }
      return S_OK;
    });
  }
  HRESULT DrawContours(HDC dc) override {
    return DrawEach(dc, linePixels_, [&](size_t i, const PixelRing& pixels) {
      // Positions without a line end the drawing with E_FAIL, as does a line that cannot be drawn.
      return i < lines_.size() && DrawPolyline(dc, pixels, lines_[i].colour, lines_[i].size);
    });
  }
  HRESULT DrawContoursAfterCut(HDC dc) override {
    return DrawEach(dc, cutLinePixels_, [&](size_t i, const PixelRing& pixels) {
      return i < cutLines_.size() && DrawPolyline(dc, pixels, cutLines_[i].colour, cutLines_[i].size);
    });
  }
  // Draws the polygon with its holes open; with drawChildren also every
  // polygon inside it, each in its own colours.
  HRESULT DrawPolygon(HDC dc, int32_t polygon, int32_t drawChildren) override {
    if (!IsDC(dc)) return E_HANDLE;
    if (!Holds(polygons_, polygon)) return S_OK;
    return Guarded([&] {
      // A queue walked breadth first, so a polygon is painted before those inside it: if 0 holds 1
      // and 2, and 1 holds 3, the order is 0, 1, 2, 3. The loop goes by index because push_back
      // may move the vector while it is being read.
      std::vector<int32_t> pending{polygon};
      for (size_t k = 0; k < pending.size(); ++k) {
        PaintPolygon(dc, pending[k]);
        if (drawChildren)
          for (int32_t hole : polygons_[pending[k]].holes) pending.push_back(hole);
      }
      return S_OK;
    });
  }
  HRESULT DrawAllPolygons(HDC dc) override {
    return DrawEach(dc, polygonPixels_, [&](size_t i, const std::vector<PixelRing>&) {
      // Only the index is passed on, as PaintPolygon finds the same pixels by it.
      return PaintPolygon(dc, static_cast<int32_t>(i));
    });
  }
  HRESULT DrawAllCutPolygons(HDC dc) override {
    return DrawEach(dc, cutPolygonPixels_, [&](size_t i, const std::vector<PixelRing>& rings) {
      const CutPolygon& p = cutPolygons_[i];
      return i < cutPolygons_.size() && FillRings(dc, rings, p.fill, p.border, p.hatch);
    });
  }

  // Vector lines -------------------------------------------------------------

  HRESULT ClearVectorLines() override {
    vectorLines_.clear();
    arrowHeads_.clear();
    return S_OK;
  }
  HRESULT BeginVectorLine(int32_t pointCount) override {
    if (pointCount < 0 || pointCount > kMaxCount) return E_INVALIDARG;
    return Guarded([&] {
      // The line gets its full size at once, and SetVectorLinePoint fills the last line begun.
      // Earlier lines can no longer be changed once another is begun.
      vectorLines_.emplace_back(static_cast<size_t>(pointCount), VectorLinePoint{});
      return S_OK;
    });
  }
  HRESULT SetVectorLinePoint(int32_t point, const VectorLinePoint& value) override {
    if (!vectorLines_.empty() && Holds(vectorLines_.back(), point)) vectorLines_.back()[point] = value;
    return S_OK;
  }
  HRESULT AddArrowHead(const ArrowHeadRecord& head) override {
    return Guarded([&] {
      arrowHeads_.push_back(head);
      return S_OK;
    });
  }

 private:
  HRESULT AddFramePoint(double x, double y, float z) {
    // Infinite and not-a-number coordinates are refused before they reach the frame set. A point
    // that the frame set itself turns down is reported as E_UNEXPECTED.
    if (!std::isfinite(x) || !std::isfinite(y)) return E_INVALIDARG;
    return Guarded([&] { return frames_.AddPoint(x, y, z) ? S_OK : E_UNEXPECTED; });
  }

  // The frame area's rings in pixels.
  std::vector<PixelRing> MaskRings(const ViewMapping& mapping) {
    // An empty list means there is no area. Otherwise every polygon of the area adds its exterior
    // ring and then its holes to one flat list. The ring geometries belong to the area and must
    // not be freed here.
    std::vector<PixelRing> rings;
    const GEOSGeometry* area = frames_.Area();
    if (!area) return rings;
    GEOSContextHandle_t h = geos_.get();
    for (const GEOSGeometry* polygon : PolygonsOf(h, area)) {
      rings.push_back(ToScreen(PointsOf(h, GEOSGetExteriorRing_r(h, polygon)), mapping));
      for (int k = 0, n = GEOSGetNumInteriorRings_r(h, polygon); k < n; ++k)
        rings.push_back(ToScreen(PointsOf(h, GEOSGetInteriorRingN_r(h, polygon, k)), mapping));
    }
    return rings;
  }

  // Makes the masked result of one mode and draws it.
  template <class Collect>
  HRESULT Mask(HDC dc, const ViewMapping& mapping, MaskMode mode, Collect&& collect) {
    if (!IsDC(dc)) return E_HANDLE;
    return Guarded([&] {
      // Assembled aside and stored only when complete, so a failure while collecting leaves the
      // mode's former result for DrawMasked.
      MaskedResult result;
      result.made = true;
      // Pixels frozen by ResetPolygonPositions win over the mapping passed in; without them the
      // mask is made from the frames as they are now.
      result.mask = maskPixels_ ? *maskPixels_ : MaskRings(mapping);
      collect(result);
      masked_[static_cast<int>(mode)] = std::move(result);
      Paint(dc, masked_[static_cast<int>(mode)]);
      return S_OK;
    });
  }

  void Paint(HDC dc, const MaskedResult& result) {
    if (!result.made) return;
    // Must stay in scope until the last stroke and fill, which are meant to be drawn within it.
    ClipToRings clip(dc, result.mask);
    if (!clip.ok()) return;  // an empty frame area shows nothing
    for (const Stroke& stroke : result.strokes) DrawPolyline(dc, stroke.points, stroke.colour, stroke.width);
    for (size_t k = 0; k < result.polygons.size(); ++k) {
      const int32_t i = result.polygons[k];
      // A kept index is checked again, since the result may outlive the list it was taken from. A
      // hidden polygon is only skipped, so making it visible later needs no new masking.
      if (!Holds(polygons_, i) || !polygons_[i].maskVisible) continue;
      FillRings(dc, result.polygonRings[k], polygons_[i].fill, polygons_[i].border, polygons_[i].hatch);
    }
  }

  // Whether the points of a line of these many bytes still go to the heap.
  bool TakeHeapRoom(int64_t bytes) {
    // The room is a guide and not a limit: while any is left, a line goes to the heap whole. With
    // 100 bytes left, a line of 400 still does, the count falls to −300, and the next line goes to
    // the arena. Threads may pass the test together and overshoot a little further, which does no
    // harm, so relaxed ordering is enough.
    if (heapRoom_.load(std::memory_order_relaxed) <= 0) return false;
    heapRoom_.fetch_sub(bytes, std::memory_order_relaxed);
    return true;
  }

  // Before the lines change: the shells that read their points take copies.
  // The line setters that may run at once wait here for one of them to copy.
  void PolygonsOwnPoints() {
    // The quick way out once the rings own their points. Acquire pairs with the release below: a
    // thread that sees false also knows that the copying is over, and may overwrite points the
    // rings used to read.
    if (!polygonsReadLines_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(owningPoints_);
    // Asked again under the lock, because another thread may have done the copying while this one
    // waited. The mutex already orders the accesses, so relaxed is enough.
    if (!polygonsReadLines_.load(std::memory_order_relaxed)) return;
    // Holes named in holeShells are outer rings of other polygons in this list, so they are
    // covered too.
    for (ContourPolygon& p : polygons_) p.outer.Own();
    // Cleared only after the last copy. If memory runs out midway the flag stays true and the next
    // caller goes on, as Own does nothing to rings that already have their points.
    polygonsReadLines_.store(false, std::memory_order_release);
  }

  bool PaintPolygon(HDC dc, int32_t i) {
    // A polygon without pixels, or pixels without a polygon, counts as done, so DrawAllPolygons
    // does not stop with E_FAIL there.
    if (!Holds(polygonPixels_, i) || !Holds(polygons_, i)) return true;
    const ContourPolygon& p = polygons_[i];
    return FillRings(dc, polygonPixels_[i], p.fill, p.border, p.hatch);
  }

  template <class Positions, class Draw>
  HRESULT DrawEach(HDC dc, const Positions& positions, Draw&& draw) {
    if (!IsDC(dc)) return E_HANDLE;
    return Guarded([&] {
      // Stops at the first item that draw reports as failed; what was drawn before stays on the
      // device. An empty list succeeds.
      for (size_t i = 0; i < positions.size(); ++i)
        if (!draw(i, positions[i])) return E_FAIL;
      return S_OK;
    });
  }

  // Declared before frames_, which is given this context in the constructor: members are built in
  // this order and destroyed in reverse, so the context outlives the frames.
  GeosContext geos_;
  std::vector<ContourLine> lines_;
  // Where the points of many lines handed over at once come from; each
  // SetLineCount starts a new one, whose blocks go with their last line.
  std::unique_ptr<LinePointArena> linePoints_;
  // May fall below 0, which means the same as 0. Atomic because several threads may hand over
  // lines at once.
  std::atomic<int64_t> heapRoom_ = 0;  // bytes of line points still taken from the heap
  std::vector<float> levels_;
  float levelStep_ = 0;
  // Corners and bounds are empty until the host sets them and again after Clear; the builder is
  // handed them in that state.
  std::optional<std::array<float, 4>> corners_;
  std::optional<GridRectangle> bounds_;
  int32_t showProgress_ = 0;
  std::vector<ContourPolygon> polygons_;
  std::atomic<bool> polygonsReadLines_ = false;  // some shells read the points of lines_
  // Lets one thread at a time take the copies in PolygonsOwnPoints; it guards nothing else.
  std::mutex owningPoints_;
  std::vector<CutLine> cutLines_;
  std::vector<CutPolygon> cutPolygons_;
  FrameSet frames_;
  MaskMode mode_ = MaskMode::Polygon;
  // One result per MaskMode, so masking lines does not discard the masked polygons.
  MaskedResult masked_[3];
  std::vector<std::vector<VectorLinePoint>> vectorLines_;
  std::vector<ArrowHeadRecord> arrowHeads_;
  // Pixel positions, fixed when the host resets them; none before.
  std::vector<PixelRing> linePixels_, cutLinePixels_;
  // For each polygon, the pixels of its outer ring and its hole rings, in the list that FillRings
  // takes. Matched to the polygons by index, so a change of either list must clear these.
  std::vector<std::vector<PixelRing>> polygonPixels_, cutPolygonPixels_;
  std::optional<std::vector<PixelRing>> maskPixels_;
};

IUnknown* CreateDisplayServer() { return new DisplayServer(); }

// A namespace-scope object: its constructor runs during static initialisation, without a call from
// anywhere in the code.
zfw::ComponentFactory factory(zfw::ThisModule(), CLSID_DisplayServer, "Zarvo.DisplayServer.1",
                              "Zarvo Display Server", CreateDisplayServer);

class DisplayModule final : public zfw::OleControlModule {
 public:
  DisplayModule() : OleControlModule({"Display", {}, {}, {}}) {}
};

}  // namespace

}  // namespace display

// The class can be named through display although it sits in an unnamed namespace, whose members
// are visible in the enclosing one within this source file.
ZFW_DEFINE_MODULE(display::DisplayModule)
ZFW_IMPLEMENT_SERVER_EXPORTS()
