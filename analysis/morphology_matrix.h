// The morphology grid: the items that the host sees (1 set, 0 clear), the
// thinning workspace beneath them, and a value per cell. Setting a cell sets
// both layers; thinning works on the workspace and then copies it over all
// items; pruning, spot removal and the outputs change the items only, so the
// next thinning starts again from the workspace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/cell_matrix.h"

class CMorphologyMatrix {
 public:
  // Grids of more cells are refused (about 11 bytes each).
  static constexpr int64_t kMaxCells = int64_t{1} << 28;
  // Why a grid of rows × cols cells cannot be made; empty when it can.
  static std::string SizeError(int rows, int cols);

  // rows × cols clear cells with the value 0; a count below 1 gives an
  // empty grid. Throws std::length_error for a size that SizeError refuses.
  CMorphologyMatrix(int rows, int cols);

  bool crossPress = false;

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool Contains(int64_t row, int64_t col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }

  // Cells inside the grid only.
  int16_t& Item(int row, int col) { return items_[Index(row, col)]; }
  int16_t Item(int row, int col) const { return items_[Index(row, col)]; }
  float& Value(int row, int col) { return values_[Index(row, col)]; }
  float Value(int row, int col) const { return values_[Index(row, col)]; }
  const CCellMatrix& Workspace() const { return workspace_; }

  // Sets the item and the workspace cell; false, changing nothing, outside
  // the grid.
  bool SetItemTo1(int row, int col);

  // Thins the workspace (with removeEdgeBumps, edge bumps go first) and
  // copies it over all items.
  void CalSkeleton(bool removeEdgeBumps);

  // One row-major pass over the items, changes seen at once: an end cell
  // next to a junction cell is cleared, so spurs one cell long go.
  void DeleteSmallBranches();

  // Both cells inside, item(r1, c1) <= a and item(r2, c2) >= b.
  bool TestCellPair(int r1, int c1, int r2, int c2, int a, int b) const;
  // Clear-to-set steps around the ring of the eight neighbours: 1 at an end
  // point, 3 or more at a junction.
  int CrossingNumber(int row, int col) const;

 private:
  size_t Index(int row, int col) const {
    return static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
  }
  bool HasJunctionNeighbour(int row, int col) const;

  int rows_;
  int cols_;
  std::vector<int16_t> items_;
  CCellMatrix workspace_;
  std::vector<float> values_;
};
