// The host's access to the engine's contour lines: reading, selecting,
// recolouring, deleting and thinning them, and building a line list point
// by point (the second control copies lines between instances this way).
#include <cmath>

#include "contour/grid_contour.h"
#include "control/zarvo_ctrl.h"
#include "core/numeric_helpers.h"
#include "platform/framework/message_box.h"

namespace {

void IndexWarning() { MessageBox(0, "The Index is larger than the line number", "Warning", MB_OK); }

}  // namespace

// True promises both an engine and a valid index, so callers index the lines without further
// checks. Without an engine it fails silently; a bad index, negative ones included, also shows the
// warning box.
bool CZarvoCtrl::HasLine(int index) {
  if (!engine_) return false;
  if (index >= 0 && static_cast<size_t>(index) < engine_->lines.size()) return true;
  IndexWarning();
  return false;
}

// The -1 tells "no engine" from an engine with no lines; loops that count up to it then simply do
// not run.
void CZarvoCtrl::GetLineCount(int* LineCount) {
  *LineCount = engine_ ? static_cast<int>(engine_->lines.size()) : -1;
}

// The -1000 stands for a missing engine alone. With an engine but a bad index, the host's variable
// keeps what it held, as in the getters below.
void CZarvoCtrl::GetLineValue(int LineIndex, float* value) {
  if (!engine_) {
    *value = -1000.0f;
    return;
  }
  if (HasLine(LineIndex)) *value = static_cast<float>(engine_->lines[LineIndex].level);
}

void CZarvoCtrl::GetLineColor(int LineIndex, int* LineColor) {
  if (HasLine(LineIndex)) *LineColor = engine_->lines[LineIndex].colour;
}

void CZarvoCtrl::GetLineSize(int LineIndex, int* LineSize) {
  if (HasLine(LineIndex)) *LineSize = engine_->lines[LineIndex].size;
}

void CZarvoCtrl::IsLineSelected(int LineIndex, int* IsSelected) {
  if (HasLine(LineIndex)) *IsSelected = engine_->lines[LineIndex].selected;
}

void CZarvoCtrl::GetSelected(int LineIndex, int* select) {
  if (HasLine(LineIndex)) *select = engine_->lines[LineIndex].selected;
}

void CZarvoCtrl::IsCircle(int LineIndex, int* Circle) {
  if (HasLine(LineIndex)) *Circle = engine_->lines[LineIndex].closed ? 1 : 0;
}

void CZarvoCtrl::GetCtrlPointCount(int LineIndex, int* PointCount) {
  if (HasLine(LineIndex)) *PointCount = static_cast<int>(engine_->lines[LineIndex].points.size());
}

// A bad line index warns, but a bad point index returns silently; either way the three outputs
// stay untouched. The value is the line's level, the same for each of its points.
void CZarvoCtrl::GetCtrlPoint(int LineIndex, int PointIndex, double* x, double* y, double* value) {
  if (!HasLine(LineIndex)) return;
  const CContourLine& line = engine_->lines[LineIndex];
  if (PointIndex < 0 || static_cast<size_t>(PointIndex) >= line.points.size()) return;
  *x = line.points[PointIndex].x;
  *y = line.points[PointIndex].y;
  *value = line.level;
}

// The engine's line is changed before the display's, and both use the same index, so the two lists
// must stay in the same order. A failed display call throws with the engine already changed.
void CZarvoCtrl::SetLineSize(int LineIndex, short LineSize) {
  if (!HasLine(LineIndex)) return;
  engine_->lines[LineIndex].size = LineSize;
  if (display_) ThrowIfFailed(display_->SetLineSize(LineIndex, LineSize));
}

void CZarvoCtrl::SetLineColor(int LineIndex, int LineColor) {
  if (!HasLine(LineIndex)) return;
  engine_->lines[LineIndex].colour = LineColor;
  if (display_) ThrowIfFailed(display_->SetLineColor(LineIndex, LineColor));
}

// Stores any nonzero value as 1. The mark lives in the engine's list alone; the display is not
// told.
void CZarvoCtrl::SetSelected(int LineIndex, int select) {
  if (HasLine(LineIndex)) engine_->lines[LineIndex].selected = select != 0 ? 1 : 0;
}

void CZarvoCtrl::SelectAllLine() {
  int n = 0;
  GetLineCount(&n);
  for (int i = 0; i < n; ++i) SetSelected(i, 1);
}

void CZarvoCtrl::DeselectAllLine() {
  int n = 0;
  GetLineCount(&n);
  for (int i = 0; i < n; ++i) SetSelected(i, 0);
}

// The offset is an exclusive distance and its sign is ignored: for value 10 and offset 0.5, level
// 9.75 is recoloured and 10.5 is not. An offset of 0 matches no ordinary level.
void CZarvoCtrl::SetLineColorByValue(float value, int color, float offset) {
  int n = 0;
  GetLineCount(&n);
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(value - static_cast<float>(engine_->lines[i].level)) >= std::fabs(offset)))
      SetLineColor(i, color);
}

// Later lines move down by one, so a host deleting several by index should go from the highest to
// the lowest.
void CZarvoCtrl::DeleteContourLine(int index) {
  if (!HasLine(index)) return;
  engine_->lines.erase(engine_->lines.begin() + index);
  if (display_) ThrowIfFailed(display_->DeleteLine(index));
}

// The outputs run x1, x2, y1, y2, not corner by corner. A line without points gives back the
// starting limits, an inverted box with x1 = 1000000 and x2 = -1000000.
void CZarvoCtrl::GetContourLineRect(int index, float* x1, float* x2, float* y1, float* y2) {
  if (!HasLine(index)) return;
  float left = 1000000, bottom = 1000000, right = -1000000, top = -1000000;
  for (const LinePoint& p : engine_->lines[index].points) {
    const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    left = std::min(left, x);
    right = std::max(right, x);
    bottom = std::min(bottom, y);
    top = std::max(top, y);
  }
  *x1 = left, *x2 = right, *y1 = bottom, *y2 = top;
}

// Judges by the points, where IsCircle reads the stored flag, so the two can differ. Fewer than
// four points count as closed.
int CZarvoCtrl::IsContourLineCircle(int index) {
  if (!HasLine(index)) return 0;
  const LinePoints& p = engine_->lines[index].points;
  if (p.size() < 4) return 1;
  return SamePoint(p.front().x, p.front().y, p.back().x, p.back().y) ? 1 : 0;
}

void CZarvoCtrl::MarkContourLine(int LineIndex, int Marked) { SetSelected(LineIndex, Marked); }

// One removal can shift many indices, so the whole list is sent again instead of deleting line by
// line in the display. Code 11 marks a mesh result, for which the lines go alone.
void CZarvoCtrl::DeleteMarkedContourLines() {
  if (!engine_) return;
  std::erase_if(engine_->lines, [](const CContourLine& line) { return line.selected != 0; });
  TransferLinesToDisplay(false, engine_->GetMethodCode() == 11);
}

// Only stores the settings; the points are thinned at the next TransferLinesToDisplay. The angle
// is in radians.
void CZarvoCtrl::SetLinesSimpified(int simplify, float angle) {
  simplify_ = simplify > 0;
  simplifyAngle_ = angle;
}

void CZarvoCtrl::SetLinesSmoothOn(const BSTR&, short) {}

void CZarvoCtrl::ShowProgress(int option) { showProgress_ = option; }

// The line starts open and without points, in the engine alone; InterAddPoint then fills it.
void CZarvoCtrl::InterAddNewLine(float value) {
  if (!engine_) return;
  CContourLine line;
  line.level = value;
  line.closed = 0;
  line.colour = 0;
  line.size = 0;
  line.selected = 0;
  engine_->lines.push_back(std::move(line));
}

// A negative index means the newest line. With no lines yet that works out as -1, which HasLine
// rejects with its warning.
void CZarvoCtrl::InterAddPoint(int LineIndex, float x, float y) {
  if (!engine_) return;
  const int index = LineIndex < 0 ? static_cast<int>(engine_->lines.size()) - 1 : LineIndex;
  if (HasLine(index)) engine_->lines[index].points.push_back(LinePoint{x, y});
}

void CZarvoCtrl::InterClearLines() {
  if (engine_) engine_->lines.clear();
}
