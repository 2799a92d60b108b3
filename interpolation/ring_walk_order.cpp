#include "interpolation/ring_walk_order.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr int32_t kBeyond = std::numeric_limits<int32_t>::max();

}  // namespace

RingWalkOrder::RingWalkOrder(const CCircleCellTable& table) {
  for (int k = 0; k < table.RingCount(); ++k)
    for (int m = 0; m < table.Ring(k).Count(); ++m) {
      const CellOffset o = table.Ring(k).Offset(m);
      reach_ = std::max({reach_, std::abs(static_cast<int>(o.row)), std::abs(static_cast<int>(o.col))});
    }
  if (reach_ < 0) return;
  const size_t side = 2 * static_cast<size_t>(reach_) + 1;
  places_.assign(side * side, kNotInTable);
  firstFrom_.assign(static_cast<size_t>(reach_) + 1, kBeyond);
  int32_t place = 0;
  for (int k = 0; k < table.RingCount(); ++k)
    for (int m = 0; m < table.Ring(k).Count(); ++m, ++place) {
      const CellOffset o = table.Ring(k).Offset(m);
      int32_t& slot = places_[static_cast<size_t>(o.row + reach_) * side + static_cast<size_t>(o.col + reach_)];
      if (slot != kNotInTable) continue;
      slot = place;
      int32_t& first = firstFrom_[static_cast<size_t>(std::max(std::abs(o.row), std::abs(o.col)))];
      first = std::min(first, place);
    }
  for (int k = reach_ - 1; k >= 0; --k)
    firstFrom_[static_cast<size_t>(k)] = std::min(firstFrom_[static_cast<size_t>(k)], firstFrom_[static_cast<size_t>(k) + 1]);
}

int32_t RingWalkOrder::PlaceOf(int dr, int dc) const {
  if (std::abs(dr) > reach_ || std::abs(dc) > reach_) return kNotInTable;
  const size_t side = 2 * static_cast<size_t>(reach_) + 1;
  return places_[static_cast<size_t>(dr + reach_) * side + static_cast<size_t>(dc + reach_)];
}

int32_t RingWalkOrder::FirstPlaceFrom(int k) const {
  return k >= 0 && k <= reach_ ? firstFrom_[static_cast<size_t>(k)] : kBeyond;
}
