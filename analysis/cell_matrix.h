// The thinning state of a morphology grid: five bytes per cell, each kind
// in an array of its own so that the neighbour tests read only the set
// bytes. The cells are stored with a one-cell pad around the grid, so that
// every cell of the grid has eight neighbours in storage and a neighbour
// test needs no bounds check: a pad cell's set byte is kOutside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of one cell.
struct MorphologyCell {
  uint8_t set = 0;     // 1 set, 0 clear; kOutside in the pad
  uint8_t code = 0;    // background-neighbour bits of the current pass
  uint8_t keep = 0;    // belongs to the final skeleton
  uint8_t border = 0;  // an edge neighbour is clear or outside the grid
  uint8_t mark = 0;    // deleted at the end of the pass
};

class CCellMatrix {
 public:
  static constexpr uint8_t kOutside = 2;

  // rows × cols clear cells; both must be at least 1, or both 0.
  CCellMatrix(int rows, int cols)
      : rows_(rows),
        cols_(cols),
        stride_(static_cast<ptrdiff_t>(cols) + 2),
        set_(static_cast<size_t>(rows + 2) * static_cast<size_t>(stride_), kOutside),
        code_(set_.size(), 0),
        keep_(set_.size(), 0),
        border_(set_.size(), 0),
        mark_(set_.size(), 0) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) set_[Index(r, c)] = 0;
  }

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Storage index of cell (row, col) of the grid; the pad lies around it.
  size_t Index(int row, int col) const {
    return static_cast<size_t>((static_cast<ptrdiff_t>(row) + 1) * stride_ + col + 1);
  }
  // Storage offset from a cell to its neighbour (dr, dc).
  ptrdiff_t Offset(int dr, int dc) const { return dr * stride_ + dc; }
  size_t StorageSize() const { return set_.size(); }

  uint8_t& Set(size_t i) { return set_[i]; }
  uint8_t Set(size_t i) const { return set_[i]; }
  uint8_t& Code(size_t i) { return code_[i]; }
  uint8_t Code(size_t i) const { return code_[i]; }
  uint8_t& Keep(size_t i) { return keep_[i]; }
  uint8_t& Border(size_t i) { return border_[i]; }
  uint8_t& Mark(size_t i) { return mark_[i]; }

  MorphologyCell operator()(int row, int col) const {
    const size_t i = Index(row, col);
    return {set_[i], code_[i], keep_[i], border_[i], mark_[i]};
  }

 private:
  int rows_;
  int cols_;
  ptrdiff_t stride_;
  std::vector<uint8_t> set_;
  std::vector<uint8_t> code_;
  std::vector<uint8_t> keep_;
  std::vector<uint8_t> border_;
  std::vector<uint8_t> mark_;
};
