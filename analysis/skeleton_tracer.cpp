/*
 * Walks the set items of the grid into chains of world points, clearing them on the way, then
 * smooths the chains and writes them as line records. Open lines go first, from their end points,
 * so that they are not begun in the middle; what those scans leave is traced from wherever it is
 * met. The world frame must be set before tracing.
 */
#include "analysis/skeleton_tracer.h"

#include <algorithm>
#include <array>

#include "core/numeric_helpers.h"
#include "platform/com/c_locale.h"

namespace {

constexpr float kSimplifyTolerance = 0.017453292f;  // one degree

struct Step {
  int dr;
  int dc;
};
// Edge neighbours first (up, left, right, down), then the corners (up-left,
// down-left, down-right, up-right).
constexpr std::array<Step, 8> kTraceSteps{
    {{-1, 0}, {0, -1}, {0, 1}, {1, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};

// A negative value counts as no value: 2 and 4 give 3, -1 and 4 give 4, and two negatives give -1,
// which the caller skips.
float SegmentValue(float a, float b) {
  if (a < 0 && b < 0) return -1.0f;
  if (a < 0) return b;
  if (b < 0) return a;
  return (a + b) / 2.0f;
}

// The index of the nearest grid line to a coordinate, kept inside the grid
// where rounding of the positions carries a point past its edge.
int NearestIndex(float offset, float spacing, int count) {
  // On a reversed axis both operands are negative, so the index still counts up from 0.
  const int64_t i = RoundAwayFromZero(offset / spacing);
  return static_cast<int>(std::clamp<int64_t>(i, 0, count - 1));
}

}  // namespace

bool CSkeletonTracer::CanTrace(bool withValue) const {
  if (matrix.Rows() < 2 || matrix.Cols() < 2) return false;
  return !withValue || (x1 != x2 && y1 != y2);
}

ChainPoint CSkeletonTracer::Position(int row, int col) const {
  const float dx = (x2 - x1) / static_cast<float>(matrix.Cols() - 1);
  const float dy = (y2 - y1) / static_cast<float>(matrix.Rows() - 1);
  return {dx * static_cast<float>(col) + x1, dy * static_cast<float>(row) + y1};
}

SkeletonChain CSkeletonTracer::TraceChain(int row, int col) {
  SkeletonChain chain;
  for (bool found = true; found;) {
    chain.push_back(Position(row, col));
    // Cleared before the neighbours are searched, so the walk cannot come back here and must end.
    // At a branch the first step that fits wins; the other arms stay set for a later chain.
    matrix.Item(row, col) = 0;
    found = false;
    for (const Step& s : kTraceSteps) {
      const int r = row + s.dr, c = col + s.dc;
      if (matrix.Contains(r, c) && matrix.Item(r, c) == 1) {
        row = r;
        col = c;
        found = true;
        break;
      }
    }
  }
  return chain;
}

bool CSkeletonTracer::KeepChain(SkeletonChain chain) {
  if (chain.size() < 2) return false;
  chains.push_back(std::move(chain));
  return true;
}

bool CSkeletonTracer::TraceFromEndPoints() {
  bool added = false;
  // Clearing a chain can make new end points behind the scan, so the caller repeats it until a
  // scan keeps no chain.
  for (int r = 0; r < matrix.Rows(); ++r)
    for (int c = 0; c < matrix.Cols(); ++c)
      if (matrix.Item(r, c) != 0 && matrix.CrossingNumber(r, c) == 1) added |= KeepChain(TraceChain(r, c));
  return added;
}

bool CSkeletonTracer::TraceLoops() {
  bool added = false;
  // The first item is already cleared when the walk gets round, so a loop's chain stays open by
  // one step.
  for (int r = 0; r < matrix.Rows(); ++r)
    for (int c = 0; c < matrix.Cols(); ++c)
      if (matrix.Item(r, c) != 0) added |= KeepChain(TraceChain(r, c));
  return added;
}

void CSkeletonTracer::SkeletonToShpLines(SkeletonLineOutput& output, bool withValue, bool simplifyLines) {
  if (!CanTrace(withValue)) return;
  chains.clear();
  while (TraceFromEndPoints()) {
  }
  while (TraceLoops()) {
  }
  for (SkeletonChain& chain : chains) chain = MidpointChain(MidpointChain(chain));
  if (simplifyLines)
    for (SkeletonChain& chain : chains) SimplifyChain(chain, kSimplifyTolerance);
  if (withValue)
    WriteSegmentsShp(output);
  else
    WriteChainsShp(output);
}

float CSkeletonTracer::ValueAt(const ChainPoint& p) const {
  const int col = NearestIndex(p.x - x1, (x2 - x1) / static_cast<float>(matrix.Cols() - 1), matrix.Cols());
  const int row = NearestIndex(p.y - y1, (y2 - y1) / static_cast<float>(matrix.Rows() - 1), matrix.Rows());
  return matrix.Value(row, col);
}

// The ID fields are ten digits wide, so that no record number is cut.
void CSkeletonTracer::WriteChainsShp(SkeletonLineOutput& output) const {
  output.AddField("value", "integer", 15, 5);
  output.AddField("ID", "integer", 10, 0);
  for (size_t k = 0; k < chains.size(); ++k)
    output.WriteLine(chains[k], ',',
                     FormatC("%d,%d", static_cast<int>(chains[k].size()), static_cast<int>(k)));
}

void CSkeletonTracer::WriteSegmentsShp(SkeletonLineOutput& output) const {
  output.AddField("value", "float", 15, 5);
  output.AddField("ID", "integer", 10, 0);
  int id = 0;
  for (const SkeletonChain& chain : chains)
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      const float v = SegmentValue(ValueAt(chain[i]), ValueAt(chain[i + 1]));
      // Written so that NaN is skipped too; id rises only with a written record and so has no
      // gaps.
      if (!(v >= 0)) continue;
      output.WriteLine(std::span(chain).subspan(i, 2), ',', FormatC("%f,%d", v, id++));
    }
}
