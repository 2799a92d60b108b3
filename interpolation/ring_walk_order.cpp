/*
 * Numbers the offsets of the ring table in walk order once, at construction, so that the queries
 * afterwards are plain lookups. A square grid centred on offset (0, 0) holds the places, a running
 * minimum answers the distance query, and cumulative counts map a place back to its ring.
 */
#include "interpolation/ring_walk_order.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr int32_t kBeyond = std::numeric_limits<int32_t>::max();

}  // namespace

RingWalkOrder::RingWalkOrder(const CCircleCellTable& table, double radiusLimit) {
  int rings = 0;
  while (rings < table.RingCount() && table.Ring(rings).Radius() <= radiusLimit) ++rings;
  int32_t places = 0;
  for (int k = 0; k < rings; ++k) {
    places += table.Ring(k).Count();
    ringEnds_.push_back(places);
    for (int m = 0; m < table.Ring(k).Count(); ++m) {
      const CellOffset o = table.Ring(k).Offset(m);
      reach_ = std::max({reach_, std::abs(static_cast<int>(o.row)), std::abs(static_cast<int>(o.col))});
    }
  }
  // With no offset reach_ stays -1, so PlaceOf and FirstPlaceFrom turn down whatever they are
  // asked before touching the empty containers.
  if (reach_ < 0) return;
  const int side = 2 * reach_ + 1;
  places_ = Grid<int32_t>(side, side);
  places_.Fill(kNotInTable);
  firstFrom_.assign(reach_ + 1, kBeyond);
  int32_t place = 0;
  for (int k = 0; k < rings; ++k)
    for (int m = 0; m < table.Ring(k).Count(); ++m, ++place) {
      const CellOffset o = table.Ring(k).Offset(m);
      int32_t& slot = places_(o.row + reach_, o.col + reach_);
      if (slot != kNotInTable) continue;
      slot = place;
      int32_t& first = firstFrom_[std::max(std::abs(o.row), std::abs(o.col))];
      first = std::min(first, place);
    }
  // From the far end inwards: first places 0, 1, 9, 7 become 0, 1, 7, 7.
  for (int k = reach_ - 1; k >= 0; --k) firstFrom_[k] = std::min(firstFrom_[k], firstFrom_[k + 1]);
}

int32_t RingWalkOrder::PlaceOf(int dr, int dc) const {
  if (std::abs(dr) > reach_ || std::abs(dc) > reach_) return kNotInTable;
  return places_(dr + reach_, dc + reach_);
}

int32_t RingWalkOrder::FirstPlaceFrom(int k) const { return k >= 0 && k <= reach_ ? firstFrom_[k] : kBeyond; }

int RingWalkOrder::RingOf(int32_t place) const {
  // With ring ends 1 and 5, place 0 is in ring 0 and place 1 already in ring 1.
  return static_cast<int>(std::upper_bound(ringEnds_.begin(), ringEnds_.end(), place) - ringEnds_.begin());
}
