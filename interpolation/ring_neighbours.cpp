/*
 * Finds the sample nodes nearest to a node in the order of the ring walk without visiting the
 * empty offsets between them. The index names the occupied square rings, and each sample node on
 * them is ranked by its place in the walk; a heap keeps the earliest ones. WholeRingSearch runs
 * this once to learn which ring holds the last sample wanted, then again to collect everything up
 * to that ring's end.
 */
#include "interpolation/ring_neighbours.h"

#include <algorithm>
#include <cmath>

#include "interpolation/ring_search.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

std::vector<RingNeighbour> FirstRingNeighbours(const SampleNodeIndex& index, const RingWalkOrder& walk,
                                               int rows, int cols, int row, int col, int count,
                                               int32_t before) {
  std::vector<RingNeighbour> best;  // a heap, the latest place on top
  const size_t wanted = static_cast<size_t>(std::max(count, 0));
  const auto byPlace = [](const RingNeighbour& a, const RingNeighbour& b) { return a.place < b.place; };
  const auto consider = [&](int i, int j) {
    const int32_t place = walk.PlaceOf(i - row, j - col);
    if (place == RingWalkOrder::kNotInTable || place >= before) return;
    if (best.size() == wanted) {
      // The top is the latest place kept, so only an earlier one displaces it: with two wanted,
      // places 9, 4 and 6 leave 4 and 6.
      if (place > best.front().place) return;
      std::pop_heap(best.begin(), best.end(), byPlace);
      best.pop_back();
    }
    best.push_back({place, i, j});
    std::push_heap(best.begin(), best.end(), byPlace);
  };
  // The node's own cell is taken separately, because the ring loop starts after ring 0.
  if (wanted > 0 && index.InSquare(row, col, 0) > 0) consider(row, col);
  // The farthest grid edge bounds the rings: node (2, 3) of a 10 × 10 grid needs none beyond 7.
  const int lastRing = std::min(walk.Reach(), std::max({row, rows - 1 - row, col, cols - 1 - col}));
  // No farther square ring can hold an earlier place than the count-th
  // found once its first place comes later.
  for (int k = index.NextOccupiedRing(row, col, 0, lastRing); k <= lastRing && wanted > 0;
       k = index.NextOccupiedRing(row, col, k, lastRing)) {
    if (best.size() == wanted && best.front().place < walk.FirstPlaceFrom(k)) break;
    if (walk.FirstPlaceFrom(k) >= before) break;
    index.ForEachOnRing(row, col, k, consider);
  }
  // Turns the heap into walk order, so that back() is the sample node met last; Find depends on
  // this.
  std::sort_heap(best.begin(), best.end(), byPlace);
  return best;
}

WholeRingSearch::WholeRingSearch(const CCircleCellTable& table, const NodeCellGrid& cells)
    : table_(table),
      cells_(cells),
      walk_(table, std::hypot(static_cast<double>(cells.Rows()), static_cast<double>(cells.Cols()))),
      index_(cells) {}

bool WholeRingSearch::Find(int row, int col, int nearPointCount, std::vector<int32_t>& list) const {
  if (table_.Empty()) {
    AfxMessageBox(FormatC("celllist %d", 0));
    return false;
  }
  const int rows = cells_.Rows(), cols = cells_.Cols(), wanted = std::max(nearPointCount, 0);
  const auto append = [&](const std::vector<RingNeighbour>& met) {
    for (const RingNeighbour& n : met)
      if (const CRandomPoint* s = SampleOnNode(cells_, n.row, n.col)) list.push_back(s->index);
  };
  // The walk ends after the ring of the wanted-th sample node (after ring 0
  // when none is wanted), and lists the sample nodes of that ring after it.
  std::vector<RingNeighbour> met;
  if (wanted > 0) met = FirstRingNeighbours(index_, walk_, rows, cols, row, col, wanted);
  if (wanted == 0 || met.size() == static_cast<size_t>(wanted)) {
    // If the eighth of eight wanted lies in ring 3, the second search lists every sample node up
    // to the end of ring 3, which may be more than eight.
    const int last = wanted == 0 ? 0 : walk_.RingOf(met.back().place);
    if (last < walk_.Rings())
      append(FirstRingNeighbours(index_, walk_, rows, cols, row, col, std::numeric_limits<int>::max(),
                                 walk_.RingEnd(last)));
    return true;
  }
  append(met);
  // Equal counts mean that the table ended before the grid's diagonal cut the walk. Otherwise the
  // grid simply holds too few sample nodes, and no message appears.
  if (walk_.Rings() == table_.RingCount()) {
    AfxMessageBox(FormatC("circle %d %f", static_cast<int>(list.size()),
                          static_cast<double>(table_.Ring(table_.RingCount() - 1).Radius())));
    AfxMessageBox("the circle data file is too small");
  }
  return true;
}
