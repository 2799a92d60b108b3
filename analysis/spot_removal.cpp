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

// The spot of set items around (row, col), marking its cells as seen.
std::vector<Cell> CollectSpot(const CMorphologyMatrix& matrix, int row, int col, std::vector<uint8_t>& seen) {
  auto visit = [&](int r, int c) {
    uint8_t& s = seen[Flat(matrix, r, c)];
    if (s || matrix.Item(r, c) <= 0) return false;
    s = 1;
    return true;
  };
  std::vector<Cell> spot;
  visit(row, col);
  spot.push_back({row, col});
  for (size_t next = 0; next < spot.size(); ++next) {
    const Cell at = spot[next];
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        const int r = at.row + dr, c = at.col + dc;
        if (matrix.Contains(r, c) && visit(r, c)) spot.push_back({r, c});
      }
  }
  return spot;
}

}  // namespace

void DeleteSpots(CMorphologyMatrix& matrix, int maxCells, float threshold) {
  std::vector<uint8_t> seen(static_cast<size_t>(matrix.Rows()) * static_cast<size_t>(matrix.Cols()), 0);
  for (int r = 0; r < matrix.Rows(); ++r)
    for (int c = 0; c < matrix.Cols(); ++c) {
      if (seen[Flat(matrix, r, c)] || matrix.Item(r, c) <= 0) continue;
      const std::vector<Cell> spot = CollectSpot(matrix, r, c, seen);
      if (spot.size() > static_cast<size_t>(std::max(maxCells, 0))) continue;
      bool valued = false;
      for (const Cell& cell : spot) valued |= matrix.Value(cell.row, cell.col) > threshold;
      if (!valued)
        for (const Cell& cell : spot) matrix.Item(cell.row, cell.col) = 0;
    }
}
