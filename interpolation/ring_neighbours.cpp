#include "interpolation/ring_neighbours.h"

#include <algorithm>

std::vector<RingNeighbour> FirstRingNeighbours(const SampleNodeIndex& index, const RingWalkOrder& walk,
                                               int rows, int cols, int row, int col, int count) {
  std::vector<RingNeighbour> best;  // a heap, the latest place on top
  const size_t wanted = static_cast<size_t>(std::max(count, 0));
  const auto byPlace = [](const RingNeighbour& a, const RingNeighbour& b) { return a.place < b.place; };
  const auto consider = [&](int i, int j) {
    const int32_t place = walk.PlaceOf(i - row, j - col);
    if (place == RingWalkOrder::kNotInTable) return;
    if (best.size() == wanted) {
      if (place > best.front().place) return;
      std::pop_heap(best.begin(), best.end(), byPlace);
      best.pop_back();
    }
    best.push_back({place, i, j});
    std::push_heap(best.begin(), best.end(), byPlace);
  };
  if (wanted > 0 && index.InSquare(row, col, 0) > 0) consider(row, col);
  const int lastRing = std::min(walk.Reach(), std::max({row, rows - 1 - row, col, cols - 1 - col}));
  // No farther square ring can hold an earlier place than the count-th
  // found once its first place comes later.
  for (int k = index.NextOccupiedRing(row, col, 0, lastRing); k <= lastRing && wanted > 0;
       k = index.NextOccupiedRing(row, col, k, lastRing)) {
    if (best.size() == wanted && best.front().place < walk.FirstPlaceFrom(k)) break;
    index.ForEachOnRing(row, col, k, consider);
  }
  std::sort_heap(best.begin(), best.end(), byPlace);
  return best;
}
