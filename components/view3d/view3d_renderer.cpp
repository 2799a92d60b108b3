/*
 * Draws a scene of a grid surface, contour lines, axes and a colour bar with cairo and writes it
 * as a PNG. RenderScene makes the image and a Painter, whose Paint works from back to front:
 * background, far walls, cells from far to near, near sides, axes, bar. Coordinates pass through
 * Projection, which scales them to a model box, turns and foreshortens them, and fits the result
 * to pixels. FitPlot has to run before the drawing steps, since it sets that fit, the box limits
 * and the far corner they read.
 */
#include "components/view3d/view3d_renderer.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

#include "platform/com/c_locale.h"

namespace view3d {

namespace {

// A node value the system uses for "no value".
constexpr float kBlank = 1000000.0f;
constexpr double kPi = 3.14159265358979323846;
constexpr double kAzimuth = 30.0 * kPi / 180.0;    // turn of the box about its vertical axis
constexpr double kElevation = 28.0 * kPi / 180.0;  // the eye above the floor
constexpr double kEyeDistance = 5.0;               // in half lengths of the longer side
constexpr double kMargin = 70.0;                   // pixels around the plot

struct Vec3 {
  double x, y, z;
};
struct Screen {
  double x, y, depth;
};

struct Rgb {
  double r, g, b;
};
// Red sits in the lowest byte, then green, then blue: 0x0000FF gives {1, 0, 0}, pure red.
Rgb RgbOf(int32_t c) { return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0}; }
void SetColour(cairo_t* cr, int32_t c) {
  const Rgb rgb = RgbOf(c);
  cairo_set_source_rgb(cr, rgb.r, rgb.g, rgb.b);
}

// NaN and infinite values count as blank too. The comparison is exact, so a node of 999999 is
// still drawn.
bool Usable(float z) { return std::isfinite(z) && z != kBlank; }

// The value range that colours and heights run over: the view's range, else
// that of the nodes; never empty.
std::pair<double, double> ValueRange(const Scene& s) {
  double lo = s.zLow, hi = s.zHigh;
  // A range of the view that is infinite, NaN, equal or reversed gives way to that of the nodes.
  if (!(std::isfinite(lo) && std::isfinite(hi) && hi > lo)) {
    lo = INFINITY, hi = -INFINITY;
    for (float z : s.surface.z)
      if (Usable(z)) lo = std::min(lo, double{z}), hi = std::max(hi, double{z});
    // With no usable node lo is still above hi, and 0 to 1 stands in.
    if (!(hi >= lo)) lo = 0, hi = 1;
  }
  // A flat grid of 5 gets the range 5 to 6, because Model and RampColour divide by hi − lo.
  if (!(hi > lo)) hi = lo + 1;
  return {lo, hi};
}

// Round tick values inside [lo, hi], about target of them.
std::vector<double> Ticks(double lo, double hi, int target) {
  std::vector<double> ticks;
  if (!(hi > lo) || !std::isfinite(hi - lo)) return ticks;
  // For 0 to 10 with a target of 6, raw is 1.67 and magnitude 1; the first multiple that reaches
  // raw is 2, so the ticks are 0, 2, 4, 6, 8 and 10.
  const double raw = (hi - lo) / std::max(target, 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * magnitude >= raw) {
      step = m * magnitude;
      break;
    }
  // The small tolerance keeps a tick at hi that repeated addition has pushed slightly past it, and
  // a sum that should be zero is stored as exactly 0. The limit of 50 also ends the loop when step
  // is too small to change t.
  for (double t = std::ceil(lo / step) * step; t <= hi + step * 1e-9 && ticks.size() < 50; t += step)
    ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
  return ticks;
}

std::string Label(double v) { return FormatDoubleC(v, 6); }

// World coordinates to the picture: the longer horizontal side of the grid
// spans [−1, 1], the value range [0, height]; then a turn about the
// vertical, the eye above the front, and a perspective fitted to the plot.
class Projection {
 public:
  Projection(const Scene& s, double lo, double hi) : lo_(lo), hi_(hi) {
    const Surface& g = s.surface;
    xc_ = (double{g.xStart} + g.xEnd) / 2;
    yc_ = (double{g.yStart} + g.yEnd) / 2;
    // One divisor for both sides keeps the grid's proportions: a grid of 200 by 100 spans −1 to 1
    // and −0.5 to 0.5.
    half_ = std::max(std::fabs(double{g.xEnd} - g.xStart), std::fabs(double{g.yEnd} - g.yStart)) / 2;
    if (!(half_ > 0) || !std::isfinite(half_)) half_ = 1;
    // Relief and zoom both stretch only the height: relief 2 with zoom 1 makes a box 1 model unit
    // tall. Values that are not finite or not above zero count as 1, and larger ones stop at 10
    // and 20.
    const double relief = std::isfinite(s.relief) && s.relief > 0 ? std::min(double{s.relief}, 10.0) : 1.0;
    const double zoom = std::isfinite(s.zoom) && s.zoom > 0 ? std::min(double{s.zoom}, 20.0) : 1.0;
    height_ = 0.5 * relief * zoom;
  }

  double Height() const { return height_; }
  Vec3 Model(double x, double y, double z) const {
    // Values outside the range may leave the box, but only so far: with a range of 0 to 10, a node
    // of 50 would have t = 5 and is drawn at t = 2, twice the box height.
    const double t = std::clamp((z - lo_) / (hi_ - lo_), -1.0, 2.0);
    return {(x - xc_) / half_, (y - yc_) / half_, t * height_};
  }
  // Turns the point about the vertical, measures its height from the middle of the box and tips
  // the view by the elevation. depth grows away from the eye, and dividing by it makes far things
  // smaller; the middle of the box has depth kEyeDistance and so keeps its size.
  Screen Unfitted(const Vec3& p) const {
    const double x1 = p.x * std::cos(kAzimuth) - p.y * std::sin(kAzimuth);
    const double y1 = p.x * std::sin(kAzimuth) + p.y * std::cos(kAzimuth);
    const double z1 = p.z - height_ / 2;
    const double depth = y1 * std::cos(kElevation) - z1 * std::sin(kElevation) + kEyeDistance;
    const double up = y1 * std::sin(kElevation) + z1 * std::cos(kElevation);
    return {x1 * kEyeDistance / depth, up * kEyeDistance / depth, depth};
  }
  // Scales and moves the picture so that the box fills the plot rectangle.
  void Fit(double left, double top, double width, double height, const std::array<Vec3, 8>& box) {
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const Vec3& corner : box) {
      const Screen s = Unfitted(corner);
      x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    // The tighter direction sets the single scale, so nothing is distorted: a box 2 wide and 1
    // high in a plot of 600 by 400 gets min(300, 400) = 300. The offsets then bring the middle of
    // the box to the middle of the plot; oy_ adds where ox_ subtracts because pixel rows count
    // downwards.
    scale_ = std::min(width / (x1 - x0), height / (y1 - y0));
    ox_ = left + width / 2 - scale_ * (x0 + x1) / 2;
    oy_ = top + height / 2 + scale_ * (y0 + y1) / 2;
  }
  Screen operator()(const Vec3& p) const {
    const Screen s = Unfitted(p);
    return {ox_ + scale_ * s.x, oy_ - scale_ * s.y, s.depth};
  }
  Screen At(double x, double y, double z) const { return (*this)(Model(x, y, z)); }

 private:
  double lo_, hi_, xc_ = 0, yc_ = 0, half_ = 1, height_ = 0.5;
  double scale_ = 1, ox_ = 0, oy_ = 0;
};

// The bar's rectangle in pixels, from its fractions of the picture.
struct BarBox {
  double left, top, width, height;
  bool vertical;
};
// Each fraction outside its allowed range takes a default that can depend on the bar's direction.
// A bar at exactly 0, 0 counts as not placed and gets the default position.
BarBox BarBoxOf(const ColourBar& bar) {
  const bool vertical = bar.vertical != 0;
  auto fraction = [](float v, double fallback) {
    return std::isfinite(v) && v > 0 && v <= 1 ? double{v} : fallback;
  };
  auto place = [](float v, double fallback) {
    return std::isfinite(v) && v >= 0 && v < 1 ? double{v} : fallback;
  };
  const bool placed = bar.x != 0 || bar.y != 0;
  const double w = fraction(bar.width, vertical ? 0.035 : 0.6);
  const double h = fraction(bar.height, vertical ? 0.6 : 0.035);
  const double x = placed ? place(bar.x, 0.86) : (vertical ? 0.86 : 0.2);
  const double y = placed ? place(bar.y, 0.15) : (vertical ? 0.18 : 0.06);
  // y counts from the bottom of the picture, cairo from the top: a vertical bar with y 0.18 and
  // height 0.6 has its top at 1 − 0.18 − 0.6 = 0.22 of the picture height.
  return {x * kPictureWidth, (1 - y - h) * kPictureHeight, w * kPictureWidth, h * kPictureHeight, vertical};
}

// Keeps the cairo context and the scene without owning them, so both must outlive the painter.
class Painter {
 public:
  Painter(cairo_t* cr, const Scene& s)
      : cr_(cr), s_(s), range_(ValueRange(s)), p_(s, range_.first, range_.second) {
    const Surface& g = s.surface;
    // The spacing has a sign: a grid whose xEnd lies below xStart steps backwards. 11 columns from
    // 0 to 100 give 10, and a single column gives 0 instead of a division by zero.
    dx_ = g.cols > 1 ? (double{g.xEnd} - g.xStart) / (g.cols - 1) : 0;
    dy_ = g.rows > 1 ? (double{g.yEnd} - g.yStart) / (g.rows - 1) : 0;
    textSize_ = s.bar.textSize > 0 ? std::min(s.bar.textSize, 60) : 13;
    textColour_ = s.bar.textColourSet ? s.bar.textColour : s.labelColour;
    bar_ = BarBoxOf(s.bar);
  }

  void Paint() {
    SetColour(cr_, s_.backColour);
    cairo_paint(cr_);
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    FitPlot();
    DrawBackWalls();
    if (HasSurface()) {
      DrawSurface();
      DrawSkirts();
    }
    DrawAxes();
    DrawBar();
  }

 private:
  bool HasSurface() const {
    const Surface& g = s_.surface;
    // Z indexes without a check, so the number of values must match the geometry before anything
    // reads a node. A single row or column has no cell to paint.
    return g.rows >= 2 && g.cols >= 2 && g.z.size() == static_cast<size_t>(g.rows) * g.cols;
  }
  double X(int j) const { return s_.surface.xStart + j * dx_; }
  double Y(int i) const { return s_.surface.yStart + i * dy_; }
  float Z(int i, int j) const { return s_.surface.z[static_cast<size_t>(i) * s_.surface.cols + j]; }

  std::array<Vec3, 8> Box() const {
    std::array<Vec3, 8> box;
    for (int k = 0; k < 8; ++k) box[k] = {k & 1 ? 1.0 : -1.0, k & 2 ? 1.0 : -1.0, k & 4 ? p_.Height() : 0.0};
    return box;
  }

  void FitPlot() {
    // The bar takes its room from the side where it stands: a vertical one limits the plot on the
    // right, a horizontal one in the lower half limits the bottom, and one in the upper half moves
    // the top down.
    double right = kPictureWidth - kMargin, bottom = kPictureHeight - kMargin;
    if (bar_.vertical)
      right = std::min(right, bar_.left - kMargin);
    else if (bar_.top > kPictureHeight / 2.0)
      bottom = std::min(bottom, bar_.top - kMargin);
    const double top =
        kMargin + (!bar_.vertical && bar_.top <= kPictureHeight / 2.0 ? bar_.top + bar_.height : 0);
    // The box in model units: the grid's sides in their own proportions.
    const Surface& g = s_.surface;
    const Vec3 a = p_.Model(g.xStart, g.yStart, range_.first), b = p_.Model(g.xEnd, g.yEnd, range_.second);
    // A grid may run backwards along either side, so the ends are sorted here.
    lowX_ = std::min(a.x, b.x), highX_ = std::max(a.x, b.x), lowY_ = std::min(a.y, b.y),
    highY_ = std::max(a.y, b.y);
    std::array<Vec3, 8> box;
    for (int k = 0; k < 8; ++k)
      box[k] = {k & 1 ? highX_ : lowX_, k & 2 ? highY_ : lowY_, k & 4 ? p_.Height() : 0.0};
    // A bar far to the left would leave a width of zero or less, and a negative scale would turn
    // the picture over; 100 pixels is the least in each direction.
    p_.Fit(kMargin, top, std::max(right - kMargin, 100.0), std::max(bottom - top, 100.0), box);
    // The far floor corner: the walls through it stand behind the surface.
    farX_ = p_(Vec3{highX_, highY_, 0}).depth > p_(Vec3{lowX_, highY_, 0}).depth ? highX_ : lowX_;
    farY_ = p_(Vec3{farX_, highY_, 0}).depth > p_(Vec3{farX_, lowY_, 0}).depth ? highY_ : lowY_;
  }

  void Polygon(const std::vector<Screen>& points) {
    cairo_move_to(cr_, points[0].x, points[0].y);
    for (size_t k = 1; k < points.size(); ++k) cairo_line_to(cr_, points[k].x, points[k].y);
    cairo_close_path(cr_);
  }
  void Segment(const Screen& a, const Screen& b) {
    cairo_move_to(cr_, a.x, a.y);
    cairo_line_to(cr_, b.x, b.y);
  }

  // The floor and the two far walls, shaded a little against the background,
  // with a line at every tick.
  void DrawBackWalls() {
    const Rgb back = RgbOf(s_.backColour);
    // A light background gets darker planes and a dark one lighter: white goes to 0.94 on the
    // floor and to 0.964 on the walls, which take 0.6 of the change.
    const double dark = (back.r + back.g + back.b) / 3 > 0.5 ? -0.06 : 0.08;
    const double h = p_.Height();
    // The exact comparison of doubles is sound because farX_ and farY_ are copies of one of the
    // two limits.
    const double nearX = farX_ == highX_ ? lowX_ : highX_, nearY = farY_ == highY_ ? lowY_ : highY_;
    const std::vector<std::vector<Vec3>> faces = {
        {{lowX_, lowY_, 0}, {highX_, lowY_, 0}, {highX_, highY_, 0}, {lowX_, highY_, 0}},
        {{farX_, lowY_, 0}, {farX_, highY_, 0}, {farX_, highY_, h}, {farX_, lowY_, h}},
        {{lowX_, farY_, 0}, {highX_, farY_, 0}, {highX_, farY_, h}, {lowX_, farY_, h}}};
    for (size_t f = 0; f < faces.size(); ++f) {
      std::vector<Screen> corners;
      for (const Vec3& v : faces[f]) corners.push_back(p_(v));
      Polygon(corners);
      const double d = dark * (f == 0 ? 1.0 : 0.6);
      cairo_set_source_rgb(cr_, std::clamp(back.r + d, 0.0, 1.0), std::clamp(back.g + d, 0.0, 1.0),
                           std::clamp(back.b + d, 0.0, 1.0));
      cairo_fill(cr_);
    }
    const Rgb line = RgbOf(textColour_);
    cairo_set_source_rgba(cr_, line.r, line.g, line.b, 0.25);
    cairo_set_line_width(cr_, 0.8);
    const Surface& g = s_.surface;
    for (double t : Ticks(std::min(g.xStart, g.xEnd), std::max(g.xStart, g.xEnd), 6)) {
      // Model treats the three coordinates separately, so the other two arguments only fill their
      // places.
      const double x = p_.Model(t, 0, range_.first).x;
      Segment(p_(Vec3{x, nearY, 0}), p_(Vec3{x, farY_, 0}));
      Segment(p_(Vec3{x, farY_, 0}), p_(Vec3{x, farY_, h}));
    }
    for (double t : Ticks(std::min(g.yStart, g.yEnd), std::max(g.yStart, g.yEnd), 6)) {
      const double y = p_.Model(0, t, range_.first).y;
      Segment(p_(Vec3{nearX, y, 0}), p_(Vec3{farX_, y, 0}));
      Segment(p_(Vec3{farX_, y, 0}), p_(Vec3{farX_, y, h}));
    }
    for (double t : Ticks(range_.first, range_.second, 5)) {
      const double z = p_.Model(0, 0, t).z;
      Segment(p_(Vec3{farX_, nearY, z}), p_(Vec3{farX_, farY_, z}));
      Segment(p_(Vec3{farX_, farY_, z}), p_(Vec3{nearX, farY_, z}));
    }
    // The lines are stroked as one path. At a quarter opacity, separate strokes would show darker
    // spots where lines cross.
    cairo_stroke(cr_);
  }

  int32_t RampColour(double z) const {
    if (s_.ramp.empty()) return 0x808080;
    const double t = (z - range_.first) / (range_.second - range_.first);
    // Takes the nearest entry: with 11 colours, t = 0.26 gives round(2.6) = 3. Values outside the
    // range get the first or last colour.
    const double index = std::round(std::clamp(t, 0.0, 1.0) * static_cast<double>(s_.ramp.size() - 1));
    return s_.ramp[static_cast<size_t>(index)];
  }

  // A painted cell: the nodes i0..i1 by j0..j1 (one grid cell, or a block
  // of them on a grid finer than the picture can show).
  struct Cell {
    int i0, i1, j0, j1;
    double depth;
  };
  struct LineSegment {
    Vec3 a, b;
  };

  // Grid cells per painted cell along each side: about kPaintedCells
  // painted cells along the longer side at most.
  int Stride() const {
    constexpr int kPaintedCells = 300;
    const int longer = std::max(s_.surface.rows, s_.surface.cols) - 1;
    // Rounds up: 1000 grid cells give a stride of 4 and so 250 painted cells, while 300 or fewer
    // keep a stride of 1.
    return std::max(1, (longer + kPaintedCells - 1) / kPaintedCells);
  }
  // Counts a last, shorter block as well: 11 nodes have 10 grid cells, which at stride 4 make 3
  // blocks.
  static int BlockCount(int nodes, int stride) { return (nodes - 1 + stride - 1) / stride; }

  // Every contour segment goes with the painted cell that holds its middle;
  // on a side or corner shared by cells, with the one painted last of them,
  // so that a line along a cell side is not half covered by its neighbour.
  std::vector<std::vector<LineSegment>> SegmentsByCell(const std::vector<int>& paintOrder, int stride) const {
    const Surface& g = s_.surface;
    const int cellCols = BlockCount(g.cols, stride), cellRows = BlockCount(g.rows, stride);
    std::vector<std::vector<LineSegment>> cells(static_cast<size_t>(cellRows) * cellCols);
    if (dx_ == 0 || dy_ == 0) return cells;
    constexpr double kOnSide = 1e-4;  // in cells
    for (const ContourLine& line : s_.lines) {
      // Points are stored as x, y, z in turn. The loop tests k + 1 < n because n − 1 would wrap
      // round for a line without points.
      const size_t n = line.points.size() / 3;
      for (size_t k = 0; k + 1 < n; ++k) {
        const float* a = &line.points[3 * k];
        const float* b = a + 3;
        // The middle of the segment, counted in painted cells from the grid's start: with xStart
        // 0, dx_ 10 and stride 2, a middle at x = 45 gives 2.25, which is column 2.
        const double fj = ((double{a[0]} + b[0]) / 2 - g.xStart) / (dx_ * stride);
        const double fi = ((double{a[1]} + b[1]) / 2 - g.yStart) / (dy_ * stride);
        // A segment off the grid has no cell to go with.
        if (!(fj >= -1 && fj <= cellCols + 1 && fi >= -1 && fi <= cellRows + 1)) continue;
        int best = -1;
        // Probes a little to each side of the middle. At fj = 3 this finds columns 2 and 3, at
        // 2.25 column 2 both times. The clamp brings a middle slightly off the grid back to the
        // outermost cell, and a cell left unpainted has order −1, so it loses to a painted one.
        for (double dj : {-kOnSide, kOnSide})
          for (double di : {-kOnSide, kOnSide}) {
            const int j = static_cast<int>(std::clamp(std::floor(fj + dj), 0.0, cellCols - 1.0));
            const int i = static_cast<int>(std::clamp(std::floor(fi + di), 0.0, cellRows - 1.0));
            const int cell = i * cellCols + j;
            if (best < 0 || paintOrder[cell] > paintOrder[best]) best = cell;
          }
        // Segments whose cell is not painted stay undrawn, since DrawSurface visits painted cells
        // only.
        cells[best].push_back({p_.Model(a[0], a[1], a[2]), p_.Model(b[0], b[1], b[2])});
      }
    }
    return cells;
  }

  void DrawSurface() {
    const Surface& g = s_.surface;
    const int stride = Stride();
    const int cellCols = BlockCount(g.cols, stride), cellRows = BlockCount(g.rows, stride);
    std::vector<Cell> cells;
    cells.reserve(static_cast<size_t>(cellRows) * cellCols);
    for (int ci = 0; ci < cellRows; ++ci)
      for (int cj = 0; cj < cellCols; ++cj) {
        // Neighbouring blocks share their border nodes, and the last one is cut at the grid's end:
        // 11 nodes at stride 4 give 0 to 4, 4 to 8 and 8 to 10.
        const int i0 = ci * stride, i1 = std::min(i0 + stride, g.rows - 1);
        const int j0 = cj * stride, j1 = std::min(j0 + stride, g.cols - 1);
        // One blank corner leaves the whole cell out, and its entry in paintOrder stays −1.
        if (!Usable(Z(i0, j0)) || !Usable(Z(i0, j1)) || !Usable(Z(i1, j0)) || !Usable(Z(i1, j1))) continue;
        const double mean = (double{Z(i0, j0)} + Z(i0, j1) + Z(i1, j0) + Z(i1, j1)) / 4;
        cells.push_back({i0, i1, j0, j1, p_.At((X(j0) + X(j1)) / 2, (Y(i0) + Y(i1)) / 2, mean).depth});
      }
    // Farthest first, so that nearer cells cover those behind them. Cells of equal depth keep
    // their grid order.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& a, const Cell& b) { return a.depth > b.depth; });
    auto indexOf = [&](const Cell& c) {
      // The same row-by-row index that SegmentsByCell uses; both must change together. With stride
      // 4, a cell with i0 = 8 lies in block row 2.
      return static_cast<size_t>(c.i0 / stride) * cellCols + c.j0 / stride;
    };
    std::vector<int> paintOrder(static_cast<size_t>(cellRows) * cellCols, -1);
    for (size_t k = 0; k < cells.size(); ++k) paintOrder[indexOf(cells[k])] = static_cast<int>(k);
    const std::vector<std::vector<LineSegment>> segments = SegmentsByCell(paintOrder, stride);
    const Rgb line = RgbOf(s_.lineColour);
    const double lineWidth = std::clamp(s_.lineSize, 1, 10) * 1.2;
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    // A cell's contour segments are drawn straight after its fill, so cells nearer to the eye can
    // still hide them.
    for (const Cell& c : cells) {
      FillCell(c);
      const std::vector<LineSegment>& own = segments[indexOf(c)];
      if (own.empty()) continue;
      for (const LineSegment& s : own) Segment(p_(s.a), p_(s.b));
      cairo_set_source_rgb(cr_, line.r, line.g, line.b);
      cairo_set_line_width(cr_, lineWidth);
      cairo_stroke(cr_);
    }
  }

  // The cell in the ramp's colour of its mean value, lit by a light from the
  // upper left front.
  void FillCell(const Cell& cell) {
    const int i0 = cell.i0, i1 = cell.i1, j0 = cell.j0, j1 = cell.j1;
    const Vec3 a = p_.Model(X(j0), Y(i0), Z(i0, j0)), b = p_.Model(X(j1), Y(i0), Z(i0, j1));
    const Vec3 c = p_.Model(X(j1), Y(i1), Z(i1, j1)), d = p_.Model(X(j0), Y(i1), Z(i1, j0));
    // The cross product of the two diagonals gives a usable normal even when the four corners do
    // not lie in one plane.
    const Vec3 u{c.x - a.x, c.y - a.y, c.z - a.z}, v{d.x - b.x, d.y - b.y, d.z - b.z};
    Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    double shade = 0.9;
    if (length > 0) {
      // A grid that runs backwards along one side turns the corners round and the normal down; it
      // is made to point up so that the lighting does not depend on the direction of the grid.
      if (n.z < 0) n = {-n.x, -n.y, -n.z};
      const Vec3 light{-0.45, -0.55, 0.7};
      const double l = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
      const double lambert = (n.x * light.x + n.y * light.y + n.z * light.z) / (length * l);
      // Runs from 0.45 for a cell turned away from the light to 1 for one facing it. A level cell
      // has a lambert of about 0.70 and gets 0.45 + 0.55 · 0.70, about 0.84. A cell without area
      // keeps 0.9.
      shade = 0.45 + 0.55 * std::max(0.0, lambert);
    }
    const double mean = (double{Z(i0, j0)} + Z(i0, j1) + Z(i1, j0) + Z(i1, j1)) / 4;
    const Rgb rgb = RgbOf(RampColour(mean));
    Polygon({p_(a), p_(b), p_(c), p_(d)});
    cairo_set_source_rgb(cr_, rgb.r * shade, rgb.g * shade, rgb.b * shade);
    // The cell's own colour over its outline closes the hair-line gaps
    // between neighbours.
    cairo_set_line_width(cr_, 0.7);
    cairo_fill_preserve(cr_);
    cairo_stroke(cr_);
  }

  // The two sides of the block that face the eye, from the surface's edge
  // down to the floor; nothing lies in front of them.
  void DrawSkirts() {
    const Surface& g = s_.surface;
    const double nearX = farX_ == highX_ ? lowX_ : highX_, nearY = farY_ == highY_ ? lowY_ : highY_;
    // Which end row is the near one depends on the direction of the grid, so the row whose model
    // position is closer to nearY is taken; the column below is chosen in the same way.
    const int row =
        std::fabs(p_.Model(0, Y(0), 0).y - nearY) < std::fabs(p_.Model(0, Y(g.rows - 1), 0).y - nearY)
            ? 0
            : g.rows - 1;
    const int col =
        std::fabs(p_.Model(X(0), 0, 0).x - nearX) < std::fabs(p_.Model(X(g.cols - 1), 0, 0).x - nearX)
            ? 0
            : g.cols - 1;
    // The stride of the surface, so that the skirt's upper edge runs through the same nodes as the
    // painted cells.
    const int stride = Stride();
    for (int j = 0; j + 1 < g.cols; j += stride) {
      const int next = std::min(j + stride, g.cols - 1);
      SkirtPiece(X(j), Y(row), Z(row, j), X(next), Y(row), Z(row, next));
    }
    for (int i = 0; i + 1 < g.rows; i += stride) {
      const int next = std::min(i + stride, g.rows - 1);
      SkirtPiece(X(col), Y(i), Z(i, col), X(col), Y(next), Z(next, col));
    }
  }
  void SkirtPiece(double xa, double ya, float za, double xb, double yb, float zb) {
    // A blank at either end leaves a gap in the skirt.
    if (!Usable(za) || !Usable(zb)) return;
    const Rgb rgb = RgbOf(RampColour((double{za} + zb) / 2));
    const double shade = 0.62;
    // The lower corners take only x and y from Model and set z to 0 themselves. Model's height for
    // the value 0 is not the floor: with a range of 10 to 20 it has t = −1, a box height below it.
    Polygon({p_.At(xa, ya, za), p_.At(xb, yb, zb), p_(Vec3{p_.Model(xb, yb, 0).x, p_.Model(xb, yb, 0).y, 0}),
             p_(Vec3{p_.Model(xa, ya, 0).x, p_.Model(xa, ya, 0).y, 0})});
    cairo_set_source_rgb(cr_, rgb.r * shade, rgb.g * shade, rgb.b * shade);
    cairo_set_line_width(cr_, 0.7);
    cairo_fill_preserve(cr_);
    cairo_stroke(cr_);
  }

  // alignX and alignY name the point of the text's inked box that lands on x, y: 0 is left or top,
  // 0.5 the middle, 1 right or bottom. Cairo places text by its origin on the baseline, so the
  // bearings are taken off to reach that box.
  void Text(const std::string& text, double x, double y, double alignX, double alignY, double size) {
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    cairo_move_to(cr_, x - e.x_bearing - e.width * alignX, y - e.y_bearing - e.height * alignY);
    cairo_show_text(cr_, text.c_str());
  }

  // An axis along the model edge from a to b: its line, ticks and numbers
  // on the side away from the box's middle, and its name beyond them.
  void Axis(const Vec3& a, const Vec3& b, double from, double to, const std::string& name, bool vertical) {
    const Screen sa = p_(a), sb = p_(b);
    const Screen mid = p_(Vec3{(lowX_ + highX_) / 2, (lowY_ + highY_) / 2, vertical ? (a.z + b.z) / 2 : 0});
    // The direction from the projected middle of the box to the middle of the axis, made one pixel
    // long below, is where ticks and labels go. A vertical axis uses straight left instead.
    double ox = (sa.x + sb.x) / 2 - mid.x, oy = (sa.y + sb.y) / 2 - mid.y;
    if (vertical) ox = -1, oy = 0;
    const double ol = std::hypot(ox, oy);
    if (ol > 0) ox /= ol, oy /= ol;
    SetColour(cr_, textColour_);
    cairo_set_line_width(cr_, 1.2);
    Segment(sa, sb);
    cairo_stroke(cr_);
    // Makes labels grow away from the axis: with ox = 1 alignX is 0 and the text starts at its
    // anchor, with ox = −1 it is 1 and the text ends there.
    const double alignX = 0.5 - 0.5 * ox, alignY = 0.5 - 0.5 * oy;
    double reach = 0;
    for (double t : Ticks(std::min(from, to), std::max(from, to), vertical ? 5 : 6)) {
      // Also holds for an axis that runs backwards: from 100 to 0, the tick at 25 lies at f =
      // 0.75. Equal ends yield no ticks, so the division is not reached.
      const double f = (t - from) / (to - from);
      const Screen s = p_(Vec3{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)});
      Segment(s, Screen{s.x + 6 * ox, s.y + 6 * oy, 0});
      cairo_stroke(cr_);
      const std::string label = Label(t);
      Text(label, s.x + 10 * ox, s.y + 10 * oy, alignX, alignY, textSize_);
      cairo_text_extents_t e;
      // Measured after Text, which has set the font size that applies here. The largest label
      // extent along the outward direction decides how far out the name must stand.
      cairo_text_extents(cr_, label.c_str(), &e);
      reach = std::max(reach, std::fabs(ox) * e.width + std::fabs(oy) * e.height);
    }
    if (name.empty()) return;
    const double gap = 18 + reach;
    if (vertical) {
      Text(name, sb.x, sb.y - 12, 0.5, 1.0, textSize_ * 1.25);
    } else {
      Text(name, (sa.x + sb.x) / 2 + gap * ox, (sa.y + sb.y) / 2 + gap * oy, alignX, alignY,
           textSize_ * 1.25);
    }
  }

  void DrawAxes() {
    const Surface& g = s_.surface;
    const double nearX = farX_ == highX_ ? lowX_ : highX_, nearY = farY_ == highY_ ? lowY_ : highY_;
    // Taken from start to end, not from low to high, so that the numbers of a backward grid stand
    // beside their own nodes.
    const double xa = p_.Model(g.xStart, 0, 0).x, xb = p_.Model(g.xEnd, 0, 0).x;
    const double ya = p_.Model(0, g.yStart, 0).y, yb = p_.Model(0, g.yEnd, 0).y;
    Axis({xa, nearY, 0}, {xb, nearY, 0}, g.xStart, g.xEnd, s_.axisNames[0], false);
    Axis({nearX, ya, 0}, {nearX, yb, 0}, g.yStart, g.yEnd, s_.axisNames[1], false);
    // The value axis stands at the floor corner farthest to the left.
    Vec3 corner{lowX_, lowY_, 0};
    for (const Vec3& c : {Vec3{highX_, lowY_, 0}, Vec3{lowX_, highY_, 0}, Vec3{highX_, highY_, 0}})
      if (p_(c).x < p_(corner).x) corner = c;
    Axis(corner, {corner.x, corner.y, p_.Height()}, range_.first, range_.second, s_.axisNames[2], true);
  }

  void DrawBar() {
    if (s_.ramp.empty()) return;
    const BarBox& b = bar_;
    const size_t n = s_.ramp.size();
    for (size_t k = 0; k < n; ++k) {
      // The first colour lies at the bottom or the left. Each rectangle is half a pixel longer
      // than its share, so that no seams show between colours.
      const double f0 = static_cast<double>(k) / n, f1 = static_cast<double>(k + 1) / n;
      if (b.vertical)
        cairo_rectangle(cr_, b.left, b.top + b.height * (1 - f1), b.width, b.height * (f1 - f0) + 0.5);
      else
        cairo_rectangle(cr_, b.left + b.width * f0, b.top, b.width * (f1 - f0) + 0.5, b.height);
      SetColour(cr_, s_.ramp[k]);
      cairo_fill(cr_);
    }
    SetColour(cr_, textColour_);
    cairo_set_line_width(cr_, 1);
    cairo_rectangle(cr_, b.left, b.top, b.width, b.height);
    cairo_stroke(cr_);
    // A count below 2 becomes 5, so labels − 1 is at least 1 in the divisions below.
    const int labels = s_.bar.labelCount >= 2 ? std::min<int>(s_.bar.labelCount, 50) : 5;
    // One decimal more than the gap between labels needs.
    const double gap = (range_.second - range_.first) / (labels - 1);
    // A gap of 0.5 has a logarithm of −0.3, rounded down to −1, and gets 2 decimals; a gap of 20
    // gets none.
    const int decimals = static_cast<int>(std::clamp(1.0 - std::floor(std::log10(gap)), 0.0, 6.0));
    for (int k = 0; k < labels; ++k) {
      const double f = static_cast<double>(k) / (labels - 1);
      const std::string text = FormatC("%.*f", decimals, range_.first + f * (range_.second - range_.first));
      if (b.vertical) {
        const double y = b.top + b.height * (1 - f);
        Segment({b.left + b.width, y, 0}, {b.left + b.width + 5, y, 0});
        cairo_stroke(cr_);
        Text(text, b.left + b.width + 8, y, 0, 0.5, textSize_);
      } else {
        const double x = b.left + b.width * f;
        Segment({x, b.top + b.height, 0}, {x, b.top + b.height + 5, 0});
        cairo_stroke(cr_);
        Text(text, x, b.top + b.height + 8, 0.5, 0, textSize_);
      }
    }
    if (!s_.bar.title.empty())
      Text(s_.bar.title, b.vertical ? b.left + b.width / 2 : b.left + b.width / 2, b.top - 10,
           b.vertical ? 0.3 : 0.5, 1.0, textSize_ * 1.15);
  }

  cairo_t* cr_;
  const Scene& s_;
  // Must stay declared before p_: members are initialised in this order, and p_ is built from this
  // range.
  std::pair<double, double> range_;
  Projection p_;
  double dx_ = 0, dy_ = 0;
  // The limits of the box in model units and its far corner, as FitPlot sets them; farX_ and farY_
  // each equal one of the two limits beside them.
  double lowX_ = -1, highX_ = 1, lowY_ = -1, highY_ = 1, farX_ = 1, farY_ = 1;
  double textSize_ = 13;
  int32_t textColour_ = 0;
  BarBox bar_{};
};

}  // namespace

bool RenderScene(const Scene& scene, const std::string& path, std::string* error) {
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPictureWidth, kPictureHeight), cairo_surface_destroy);
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(surface.get()), cairo_destroy);
  // A context made for a surface that failed carries the error itself, so one check covers both.
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    *error = "cannot make a picture of the 3-D view";
    return false;
  }
  Painter(cr.get(), scene).Paint();
  cairo_surface_flush(surface.get());
  // A name of this process and call: two views shown at once, in one
  // process or two, never write into each other's file.
  static std::atomic<unsigned> calls{0};
  const std::string part = path + "." + std::to_string(::getpid()) + "-" + std::to_string(++calls) + ".part";
  // The picture goes to the side file first, so a reader of path does not meet a half-written PNG.
  // Whatever a failed write left behind is removed.
  if (cairo_surface_write_to_png(surface.get(), part.c_str()) != CAIRO_STATUS_SUCCESS) {
    ::unlink(part.c_str());
    *error = "cannot write " + path;
    return false;
  }
  // The part file lies in the same folder as path, so the rename replaces the old picture in one
  // step. The message is built before unlink, which could change errno.
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

}  // namespace view3d
