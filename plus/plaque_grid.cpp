/*
 * Sizes the grid, finds each point's cell and files the point there. ComputePlaqueGridSize fixes
 * the cell counts from the extents, and Bin derives the cell size from them, asks BinIndex for a
 * row and column, and lets the cell record the point's index.
 */
#include "plus/plaque_grid.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/com/dispatch_exception.h"

double RoundHalfAway(double v) { return v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v); }

PlaqueGridSize ComputePlaqueGridSize(float xRange, float yRange) {
  // An extent of 200 by 50 gives 25 rows and 100 columns; equal extents fall through to 100 by
  // 100.
  if (yRange < xRange) return {static_cast<int>(RoundHalfAway(100.0 * yRange / xRange)), 100};
  return {100, static_cast<int>(RoundHalfAway(100.0 * xRange / yRange))};
}

void PlaqueCell::AddPoint(const PlaquePoint& point, uint32_t index) {
  minX = std::min(minX, point.x);
  maxX = std::max(maxX, point.x);
  minY = std::min(minY, point.y);
  maxY = std::max(maxY, point.y);
  points.push_back(index);
}

namespace {

// The bin of offset along an axis of count bins of the given size.
int BinIndex(float offset, float size, int count) {
  if (count == 1) return 0;
  const float q = offset / size;
  // The cap comes before the cast because converting a float too large for int is undefined.
  return std::clamp(static_cast<int>(std::min(q, static_cast<float>(count - 1))), 0, count - 1);
}

}  // namespace

void PlaqueGrid::Bin(const std::vector<PlaquePoint>& points, float minX, float minY, float xRange,
                     float yRange) {
  // With 100 columns over a range of 99 a cell is 1 wide, so offset 99 lands in column 99.
  const float w = cols_ > 1 ? xRange / static_cast<float>(cols_ - 1) : xRange;
  const float h = rows_ > 1 ? yRange / static_cast<float>(rows_ - 1) : yRange;
  for (uint32_t i = 0; i < points.size(); ++i) {
    const PlaquePoint& p = points[i];
    PlaqueCell& cell = At(BinIndex(p.y - minY, h, rows_), BinIndex(p.x - minX, w, cols_));
    try {
      cell.AddPoint(p, i);
    } catch (const std::bad_alloc&) {
      // A repeat cannot file the point twice: a failed push_back leaves the list unchanged, and
      // widening the bounds again changes nothing.
      try {
        cell.AddPoint(p, i);
      } catch (const std::bad_alloc&) {
        ThrowOleDispatchException(E_OUTOFMEMORY,
                                  "CalculatePlaqueContour: out of memory while binning the points.");
      }
    }
  }
}
