// Connected-domain labelling of the set cells of a grid: a union–find,
// scanned once by rows, over the runs of set cells along each row (over the
// single cells where only corners touch, as no two cells of a row are
// neighbours then).
//
// Invariants after a search: groups are numbered from 0 in the row-major
// order of their first cell, each group lists its cells in row-major order,
// and GroupCount() is one more than the number of groups (the last group is
// always empty). Callers rely on both orders and on the empty last group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/huge_page_array.h"

class CConnectedDomain {
 public:
  // Which neighbours join two set cells into one domain.
  enum class Neighbourhood : int32_t {
    kEdgeCorner = 0,  // all eight
    kEdge = 1,        // the four edge neighbours
    kCorner = 2,      // the four corner neighbours
  };

  // The largest grid that can be labelled.
  static constexpr int64_t kMaxCells = int64_t{1} << 28;
  // Why a grid of rows × cols cells cannot be made; empty when it can. A
  // count below 1 makes an empty grid, which can be made.
  static std::string SizeError(int32_t rows, int32_t cols);

  // Every cell unset, nothing labelled, GroupCount() 0. A size that
  // SizeError refuses throws std::invalid_argument.
  CConnectedDomain(int32_t rows, int32_t cols);
  virtual ~CConnectedDomain() = default;
  CConnectedDomain(const CConnectedDomain&) = delete;
  CConnectedDomain& operator=(const CConnectedDomain&) = delete;

  int32_t Rows() const { return rows_; }
  int32_t Cols() const { return cols_; }
  bool Contains(int32_t row, int32_t col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }

  // Marks the cell as set; a cell outside the grid is ignored. A cell set
  // after a search has no group until the next search.
  void SetCell(int32_t row, int32_t col) {
    if (Contains(row, col)) set_[RowWord(row, col)] |= uint64_t{1} << (col % 64);
  }

  // Labels the set cells afresh: whatever an earlier search left is dropped
  // first, so a search gives the same result as one on a new grid. When
  // memory runs out (std::bad_alloc) the cells stay set and unlabelled.
  void Search(Neighbourhood neighbourhood);

  // The group of a cell; −1 for a cell that is not set, not labelled by a
  // search, or outside the grid.
  int32_t GetGroupIndex(int32_t row, int32_t col) const;

  // 0 before the first search.
  int32_t GroupCount() const {
    return static_cast<int32_t>(groupStart_.empty() ? 0 : groupStart_.size() - 1);
  }
  // The number of cells of a group; 0 for a group outside 0 … GroupCount() − 1.
  int32_t GroupSize(int32_t group) const;
  // Row and column of the group's k-th cell; false, leaving both unchanged,
  // for a group or k outside the results.
  bool GroupCell(int32_t group, int32_t k, int32_t* row, int32_t* col) const;

 private:
  static constexpr int32_t kNone = -1;
  // How many places from its start on a run's tags are written at once.
  static constexpr int32_t kRunSpill = 4;
  struct Node {
    int32_t parent;  // kNone for a root; a parent is always made after its children
    int32_t cells;   // how many cells hold the node
  };
  struct Run {
    int32_t start, end, node;  // cells start … end − 1 of a row, all holding node
  };

  size_t RowWord(int32_t row, int32_t col) const {
    return static_cast<size_t>(row) * words_ + static_cast<size_t>(col / 64);
  }
  // The place of a cell in the framed layout of tag_.
  size_t Place(int32_t row, int32_t col) const {
    return static_cast<size_t>(row + 1) * stride_ + static_cast<size_t>(col + 1);
  }
  void DropResults();
  void PrepareTags();
  int32_t* ClearedRowTags(int32_t row);
  static void FillRun(int32_t* tags, int32_t start, int32_t end, int32_t node);
  void ScanRuns(bool cornersTouch);
  void ScanCorners();
  int32_t NewNode();
  int32_t Join(int32_t root, int32_t node);
  int32_t FindDomainRoot(int32_t node);
  void NumberGroups();
  void ListGroupCells() const;

  int32_t rows_ = 0;
  int32_t cols_ = 0;
  // The set flags: one bit per cell (bit col % 64 of word col / 64), words_
  // words per row; the bits past the last column stay clear.
  size_t words_ = 0;
  std::vector<uint64_t> set_;
  // The tag of each cell: the node the last search gave it, kNone for a cell
  // that was not set then. The cells lie row-major inside a frame of one
  // row above and one column on either side that holds kNone, so that the
  // scan reads the neighbours of any cell without bounds checks. Made by
  // the first search; each search writes every row before reading it. A
  // few spare places follow the last row for the writes of a run that
  // spill past the end of its row.
  size_t stride_ = 0;
  HugePageArray<int32_t> tag_;
  // The nodes in creation order, while a search runs.
  std::vector<Node> nodes_;
  // After a search, label_[node + 1] is the group of a node; label_[0]
  // stands for no node.
  std::vector<int32_t> label_;
  // The cells of group g are groupCells_[groupStart_[g] … groupStart_[g + 1]),
  // as row-major cell indices; the starts are made by the search, the list
  // when a group's cells are first read.
  std::vector<int32_t> groupStart_;
  mutable std::vector<int32_t> groupCells_;
  mutable bool listed_ = false;
};
