// The one routine that copies the engine's lines into the display
// component, and the thinning of lines by their turning angle.
#include <cmath>
#include <cstddef>

#include "contour/grid_contour.h"
#include "control/zarvo_ctrl.h"
#include "core/numeric_helpers.h"
#include "platform/framework/message_box.h"
#include "platform/framework/parallel_for.h"

namespace {

constexpr float kFullTurn = 6.283185307f;

// Lines per chunk of the threaded hand-over: a few hundred thousand points
// on a busy grid, and one chunk (no thread) for a handful of lines.
constexpr size_t kLinesPerChunk = 256;

// Whether the turn at b on the way a → b → c is within angle of straight.
bool IsNearlyStraight(const LinePoint& a, const LinePoint& b, const LinePoint& c, float angle) {
  const float a1 = DirectionAngle(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                                  static_cast<float>(b.y));
  const float a2 = DirectionAngle(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(c.x),
                                  static_cast<float>(c.y));
  const float turn = std::fabs(a1 - a2);
  return turn < angle || turn > kFullTurn - angle;
}

// Drops every point that lies on a nearly straight stretch; the first and
// the last point stay. One pass: a point is tested against the last point
// kept and the point after it, as removing it one at a time would.
void SimplifyLine(CContourLine& line, float angle) {
  LinePoints& p = line.points;
  if (p.size() < 3) return;
  size_t kept = 0;  // p[0..kept] are final
  size_t candidate = 1;
  for (size_t next = 2; next < p.size(); ++next) {
    if (!IsNearlyStraight(p[kept], p[candidate], p[next], angle)) p[++kept] = p[candidate];
    candidate = next;
  }
  p[++kept] = p[candidate];
  p.resize(kept + 1);
}

// The points as the display component takes them: x, y, x, y, …
const double* Coordinates(const LinePoints& points) {
  static_assert(sizeof(LinePoint) == 2 * sizeof(double) && offsetof(LinePoint, y) == sizeof(double));
  return reinterpret_cast<const double*>(points.data());
}

}  // namespace

void CZarvoCtrl::SimplifyLines() {
  if (!engine_) return;
  for (CContourLine& line : engine_->lines) SimplifyLine(line, simplifyAngle_);
}

int CZarvoCtrl::TransferLinesToDisplay(bool sendGridBounds, bool linesOnly) {
  if (!display_) return 0;
  if (simplify_) SimplifyLines();
  ThrowIfFailed(display_->Clear());
  int n = -1;
  GetLineCount(&n);
  if (n < 1) return 0;
  const std::vector<float>& levels = engine_->GetLevels();
  ThrowIfFailed(display_->SetLevels(levels.data(), static_cast<int32_t>(levels.size())));
  // Without custom levels the lines come from the step, which the outer bands take for their width.
  if (levels.empty()) ThrowIfFailed(display_->SetLevelStep(static_cast<float>(engine_->step)));
  ThrowIfFailed(display_->SetLineCount(n));
  // The component takes different lines at once: chunks of lines go over on
  // threads, each line with its value, its style and then its points.
  zfw::ParallelFor(static_cast<size_t>(n), kLinesPerChunk, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const CContourLine& line = engine_->lines[i];
      const int32_t index = static_cast<int32_t>(i);
      ThrowIfFailed(display_->SetLineValue(index, static_cast<float>(line.level), line.closed ? 1 : 0));
      ThrowIfFailed(display_->SetLineStyle(index, line.colour, line.size));
      ThrowIfFailed(
          display_->SetLinePoints(index, Coordinates(line.points), static_cast<int32_t>(line.points.size())));
    }
  });
  // An engine without a node grid (scattered, before its calculation) has no
  // corners to send.
  if (linesOnly || !engine_->HasNodeGrid()) return 2;
  const CGridNode& first = engine_->nodes(0, 0);
  const CGridNode& last = engine_->nodes(engine_->rows - 1, engine_->cols - 1);
  if (first.x > last.x || first.y > last.y) {
    AfxMessageBox("Row or col index is not right .Check it please.");
    return 0;
  }
  ThrowIfFailed(display_->SetCornerValues(
      static_cast<float>(first.z), static_cast<float>(engine_->nodes(0, engine_->cols - 1).z),
      static_cast<float>(last.z), static_cast<float>(engine_->nodes(engine_->rows - 1, 0).z)));
  ThrowIfFailed(display_->SetShowProgress(showProgress_));
  if (sendGridBounds)
    ThrowIfFailed(display_->SetGridBounds(static_cast<float>(first.x), static_cast<float>(last.x),
                                          static_cast<float>(first.y), static_cast<float>(last.y)));
  return 1;
}
