// The view mapping of world coordinates onto the host's pixels, the drawing
// of the contour lines, position conversions and the coordinate lines.
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "control/zarvo_ctrl.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// More coordinate lines than this are refused rather than built.
constexpr int64_t kMaxCoordinateLines = 100000;

float FirstMultipleAtOrAbove(float v, float step) {
  const float m = std::floor(v / step) * step;
  return std::fabs(m - v) < 0.0001f ? v : m + step;
}

// A step of 0 makes the product NaN and the comparison false, so a main interval of 0 simply marks
// no grid line as main.
bool IsMultipleOf(float v, float step) { return std::fabs(std::floor(v / step) * step - v) < 0.00001f; }

// The grid lines from the first multiple of step at or above start, each
// i · step + first in 4-byte reals, up to the first that passes end; none
// when there would be more than the limit.
std::optional<std::vector<float>> GridLinePositions(float start, float end, float step) {
  std::vector<float> positions;
  const float first = FirstMultipleAtOrAbove(start, step);
  for (int64_t i = 0;; ++i) {
    // Multiplying by i, rather than adding step each round, keeps rounding errors from piling up.
    // From 0.5 to 2 by 0.5 this gives 0.5, 1, 1.5 and 2, since end itself is kept.
    const float v = static_cast<float>(i) * step + first;
    if (v > end) break;
    // Comes after the end check, so exactly 100000 positions still pass. It also stops the loop
    // when step is too small to move v in 4-byte reals. A start beyond end is not refused but
    // gives an empty list.
    if (i == kMaxCoordinateLines) return std::nullopt;
    positions.push_back(v);
  }
  return positions;
}

}  // namespace

// Only stores the mapping. Coordinate lines keep the pixels computed when they were built, so
// after a change InitializeCoordinatesLines must run again. A width or height of 0 is accepted
// here, and GetRealPosFromScrPos tests for it before dividing.
void CZarvoCtrl::SetDefaultPositionValus(int width, int height, float x1, float x2, float y1, float y2) {
  if (width < 0 || height < 0) {
    AfxMessageBox(FormatC("SetDefaultPositionValus: the picture cannot be %d x %d pixels.", width, height));
    return;
  }
  viewMapping_ = ViewMapping{width, height, x1, x2, y1, y2};
}

void CZarvoCtrl::ResetContourPosition() {
  if (display_) ThrowIfFailed(display_->ResetLinePositions(0, viewMapping_));
}

void CZarvoCtrl::DrawContours(int dc) {
  if (display_) ThrowIfFailed(display_->DrawContours(dc));
}

// Without a display component the outputs stay as the caller set them, so
// InitializeCoordinatesLines returns before building lines in that case.
void CZarvoCtrl::GetScrPosFromRealPos(float RealX, float RealY, int* ScrX, int* ScrY) {
  if (display_) ThrowIfFailed(display_->RealToScreen(RealX, RealY, ScrX, ScrY, viewMapping_));
}

// Linear on both axes, with y turned over because pixel rows count downwards: row 0 gives y2 and
// row height gives y1. With width 200 and x from 10 to 20, pixel 50 gives 10 · 50 / 200 + 10 =
// 12.5. The outputs stay untouched on the early return.
void CZarvoCtrl::GetRealPosFromScrPos(int ScrX, int ScrY, float* RealX, float* RealY) {
  const ViewMapping& m = viewMapping_;
  if (!display_ || m.width == 0 || m.height == 0) return;
  *RealX = (m.x2 - m.x1) * static_cast<float>(ScrX) / static_cast<float>(m.width) + m.x1;
  // Any pixel a host passes: the height less it in 64 bits.
  *RealY = (m.y2 - m.y1) * static_cast<float>(int64_t{m.height} - ScrY) / static_cast<float>(m.height) + m.y1;
}

void CZarvoCtrl::AddCoordinateLine(float xa, float ya, float xb, float yb, bool border, bool main) {
  CCoordinateLine line;
  GetScrPosFromRealPos(xa, ya, &line.x1, &line.y1);
  GetScrPosFromRealPos(xb, yb, &line.x2, &line.y2);
  line.border = border ? 1 : 0;
  line.main = main ? 1 : 0;
  coordinateLines_.push_back(line);
}

void CZarvoCtrl::InitializeCoordinatesLines(float XStart, float XEnd, float YStart, float YEnd,
                                            float MainInterval, float SubInterval) {
  if (!std::isfinite(XStart) || !std::isfinite(XEnd) || !std::isfinite(YStart) || !std::isfinite(YEnd) ||
      !std::isfinite(MainInterval)) {
    AfxMessageBox("InitializeCoordinatesLines: the bounds and the main interval must be numbers.");
    return;
  }
  if (!std::isfinite(SubInterval) || SubInterval <= 0) {
    AfxMessageBox(FormatC("InitializeCoordinatesLines: the sub-interval must be a positive number, not %g.",
                          SubInterval));
    return;
  }
  const std::optional<std::vector<float>> xs = GridLinePositions(XStart, XEnd, SubInterval);
  const std::optional<std::vector<float>> ys = GridLinePositions(YStart, YEnd, SubInterval);
  // The 4 is for the border lines added below. The checks all precede the clear, so a refused call
  // leaves the previous lines in place.
  if (!xs || !ys || static_cast<int64_t>(xs->size() + ys->size()) + 4 > kMaxCoordinateLines) {
    AfxMessageBox(FormatC("InitializeCoordinatesLines: a sub-interval of %g gives more than %d lines.",
                          SubInterval, static_cast<int>(kMaxCoordinateLines)));
    return;
  }
  coordinateLines_.clear();
  if (!display_) return;
  AddCoordinateLine(XStart, YStart, XStart, YEnd, true, true);
  // A grid line on XStart is flagged as border too. With bounds 0 to 10, sub-interval 2.5 and main
  // interval 5, the positions are 0, 2.5, 5, 7.5 and 10, of which 0, 5 and 10 are main.
  for (const float x : *xs)
    AddCoordinateLine(x, YStart, x, YEnd, std::fabs(x - XStart) < 0.00001f, IsMultipleOf(x, MainInterval));
  AddCoordinateLine(XEnd, YStart, XEnd, YEnd, true, true);
  AddCoordinateLine(XStart, YStart, XEnd, YStart, true, true);
  for (const float y : *ys)
    AddCoordinateLine(XStart, y, XEnd, y, std::fabs(y - YStart) < 0.00001f, IsMultipleOf(y, MainInterval));
  AddCoordinateLine(XStart, YEnd, XEnd, YEnd, true, true);
}

void CZarvoCtrl::DrawCoordinatesLines(int dc) {
  auto draw = [dc](const CCoordinateLine& line) {
    HPEN pen = CreatePen(line.style, line.width, static_cast<COLORREF>(line.colour));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, line.x1, line.y1, nullptr);
    LineTo(dc, line.x2, line.y2);
    // The old pen goes back first, as GDI objects must not be deleted while selected into a device
    // context.
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  for (const CCoordinateLine& line : coordinateLines_)
    if (!line.border) draw(line);
  // Borders come in a second pass so that they cover the grid lines that cross or coincide with
  // them, such as one at XEnd.
  for (const CCoordinateLine& line : coordinateLines_)
    if (line.border) draw(line);
}

void CZarvoCtrl::SetCoordinateLinesProperty(const BSTR& LineName, int color, const BSTR& Style, int size) {
  const std::string_view name = BstrView(LineName), styleName = BstrView(Style);
  // Border outranks main: a line with both flags answers only to borderLine. An unknown name
  // matches nothing, so the call changes no line.
  auto belongs = [&](const CCoordinateLine& line) {
    if (EqualsIgnoringCase(name, "borderLine")) return line.border != 0;
    if (EqualsIgnoringCase(name, "mainLine")) return line.main != 0 && line.border == 0;
    if (EqualsIgnoringCase(name, "subLine")) return line.main == 0 && line.border == 0;
    return false;
  };
  // Kept in the order of the Windows pen styles, PS_SOLID (0) to PS_DASHDOTDOT (4), because the
  // index found is stored as the style and handed to CreatePen.
  static const char* const kStyles[] = {"solid", "dash", "DOT", "DASHDOT", "DASHDOTDOT"};
  for (CCoordinateLine& line : coordinateLines_) {
    if (!belongs(line)) continue;
    line.colour = color;
    int style = -1;
    for (int s = 0; s < 5 && style < 0; ++s)
      if (EqualsIgnoringCase(styleName, kStyles[s])) style = s;
    // An unknown name takes the box's answer, as the style does.
    line.style = style >= 0 ? style : AfxMessageBox("Invalid style");
    // A size of 0 or less keeps the old width, though colour and style have already been replaced.
    if (size > 0) line.width = size;
  }
}

void CZarvoCtrl::DrawMap() { AfxMessageBox("no use"); }

void CZarvoCtrl::DrawSmallMap() {}
