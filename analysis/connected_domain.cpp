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
  stride_ = static_cast<size_t>(cols) + 2;
  const size_t places = (static_cast<size_t>(rows) + 1) * stride_;
  set_.assign(places, 0);
  tag_.assign(places, kNone);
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

// Every search starts from unlabelled cells, so while the scan is at a cell
// only the neighbours before it in row-major order can hold a node; the
// others are left out.
void CConnectedDomain::Search(Neighbourhood neighbourhood) {
  DropResults();
  ptrdiff_t deltas[8];
  int earlier = 0;
  for (const Offset& o : OffsetsOf(neighbourhood))
    if (o.row < 0 || (o.row == 0 && o.col < 0))
      deltas[earlier++] = static_cast<ptrdiff_t>(o.row) * static_cast<ptrdiff_t>(stride_) + o.col;
  try {
    // Room for the nodes of most masks at once, within bounds.
    const size_t room = std::min(set_.size() / 2, size_t{1} << 22);
    parent_.reserve(room);
    cellsOf_.reserve(room);
    if (earlier == 4)
      ScanCells<4>(deltas);
    else
      ScanCells<2>(deltas);
    NumberGroups();
  } catch (...) {
    DropResults();
    throw;
  }
}

// The tags stay: the scan gives every cell its tag before any later cell
// reads it, and the frame's tags are never changed.
void CConnectedDomain::DropResults() {
  std::vector<int32_t>().swap(parent_);
  std::vector<int32_t>().swap(cellsOf_);
  std::vector<int32_t>().swap(label_);
  groupStart_.clear();
  std::vector<int32_t>().swap(groupCells_);
  listed_ = false;
}

// kTouched 4 is the neighbourhood of all eight, where the cell above
// touches the three other earlier neighbours: when it holds a node, they
// are in its group already. With two earlier neighbours, only two different
// nodes need the general step.
template <int kTouched>
void CConnectedDomain::ScanCells(const ptrdiff_t* deltas) {
  const ptrdiff_t above = -static_cast<ptrdiff_t>(stride_);
  for (int32_t r = 0; r < rows_; ++r) {
    const size_t rowStart = Place(r, 0);
    for (size_t place = rowStart; place < rowStart + static_cast<size_t>(cols_); ++place) {
      if (set_[place] <= 0) {
        tag_[place] = kNone;
        continue;
      }
      if constexpr (kTouched == 4) {
        if (const int32_t node = tag_[place + above]; node != kNone) {
          tag_[place] = node;
          ++cellsOf_[node];
          continue;
        }
      }
      if constexpr (kTouched == 2) {
        const int32_t a = tag_[place + deltas[0]], b = tag_[place + deltas[1]];
        if (a == b || b == kNone || a == kNone) {
          const int32_t node = a == kNone ? b : a;
          if (node == kNone) {
            LabelCell(place, nullptr, 0);
          } else {
            tag_[place] = node;
            ++cellsOf_[node];
          }
          continue;
        }
      }
      int32_t touched[kTouched];
      int n = 0;
      for (int i = 0; i < kTouched; ++i) {  // without branches: the neighbours are random
        const int32_t node = tag_[place + deltas[i]];
        touched[n] = node;
        n += node != kNone;
      }
      LabelCell(place, touched, n);
    }
  }
}

// No touched node: the cell gets a new one. Touched nodes: the cell joins
// the newest of their roots, which becomes the root of every touched group.
// Which node a cell holds is not seen from outside: the groups, and their
// numbers (the creation order of each group's first node, which is made at
// the group's first cell), do not depend on it.
inline void CConnectedDomain::LabelCell(size_t place, const int32_t* touched, int n) {
  if (n == 0) {
    tag_[place] = static_cast<int32_t>(parent_.size());
    parent_.push_back(kNone);
    cellsOf_.push_back(1);
    return;
  }
  int32_t root = touched[0];
  bool oneNode = true;
  for (int i = 1; i < n; ++i) oneNode = oneNode && touched[i] == touched[0];
  if (!oneNode) {
    int32_t roots[8];
    root = kNone;
    for (int i = 0; i < n; ++i) root = std::max(root, roots[i] = FindDomainRoot(touched[i]));
    for (int i = 0; i < n; ++i)
      if (roots[i] != root) parent_[roots[i]] = root;
  }
  tag_[place] = root;
  ++cellsOf_[root];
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

// Groups are numbered in the creation order of their first node. Since a
// parent is made after its children, one pass from the newest node to the
// oldest points every node at its root.
void CConnectedDomain::NumberGroups() {
  const auto nodes = static_cast<int32_t>(parent_.size());
  for (int32_t node = nodes - 1; node >= 0; --node) {
    const int32_t up = parent_[node];
    if (up != kNone && parent_[up] != kNone) parent_[node] = parent_[up];
  }
  // label_[node + 1] is the group of a node; label_[0] stands for no node.
  label_.assign(parent_.size() + 1, kNone);
  int32_t groups = 0;
  for (int32_t node = 0; node < nodes; ++node) {
    const int32_t root = parent_[node] == kNone ? node : parent_[node];
    if (label_[root + 1] < 0) label_[root + 1] = groups++;
    label_[node + 1] = label_[root + 1];
  }
  // One more group than there are: the last stays empty.
  groupStart_.assign(static_cast<size_t>(groups) + 2, 0);
  for (int32_t node = 0; node < nodes; ++node) groupStart_[label_[node + 1] + 1] += cellsOf_[node];
  for (size_t g = 1; g < groupStart_.size(); ++g) groupStart_[g] += groupStart_[g - 1];
  std::vector<int32_t>().swap(parent_);
  std::vector<int32_t>().swap(cellsOf_);
}

// next[g + 1] is the next free place of group g while the cells are listed;
// next[0] a spare place at the end that the places without a group write
// to, so that the pass has no branch on the random set flags.
void CConnectedDomain::ListGroupCells() const {
  const int32_t groups = GroupCount() - 1;
  const int32_t total = groupStart_.back();
  std::vector<int32_t> next(static_cast<size_t>(groups) + 1);
  next[0] = total;
  std::copy(groupStart_.begin(), groupStart_.begin() + groups, next.begin() + 1);
  groupCells_.resize(static_cast<size_t>(total) + 1);
  for (int32_t r = 0, cell = 0; r < rows_; ++r) {
    const size_t rowStart = Place(r, 0);
    for (size_t place = rowStart; place < rowStart + static_cast<size_t>(cols_); ++place, ++cell) {
      const int32_t slot = label_[tag_[place] + 1] + 1;
      groupCells_[next[slot]] = cell;
      next[slot] += slot > 0;
    }
  }
  groupCells_.pop_back();
  listed_ = true;
}

int32_t CConnectedDomain::GetGroupIndex(int32_t row, int32_t col) const {
  if (!Contains(row, col) || groupStart_.empty()) return kNone;
  const size_t place = Place(row, col);
  return set_[place] > 0 ? label_[tag_[place] + 1] : kNone;
}

int32_t CConnectedDomain::GroupSize(int32_t group) const {
  if (group < 0 || group >= GroupCount()) return 0;
  return groupStart_[group + 1] - groupStart_[group];
}

bool CConnectedDomain::GroupCell(int32_t group, int32_t k, int32_t* row, int32_t* col) const {
  if (k < 0 || k >= GroupSize(group)) return false;
  if (!listed_) ListGroupCells();
  const int32_t cell = groupCells_[groupStart_[group] + k];
  *row = cell / cols_;
  *col = cell % cols_;
  return true;
}
