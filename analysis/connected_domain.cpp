#include "analysis/connected_domain.h"

#include <algorithm>
#include <stdexcept>

#include "platform/com/c_locale.h"

std::string CConnectedDomain::SizeError(int32_t rows, int32_t cols) {
  if (rows > 0 && cols > 0 && static_cast<int64_t>(rows) * cols > kMaxCells)
    return FormatC("A connected-domain grid of %d x %d cells is too large; at most %lld cells can be labelled.",
                   rows, cols, static_cast<long long>(kMaxCells));
  return {};
}

CConnectedDomain::CConnectedDomain(int32_t rows, int32_t cols) {
  if (const std::string error = SizeError(rows, cols); !error.empty()) throw std::invalid_argument(error);
  if (rows < 1 || cols < 1) return;
  rows_ = rows;
  cols_ = cols;
  const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  set_.assign(cells, 0);
  nodeOf_.assign(cells, kNone);
}

void CConnectedDomain::SetCell(int32_t row, int32_t col) {
  if (Contains(row, col)) set_[static_cast<size_t>(row) * cols_ + col] = 1;
}

std::span<const CConnectedDomain::Offset> CConnectedDomain::OffsetsOf(Neighbourhood neighbourhood) {
  static constexpr Offset kEdgeCorner[] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  static constexpr Offset kEdge[] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
  static constexpr Offset kCorner[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  switch (neighbourhood) {
    case Neighbourhood::kEdge: return kEdge;
    case Neighbourhood::kCorner: return kCorner;
    case Neighbourhood::kEdgeCorner: break;
  }
  return kEdgeCorner;
}

void CConnectedDomain::Search(Neighbourhood neighbourhood) {
  DropResults();
  try {
    ScanCells(OffsetsOf(neighbourhood));
    NumberGroups();
  } catch (...) {
    DropResults();
    throw;
  }
}

void CConnectedDomain::DropResults() {
  std::fill(nodeOf_.begin(), nodeOf_.end(), kNone);
  parent_.clear();
  label_.clear();
  groupStart_.clear();
  groupCells_.clear();
}

// Every search starts from unlabelled cells, so while the scan is at a cell
// only the neighbours before it in row-major order can hold a node; the
// others are left out of the loop, keeping the table's order.
void CConnectedDomain::ScanCells(std::span<const Offset> offsets) {
  Offset earlier[8];
  int earlierCount = 0;
  for (const Offset& o : offsets)
    if (o.row < 0 || (o.row == 0 && o.col < 0)) earlier[earlierCount++] = o;

  for (int32_t r = 0; r < rows_; ++r) {
    const size_t rowStart = static_cast<size_t>(r) * cols_;
    for (int32_t c = 0; c < cols_; ++c) {
      const size_t cell = rowStart + c;
      if (set_[cell] <= 0) continue;
      int32_t touched[8];
      int n = 0;
      for (int i = 0; i < earlierCount; ++i) {
        const int32_t nr = r + earlier[i].row, nc = c + earlier[i].col;
        if (nr < 0 || nc < 0 || nc >= cols_) continue;
        const int32_t node = nodeOf_[static_cast<size_t>(nr) * cols_ + nc];
        if (node != kNone) touched[n++] = node;
      }
      LabelCell(static_cast<int32_t>(cell), touched, n);
    }
  }
}

// One touched node: the cell joins it (the node itself, not its root). None
// or several: the cell gets a new node, which becomes the root of every
// touched group.
void CConnectedDomain::LabelCell(int32_t cell, const int32_t* touched, int n) {
  if (n == 1) {
    nodeOf_[cell] = touched[0];
    return;
  }
  const auto fresh = static_cast<int32_t>(parent_.size());
  parent_.push_back(kNone);
  label_.push_back(kNone);
  nodeOf_[cell] = fresh;
  for (int i = 0; i < n; ++i) {
    const int32_t root = FindDomainRoot(touched[i]);
    if (root != fresh) parent_[root] = fresh;
  }
}

// Path compression points every node on the way at the root; no root
// changes, so the groups and their numbers stay those of the plain walk.
int32_t CConnectedDomain::FindDomainRoot(int32_t node) {
  int32_t root = node;
  while (parent_[root] != kNone) root = parent_[root];
  while (parent_[node] != kNone && parent_[node] != root) {
    const int32_t next = parent_[node];
    parent_[node] = root;
    node = next;
  }
  return root;
}

void CConnectedDomain::NumberGroups() {
  int32_t groups = 0;
  for (size_t node = 0; node < parent_.size(); ++node) {
    const int32_t root = FindDomainRoot(static_cast<int32_t>(node));
    if (label_[root] < 0) label_[root] = groups++;
    label_[node] = label_[root];
  }
  // One more list than there are groups: the last stays empty.
  groupStart_.assign(static_cast<size_t>(groups) + 2, 0);
  for (size_t cell = 0; cell < set_.size(); ++cell)
    if (set_[cell] > 0) ++groupStart_[label_[nodeOf_[cell]] + 2];
  for (size_t g = 2; g < groupStart_.size(); ++g) groupStart_[g] += groupStart_[g - 1];
  groupCells_.resize(static_cast<size_t>(groupStart_.back()));
  // groupStart_[g + 1] is the next free place of group g while filling, and
  // ends as the start of group g + 1.
  for (size_t cell = 0; cell < set_.size(); ++cell)
    if (set_[cell] > 0) groupCells_[groupStart_[label_[nodeOf_[cell]] + 1]++] = static_cast<int32_t>(cell);
}

int32_t CConnectedDomain::GetGroupIndex(int32_t row, int32_t col) const {
  if (!Contains(row, col)) return kNone;
  const size_t cell = static_cast<size_t>(row) * cols_ + col;
  if (set_[cell] <= 0 || nodeOf_[cell] == kNone) return kNone;
  return label_[nodeOf_[cell]];
}

int32_t CConnectedDomain::GroupSize(int32_t group) const {
  if (group < 0 || group >= GroupCount()) return 0;
  return groupStart_[group + 1] - groupStart_[group];
}

bool CConnectedDomain::GroupCell(int32_t group, int32_t k, int32_t* row, int32_t* col) const {
  if (k < 0 || k >= GroupSize(group)) return false;
  const int32_t cell = groupCells_[groupStart_[group] + k];
  *row = cell / cols_;
  *col = cell % cols_;
  return true;
}
