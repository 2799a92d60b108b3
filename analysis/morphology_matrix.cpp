/*
 * Marks, thins and prunes the cells of a grid held in two layers. CalSkeleton rebuilds the items
 * from the workspace and so overwrites earlier pruning, which means DeleteSmallBranches has to
 * follow it. Pruning rests on ring counts taken from the items, not from the workspace.
 */
#include "analysis/morphology_matrix.h"

#include <stdexcept>

#include "analysis/skeleton_thinning.h"
#include "platform/com/c_locale.h"

namespace {

// One count below 1 zeroes both, so 0 x 5 becomes 0 x 0, as CCellMatrix requires.
int CountOrZero(int rows, int cols, int count) { return rows < 1 || cols < 1 ? 0 : count; }

// Runs while items_ is initialised, ahead of workspace_ and values_, so a refused size throws
// before any cell storage is allocated.
size_t CheckedCellCount(int rows, int cols) {
  if (const std::string error = CMorphologyMatrix::SizeError(rows, cols); !error.empty())
    throw std::length_error(error);
  return static_cast<size_t>(CountOrZero(rows, cols, rows)) *
         static_cast<size_t>(CountOrZero(rows, cols, cols));
}

// The ring of the eight neighbours: up, up-left, left, down-left, down,
// down-right, right, up-right.
constexpr int kRingRows[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int kRingCols[8] = {0, -1, -1, -1, 0, 1, 1, 1};

}  // namespace

std::string CMorphologyMatrix::SizeError(int rows, int cols) {
  // Widening before the multiplication keeps 65536 x 65536 from overflowing int.
  if (rows > 0 && cols > 0 && static_cast<int64_t>(rows) * cols > kMaxCells)
    return FormatC("A grid of %d x %d cells is too large: at most %lld cells are allowed.", rows, cols,
                   static_cast<long long>(kMaxCells));
  return {};
}

CMorphologyMatrix::CMorphologyMatrix(int rows, int cols)
    : rows_(CountOrZero(rows, cols, rows)),
      cols_(CountOrZero(rows, cols, cols)),
      items_(CheckedCellCount(rows, cols)),
      workspace_(rows_, cols_),
      values_(items_.size(), 0.0f) {}

bool CMorphologyMatrix::SetItemTo1(int row, int col) {
  if (!Contains(row, col)) return false;
  Item(row, col) = 1;
  workspace_.Set(workspace_.Index(row, col)) = 1;
  return true;
}

void CMorphologyMatrix::CalSkeleton(bool removeEdgeBumps) {
  ThinCells(workspace_, removeEdgeBumps, crossPress);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) Item(r, c) = workspace_.Set(workspace_.Index(r, c)) == 1 ? 1 : 0;
}

bool CMorphologyMatrix::TestCellPair(int r1, int c1, int r2, int c2, int a, int b) const {
  return Contains(r1, c1) && Contains(r2, c2) && Item(r1, c1) <= a && Item(r2, c2) >= b;
}

// The modulo closes the ring. With only up, left and right set it reads 1 0 1 0 0 0 1 0, giving
// three steps, the last from up-right back to up.
int CMorphologyMatrix::CrossingNumber(int row, int col) const {
  int steps = 0;
  for (int k = 0; k < 8; ++k) {
    const int next = (k + 1) % 8;
    steps += TestCellPair(row + kRingRows[k], col + kRingCols[k], row + kRingRows[next],
                          col + kRingCols[next], 0, 1);
  }
  return steps;
}

bool CMorphologyMatrix::HasJunctionNeighbour(int row, int col) const {
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc) {
      const int r = row + dr, c = col + dc;
      // Contains must come before Item, which does not check bounds.
      if ((dr != 0 || dc != 0) && Contains(r, c) && Item(r, c) == 1 && CrossingNumber(r, c) >= 3) return true;
    }
  return false;
}

// Counts are taken afresh for each cell: once one spur is cleared, a junction of 3 may count only
// 2, and its next spur then stays.
void CMorphologyMatrix::DeleteSmallBranches() {
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c)
      if (Item(r, c) == 1 && CrossingNumber(r, c) == 1 && HasJunctionNeighbour(r, c)) Item(r, c) = 0;
}
