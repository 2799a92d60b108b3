// What a gridding method knows of one node of a bin grid: whether a sample
// stands on it, and which.
#pragma once

#include <cstdint>

#include "core/grid.h"

class CRandomPoint;

struct NodeCell {
  static constexpr int32_t kSample = 0;  // the node stands on a sample
  static constexpr int32_t kEmpty = 1;   // the node holds no sample

  int32_t kind = kEmpty;
  CRandomPoint* sample = nullptr;  // kind kSample only; owned by the interpolator
};

using NodeCellGrid = Grid<NodeCell>;
