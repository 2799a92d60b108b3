// Where each cell offset stands in the walk of the neighbour-ring table
// (ring after ring, each ring's offsets in table order), so that a search
// can rank the sample nodes it lists by the place the walk would meet them
// instead of walking every offset.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "core/grid.h"
#include "interpolation/circle_cell_table.h"

class RingWalkOrder {
 public:
  static constexpr int32_t kNotInTable = -1;

  // The rings of radius up to radiusLimit; the later ones hold no offset
  // of this walk.
  explicit RingWalkOrder(const CCircleCellTable& table,
                         double radiusLimit = std::numeric_limits<double>::infinity());

  // The farthest offset along either axis that the table holds; -1 when it
  // holds none.
  int Reach() const { return reach_; }
  // The place of offset (dr, dc) in the walk (its first one, should the
  // table hold it twice); kNotInTable when the table lacks it.
  int32_t PlaceOf(int dr, int dc) const;
  // The earliest place of an offset k or more cells away along either
  // axis; INT32_MAX beyond the reach.
  int32_t FirstPlaceFrom(int k) const;
  // The rings the walk holds, the ring that holds a place of it, and the
  // place after a ring's last.
  int Rings() const { return static_cast<int>(ringEnds_.size()); }
  int RingOf(int32_t place) const;
  int32_t RingEnd(int ring) const { return ringEnds_[static_cast<size_t>(ring)]; }

 private:
  int reach_ = -1;
  Grid<int32_t> places_;            // offset (dr, dc) at (dr + reach, dc + reach)
  std::vector<int32_t> firstFrom_;  // by k, 0 … reach
  std::vector<int32_t> ringEnds_;   // the place after each ring's last
};
