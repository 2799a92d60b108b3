#include "analysis/spot_removal.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

size_t Flat(const CMorphologyMatrix& matrix, int row, int col) {
  return static_cast<size_t>(row) * static_cast<size_t>(matrix.Cols()) + static_cast<size_t>(col);
}

struct Cell {
  int row;
  int col;
};

// Marks the spot of set items around (row, col) as seen and returns its
// cells, or nothing when it has more than maxCells: a large spot is walked
// through a stack of the cells whose neighbours are still to be looked at,
// and its cells are not kept.
std::vector<Cell> CollectSmallSpot(const CMorphologyMatrix& matrix, int row, int col, size_t maxCells,
                                   std::vector<uint8_t>& seen) {
  auto visit = [&](int r, int c) {
    uint8_t& s = seen[Flat(matrix, r, c)];
    if (s || matrix.Item(r, c) <= 0) return false;
    s = 1;
    return true;
  };
  std::vector<Cell> spot, pending;
  size_t size = 0;
  auto add = [&](int r, int c) {
    if (++size <= maxCells) spot.push_back({r, c});
    pending.push_back({r, c});
  };
  visit(row, col);
  add(row, col);
  while (!pending.empty()) {
    const Cell at = pending.back();
    pending.pop_back();
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        const int r = at.row + dr, c = at.col + dc;
        if (matrix.Contains(r, c) && visit(r, c)) add(r, c);
      }
  }
  if (size > maxCells) spot.clear();
  return spot;
}

}  // namespace

void DeleteSpots(CMorphologyMatrix& matrix, int maxCells, float threshold) {
  std::vector<uint8_t> seen(static_cast<size_t>(matrix.Rows()) * static_cast<size_t>(matrix.Cols()), 0);
  for (int r = 0; r < matrix.Rows(); ++r)
    for (int c = 0; c < matrix.Cols(); ++c) {
      if (seen[Flat(matrix, r, c)] || matrix.Item(r, c) <= 0) continue;
      const std::vector<Cell> spot =
          CollectSmallSpot(matrix, r, c, static_cast<size_t>(std::max(maxCells, 0)), seen);
      bool valued = false;
      for (const Cell& cell : spot) valued |= matrix.Value(cell.row, cell.col) > threshold;
      if (!valued)
        for (const Cell& cell : spot) matrix.Item(cell.row, cell.col) = 0;
    }
}
