// Two-dimensional grids that own their cells and know their own size, so no
// code ever walks one grid with another grid's counts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "core/grid_node.h"
#include "platform/framework/huge_page_array.h"

// Allocator: one that leaves new cells unwritten (UnwrittenAllocator) makes
// large grids on huge pages and lets an owner write them on threads.
template <class Cell, class Allocator = std::allocator<Cell>>
class Grid {
 public:
  Grid() = default;
  // rows × cols value-initialised cells; a negative size, or one whose cell
  // count does not fit in memory's address range, throws std::length_error.
  Grid(int rows, int cols) : rows_(rows), cols_(cols), cells_(CellCount(rows, cols)) {
    if constexpr (!std::is_same_v<Allocator, std::allocator<Cell>>) Fill(Cell{});
  }
  // With an allocator that leaves them so, the cells are left unwritten:
  // the owner writes every cell before anything reads it.
  struct Unwritten {};
  Grid(int rows, int cols, Unwritten) : rows_(rows), cols_(cols), cells_(CellCount(rows, cols)) {}

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool Empty() const { return cells_.empty(); }
  bool Contains(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }

  Cell& operator()(int row, int col) { return cells_[Index(row, col)]; }
  const Cell& operator()(int row, int col) const { return cells_[Index(row, col)]; }
  std::span<Cell> Row(int row) { return {cells_.data() + Index(row, 0), static_cast<size_t>(cols_)}; }
  std::span<const Cell> Row(int row) const {
    return {cells_.data() + Index(row, 0), static_cast<size_t>(cols_)};
  }
  std::span<Cell> Cells() { return cells_; }
  std::span<const Cell> Cells() const { return cells_; }

  void Fill(const Cell& value) { std::fill(cells_.begin(), cells_.end(), value); }

 private:
  static size_t CellCount(int rows, int cols) {
    if (rows < 0 || cols < 0) throw std::length_error("negative grid size");
    const size_t r = static_cast<size_t>(rows), c = static_cast<size_t>(cols);
    if (c != 0 && r > std::vector<Cell>().max_size() / c) throw std::length_error("grid too large");
    return r * c;
  }
  size_t Index(int row, int col) const {
    return static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
  }

  int rows_ = 0;
  int cols_ = 0;
  std::vector<Cell, Allocator> cells_;
};

using PointGrid = Grid<CGridNode, UnwrittenAllocator<CGridNode>>;
using ByteGrid = Grid<unsigned char>;

// rows × cols default nodes (all fields 0).
inline PointGrid AllocPointGrid(int rows, int cols) { return PointGrid(rows, cols); }
