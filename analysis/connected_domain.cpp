#include "analysis/connected_domain.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "platform/com/c_locale.h"

std::string CConnectedDomain::SizeError(int32_t rows, int32_t cols) {
  if (rows > 0 && cols > 0 && static_cast<int64_t>(rows) * cols > kMaxCells)
    return FormatC(
        "A connected-domain grid of %d x %d cells is too large; at most %lld cells can be labelled.", rows,
        cols, static_cast<long long>(kMaxCells));
  return {};
}

CConnectedDomain::CConnectedDomain(int32_t rows, int32_t cols) {
  if (const std::string error = SizeError(rows, cols); !error.empty()) throw std::invalid_argument(error);
  if (rows < 1 || cols < 1) return;
  rows_ = rows;
  cols_ = cols;
  words_ = (static_cast<size_t>(cols) + 63) / 64;
  stride_ = static_cast<size_t>(cols) + 2;
  set_.assign(static_cast<size_t>(rows) * words_, 0);
}

namespace {

// The first column from `from` on whose bit is set (clear when `clear`);
// words · 64 when there is none. The bits past the last column are clear.
template <bool clear>
int32_t NextColumn(const uint64_t* bits, size_t words, int32_t from) {
  size_t word = static_cast<size_t>(from) / 64;
  if (word >= words) return static_cast<int32_t>(words * 64);
  uint64_t flags = (clear ? ~bits[word] : bits[word]) & (~uint64_t{0} << (from % 64));
  while (flags == 0) {
    if (++word == words) return static_cast<int32_t>(words * 64);
    flags = clear ? ~bits[word] : bits[word];
  }
  return static_cast<int32_t>(word * 64) + std::countr_zero(flags);
}

}  // namespace

void CConnectedDomain::Search(Neighbourhood neighbourhood) {
  DropResults();
  try {
    PrepareTags();
    // Room for the nodes of most masks at once; the pages are only taken
    // as the nodes are made.
    nodes_.reserve(std::min(static_cast<size_t>(rows_) * words_ * 32, size_t{1} << 23));
    if (neighbourhood == Neighbourhood::kCorner)
      ScanCorners();
    else
      ScanRuns(neighbourhood == Neighbourhood::kEdgeCorner);
    NumberGroups();
  } catch (...) {
    DropResults();
    throw;
  }
}

void CConnectedDomain::DropResults() {
  std::vector<Node>().swap(nodes_);
  std::vector<int32_t>().swap(label_);
  groupStart_.clear();
  std::vector<int32_t>().swap(groupCells_);
  listed_ = false;
}

// The tags are left unwritten here: the scan clears each row as it comes to
// it, and the frame row above the grid is cleared once.
void CConnectedDomain::PrepareTags() {
  if (tag_ || rows_ == 0) return;
  tag_ = MakeHugePageArray<int32_t>((static_cast<size_t>(rows_) + 1) * stride_ + kRunSpill);
  std::fill_n(tag_.get(), stride_, kNone);
}

// The tags of the row's cells, all kNone, with the row's frame columns.
int32_t* CConnectedDomain::ClearedRowTags(int32_t row) {
  int32_t* tags = tag_.get() + Place(row, 0);
  std::fill(tags - 1, tags + cols_ + 1, kNone);
  return tags;
}

// Writes node over cells start … end − 1 of a row of tags that hold kNone
// elsewhere, four at a time without a branch on the length of most runs,
// then puts kNone back over the four places after the run. Needs room for
// four places past the row's last column, which belong to the frame or to
// rows still to come, or are the array's spare places.
inline void CConnectedDomain::FillRun(int32_t* tags, int32_t start, int32_t end, int32_t node) {
  const int32_t four[kRunSpill] = {node, node, node, node};
  constexpr int32_t none[kRunSpill] = {kNone, kNone, kNone, kNone};
  for (int32_t col = start; col < end; col += kRunSpill) std::memcpy(tags + col, four, sizeof four);
  std::memcpy(tags + end, none, sizeof none);
}

// Where edges touch, a run of set cells along a row is one piece of a
// group: it joins every run of the row above that shares a column with it
// or, where corners touch too, lies next to it diagonally. The runs of both
// rows are in column order, so one walk along the row above finds them.
void CConnectedDomain::ScanRuns(bool cornersTouch) {
  const int32_t reach = cornersTouch ? 1 : 0;
  std::vector<Run> above, here;
  for (int32_t r = 0; r < rows_; ++r) {
    int32_t* tags = ClearedRowTags(r);
    const uint64_t* bits = set_.data() + RowWord(r, 0);
    here.clear();
    size_t first = 0;  // the first run above that may touch this run or a later one
    for (int32_t start = NextColumn<false>(bits, words_, 0); start < cols_;) {
      const int32_t end = NextColumn<true>(bits, words_, start);
      while (first < above.size() && above[first].end + reach <= start) ++first;
      int32_t root = kNone;
      for (size_t k = first; k < above.size() && above[k].start < end + reach; ++k)
        root = Join(root, above[k].node);
      if (root == kNone) root = NewNode();
      FillRun(tags, start, end, root);
      nodes_[root].cells += end - start;
      here.push_back({start, end, root});
      start = NextColumn<false>(bits, words_, end);
    }
    std::swap(above, here);
  }
}

// Where only corners touch, a cell joins the set cells up left and up
// right. A cell that touches none makes a node without a branch: every cell
// readies the next free node, and only a cell that takes it moves on.
void CConnectedDomain::ScanCorners() {
  int32_t nodes = 0;
  for (int32_t r = 0; r < rows_; ++r) {
    int32_t* tags = ClearedRowTags(r);
    const int32_t* above = tags - stride_;
    const uint64_t* bits = set_.data() + RowWord(r, 0);
    if (nodes_.size() < static_cast<size_t>(nodes) + cols_ + 1)
      nodes_.resize(std::max(nodes_.size() * 2, static_cast<size_t>(nodes) + cols_ + 1));
    for (size_t word = 0; word < words_; ++word) {
      for (uint64_t flags = bits[word]; flags != 0; flags &= flags - 1) {
        const int32_t col = static_cast<int32_t>(word * 64) + std::countr_zero(flags);
        const int32_t left = above[col - 1], right = above[col + 1];
        // kNone is -1 and nodes are not negative, so the bits pick without
        // branches: left & right is the one node touched, or kNone for none.
        int32_t node = left & right;
        if (((left | right) >= 0) & (left != right)) node = Join(FindDomainRoot(left), right);
        const int32_t fresh = node >> 31;  // all ones when the cell touches no node
        nodes_[nodes] = {kNone, 0};
        node += fresh & (nodes + 1);
        nodes -= fresh;
        tags[col] = node;
        ++nodes_[node].cells;
      }
    }
  }
  nodes_.resize(nodes);
}

int32_t CConnectedDomain::NewNode() {
  nodes_.push_back({kNone, 0});
  return static_cast<int32_t>(nodes_.size()) - 1;
}

// Adds the group of node to the group of root (kNone for none yet) and
// returns the root of both: the newer of the two roots, so that a parent is
// always newer than its children. Which node a cell holds is not seen from
// outside: the groups, and their numbers (the creation order of each
// group's first node, which is made at the group's first cell), do not
// depend on it.
int32_t CConnectedDomain::Join(int32_t root, int32_t node) {
  const int32_t other = FindDomainRoot(node);
  if (root == kNone || root == other) return other;
  const auto [older, newer] = std::minmax(root, other);
  nodes_[older].parent = newer;
  return newer;
}

// Path compression points every node on the way at the root; no root
// changes, so the groups and their numbers stay those of the plain walk.
inline int32_t CConnectedDomain::FindDomainRoot(int32_t node) {
  if (nodes_[node].parent == kNone) return node;
  int32_t root = node;
  while (nodes_[root].parent != kNone) root = nodes_[root].parent;
  while (nodes_[node].parent != kNone && nodes_[node].parent != root) {
    const int32_t next = nodes_[node].parent;
    nodes_[node].parent = root;
    node = next;
  }
  return root;
}

// Groups are numbered in the creation order of their first node. Since a
// parent is made after its children, one pass from the newest node to the
// oldest points every node at its root.
void CConnectedDomain::NumberGroups() {
  const auto nodes = static_cast<int32_t>(nodes_.size());
  for (int32_t node = nodes - 1; node >= 0; --node) {
    const int32_t up = nodes_[node].parent;
    if (up != kNone && nodes_[up].parent != kNone) nodes_[node].parent = nodes_[up].parent;
  }
  // label_[node + 1] is the group of a node; label_[0] stands for no node.
  label_.assign(nodes_.size() + 1, kNone);
  int32_t groups = 0;
  for (int32_t node = 0; node < nodes; ++node) {
    const int32_t root = nodes_[node].parent == kNone ? node : nodes_[node].parent;
    if (label_[root + 1] < 0) label_[root + 1] = groups++;
    label_[node + 1] = label_[root + 1];
  }
  // One more group than there are: the last stays empty.
  groupStart_.assign(static_cast<size_t>(groups) + 2, 0);
  for (int32_t node = 0; node < nodes; ++node) groupStart_[label_[node + 1] + 1] += nodes_[node].cells;
  for (size_t g = 1; g < groupStart_.size(); ++g) groupStart_[g] += groupStart_[g - 1];
  std::vector<Node>().swap(nodes_);
}

// next[g + 1] is the next free place of group g while the cells are listed;
// next[0] a spare place at the end that the cells set after the search
// write to, so that the pass over the set cells has no branch on them.
void CConnectedDomain::ListGroupCells() const {
  const int32_t groups = GroupCount() - 1;
  const int32_t total = groupStart_.back();
  std::vector<int32_t> next(static_cast<size_t>(groups) + 1);
  next[0] = total;
  std::copy(groupStart_.begin(), groupStart_.begin() + groups, next.begin() + 1);
  groupCells_.resize(static_cast<size_t>(total) + 1);
  for (int32_t r = 0; r < rows_; ++r) {
    const int32_t* tags = tag_.get() + Place(r, 0);
    const uint64_t* bits = set_.data() + RowWord(r, 0);
    for (size_t word = 0; word < words_; ++word) {
      for (uint64_t flags = bits[word]; flags != 0; flags &= flags - 1) {
        const int32_t col = static_cast<int32_t>(word * 64) + std::countr_zero(flags);
        const int32_t slot = label_[tags[col] + 1] + 1;
        groupCells_[next[slot]] = r * cols_ + col;
        next[slot] += slot > 0;
      }
    }
  }
  groupCells_.pop_back();
  listed_ = true;
}

int32_t CConnectedDomain::GetGroupIndex(int32_t row, int32_t col) const {
  if (!Contains(row, col) || groupStart_.empty()) return kNone;
  return label_[tag_[Place(row, col)] + 1];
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
