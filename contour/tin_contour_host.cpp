/*
 * Feeds one mesh engine with values and levels and runs it. Each accepted value widens the range
 * from which stepped levels are worked out, so the values come first, then BuildLevelList, then
 * Run. Levels added after Run would miss the edges it has already made, since an edge is marked
 * when it is created.
 */
#include "contour/tin_contour_host.h"

#include <cmath>
#include <new>

#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// NaN, the infinities and FLT_MAX itself, which marks a node without value, are all refused.
bool IsValue(float value) { return std::isfinite(value) && value < TinMeshNode::kNoValue; }

}  // namespace

CTinContourHost::CTinContourHost() = default;
CTinContourHost::~CTinContourHost() = default;

void CTinContourHost::NewEngine(float xStart, float xEnd, float yStart, float yEnd, int32_t rows,
                                int32_t cols) {
  zmin_ = FLT_MAX;
  zmax_ = -FLT_MAX;
  levelListBuilt_ = false;
  // The old engine goes first, so its memory is free before the new one is allocated.
  engine_.reset();
  if (rows < 2 || cols < 2) return;
  if (const std::string why = CTinContourEngine::SizeError(rows, cols); !why.empty()) {
    AfxMessageBox(why);
    return;
  }
  try {
    engine_ = std::make_unique<CTinContourEngine>(rows, cols, xStart, xEnd, yStart, yEnd);
  } catch (const std::bad_alloc&) {
    AfxMessageBox(FormatC("There is not enough memory for a mesh grid of %d x %d nodes.", rows, cols));
  }
}

// The range starts reversed, so the first value sets both ends. It only grows: overwriting or
// clearing a node does not narrow it.
void CTinContourHost::Widen(float value) {
  if (zmin_ >= value) zmin_ = value;
  if (value >= zmax_) zmax_ = value;
}

void CTinContourHost::SetGridValue(int32_t row, int32_t col, float value) {
  if (!engine_ || row < 0 || row >= engine_->Rows() || col < 0 || col >= engine_->Cols()) return;
  if (!IsValue(value)) {
    engine_->SetNodeValue(row, col, TinMeshNode::kNoValue);
    return;
  }
  engine_->SetNodeValue(row, col, value);
  Widen(value);
}

void CTinContourHost::AddPoint(float x, float y, float value) {
  if (!engine_) return;
  // A point without value is still added, so the indices that AddTriangle takes stay in step with
  // the caller's points.
  engine_->AddPoint(x, y, IsValue(value) ? value : TinMeshNode::kNoValue);
  if (IsValue(value)) Widen(value);
}

void CTinContourHost::BuildLevelList(float step, std::span<const float> customLevels) {
  if (!engine_) return;
  levelListBuilt_ = true;
  levelGap_ = FLT_MAX;
  if (!customLevels.empty()) {
    for (size_t i = 0; i < customLevels.size(); ++i) {
      engine_->AddLevel(customLevels[i]);
      // The gap is the smallest distance between neighbours: 1, 2, 5 give 1. A single level leaves
      // it at FLT_MAX.
      if (i > 0) levelGap_ = std::min(levelGap_, std::fabs(customLevels[i] - customLevels[i - 1]));
    }
    return;
  }
  levelGap_ = step;
  AppendSteppedLevels(step);
}

// Each level is first + i·step, worked out from i rather than added up, so
// the list ends for any range: a sum of steps in 4-byte reals stops growing
// once the step is below the spacing of the values.
void CTinContourHost::AppendSteppedLevels(float step) {
  if (!(step > 0.0f) || !std::isfinite(step) || !(zmin_ <= zmax_)) return;
  // The quotient in 4-byte reals, unless it overflows there.
  const float quotient = zmin_ / step;
  // For zmin 2.5, zmax 7 and step 2 the quotient 1.25 is cut to 1, so first is 2, count is 3 and
  // the levels are 2, 4 and 6.
  const double first = std::trunc(std::isfinite(quotient) ? static_cast<double>(quotient)
                                                          : static_cast<double>(zmin_) / step) *
                       step;
  const double count = std::floor((static_cast<double>(zmax_) - first) / step) + 1.0;
  // The count is capped while still a double, because converting one beyond the int64_t range is
  // undefined.
  int64_t levels =
      count > 0 ? static_cast<int64_t>(std::min(count, static_cast<double>(kMaxLevels) + 1.0)) : 0;
  if (levels > kMaxLevels) {
    AfxMessageBox(
        FormatC("The contour step %g makes more than %lld levels from %g to %g; only the first %lld are "
                "used.",
                step, static_cast<long long>(kMaxLevels), zmin_, zmax_, static_cast<long long>(kMaxLevels)));
    levels = kMaxLevels;
  }
  // The extra turn at i == levels admits a level that comes down to zmax when rounded to float;
  // the break drops it otherwise.
  for (int64_t i = 0; i <= levels; ++i) {
    const auto level = static_cast<float>(first + static_cast<double>(i) * step);
    if (level > zmax_ || i == kMaxLevels) break;
    engine_->AddLevel(level);
  }
}

void CTinContourHost::Run() {
  if (!engine_) return;
  engine_->ComputeCellCentres();
  engine_->BuildCellTriangles();
  engine_->MarkBoundaryEdges();
  engine_->TraceAllLevels();
}
