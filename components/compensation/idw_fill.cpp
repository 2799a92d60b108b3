#include "components/compensation/idw_fill.h"

#include <algorithm>
#include <cmath>

namespace compensation {

namespace {

struct Candidate {
  double distance2;
  float value;
};

// Where the valued nodes of a grid are: a count of them above and to the
// left of every node corner, and their columns row by row and their rows
// column by column, each ascending.
class ValuedNodes {
 public:
  explicit ValuedNodes(const NodeGrid& g)
      : rows_(g.rows),
        cols_(g.cols),
        sums_((static_cast<size_t>(g.rows) + 1) * (static_cast<size_t>(g.cols) + 1)),
        colsOfRow_(static_cast<size_t>(g.rows)),
        rowsOfCol_(static_cast<size_t>(g.cols)) {
    for (int32_t r = 0; r < rows_; ++r)
      for (int32_t c = 0; c < cols_; ++c) {
        const bool valued = g.values[static_cast<size_t>(r) * cols_ + c] != kNoValue;
        Sum(r + 1, c + 1) = Sum(r, c + 1) + Sum(r + 1, c) - Sum(r, c) + (valued ? 1 : 0);
        if (!valued) continue;
        colsOfRow_[static_cast<size_t>(r)].push_back(c);
        rowsOfCol_[static_cast<size_t>(c)].push_back(r);
      }
  }

  // Valued nodes in the square of half-width k around (row, col).
  int64_t InSquare(int32_t row, int32_t col, int32_t k) const {
    const int64_t r0 = std::max<int64_t>(int64_t{row} - k, 0),
                  r1 = std::min<int64_t>(int64_t{row} + k, rows_ - 1);
    const int64_t c0 = std::max<int64_t>(int64_t{col} - k, 0),
                  c1 = std::min<int64_t>(int64_t{col} + k, cols_ - 1);
    if (r0 > r1 || c0 > c1) return 0;
    return Sum(r1 + 1, c1 + 1) - Sum(r0, c1 + 1) - Sum(r1 + 1, c0) + Sum(r0, c0);
  }

  // The first square ring after ring k, up to last, that holds a valued
  // node; last + 1 when none does.
  int32_t NextOccupiedRing(int32_t row, int32_t col, int32_t k, int32_t last) const {
    const int64_t inside = InSquare(row, col, k);
    if (k >= last || InSquare(row, col, last) == inside) return last + 1;
    // The squares only grow, so the rings that add nothing come first; the
    // last ring adds some.
    // A binary search over the ring numbers k + 1 .. last (written out: the
    // fuzz build's clang cannot instantiate the standard library's iota view).
    int32_t lo = k + 1, hi = last;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (InSquare(row, col, mid) == inside)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  // Calls visit(r, c) for the valued nodes on square ring k ≥ 1 around
  // (row, col), row by row; within a row by ascending column.
  template <class Visit>
  void ForEachOnRing(int32_t row, int32_t col, int32_t k, Visit visit) const {
    const int64_t top = int64_t{row} - k, bottom = int64_t{row} + k;
    const int64_t left = int64_t{col} - k, right = int64_t{col} + k;
    const auto edgeRow = [&](int64_t r) {
      if (r < 0 || r >= rows_) return;
      const std::vector<int32_t>& cs = colsOfRow_[static_cast<size_t>(r)];
      for (auto it = std::lower_bound(cs.begin(), cs.end(), left); it != cs.end() && *it <= right; ++it)
        visit(static_cast<int32_t>(r), *it);
    };
    // The rows between the edge rows of one side column, or none when the
    // column lies outside the grid.
    const auto sideRows = [&](int64_t c) {
      struct Range {
        const int32_t* first;
        const int32_t* last;
      };
      if (c < 0 || c >= cols_) return Range{nullptr, nullptr};
      const std::vector<int32_t>& rs = rowsOfCol_[static_cast<size_t>(c)];
      const auto first = std::upper_bound(rs.begin(), rs.end(), top);
      const auto last = std::lower_bound(first, rs.end(), bottom);
      return Range{rs.data() + (first - rs.begin()), rs.data() + (last - rs.begin())};
    };
    edgeRow(top);
    auto [l, lEnd] = sideRows(left);
    auto [r, rEnd] = sideRows(right);
    while (l != lEnd || r != rEnd) {
      if (r == rEnd || (l != lEnd && *l <= *r)) {
        visit(*l, static_cast<int32_t>(left));
        ++l;
      } else {
        visit(*r, static_cast<int32_t>(right));
        ++r;
      }
    }
    edgeRow(bottom);
  }

 private:
  size_t At(int64_t r, int64_t c) const {
    return static_cast<size_t>(r) * (static_cast<size_t>(cols_) + 1) + static_cast<size_t>(c);
  }
  int64_t& Sum(int64_t r, int64_t c) { return sums_[At(r, c)]; }
  int64_t Sum(int64_t r, int64_t c) const { return sums_[At(r, c)]; }

  int32_t rows_, cols_;
  std::vector<int64_t> sums_;
  std::vector<std::vector<int32_t>> colsOfRow_;
  std::vector<std::vector<int32_t>> rowsOfCol_;
};

// Looks outwards in square rings until `wanted` valued nodes are found, then
// far enough beyond (√2 times the ring) that no nearer node can be missed.
// Rings without a valued node are passed over, and the walk ends once no
// farther ring holds one.
void NearestValued(const NodeGrid& g, const ValuedNodes& valued, const std::vector<float>& source,
                   int32_t row, int32_t col, int wanted, std::vector<Candidate>* found) {
  found->clear();
  const int32_t maxRing = std::max(g.rows, g.cols);
  int32_t stopAt = maxRing;
  const auto take = [&](int32_t r, int32_t c) {
    const double ddx = (c - col) * g.dx, ddy = (r - row) * g.dy;
    found->push_back({ddx * ddx + ddy * ddy, source[static_cast<size_t>(r) * g.cols + c]});
  };
  for (int32_t ring = valued.NextOccupiedRing(row, col, 0, stopAt); ring <= stopAt;
       ring = valued.NextOccupiedRing(row, col, ring, stopAt)) {
    valued.ForEachOnRing(row, col, ring, take);
    if (stopAt == maxRing && static_cast<int>(found->size()) >= wanted)
      stopAt = std::min(maxRing, static_cast<int32_t>(std::ceil(ring * 1.4142135623730951)) + 1);
  }
  const size_t keep = std::min(found->size(), static_cast<size_t>(wanted));
  std::partial_sort(found->begin(), found->begin() + static_cast<std::ptrdiff_t>(keep), found->end(),
                    [](const Candidate& a, const Candidate& b) { return a.distance2 < b.distance2; });
  found->resize(keep);
}

}  // namespace

void FillBlanks(NodeGrid& grid, int neighbours) {
  const std::vector<float> source = grid.values;  // fill from the given values only
  if (std::none_of(source.begin(), source.end(), [](float v) { return v != kNoValue; })) return;
  const ValuedNodes valued(grid);
  const int wanted = std::max(neighbours, 1);
  std::vector<Candidate> found;
  for (int32_t r = 0; r < grid.rows; ++r)
    for (int32_t c = 0; c < grid.cols; ++c) {
      float& node = grid.values[static_cast<size_t>(r) * grid.cols + c];
      if (node != kNoValue) continue;
      NearestValued(grid, valued, source, r, c, wanted, &found);
      double weights = 0, sum = 0;
      for (const Candidate& k : found) {
        const double w = 1.0 / k.distance2;
        weights += w;
        sum += w * k.value;
      }
      node = static_cast<float>(sum / weights);
    }
}

}  // namespace compensation
