// Inverse-distance filling of the nodes of a grid that hold no value.
#pragma once

#include <cstdint>
#include <vector>

namespace compensation {

// The engine's mark of a node without a value.
constexpr float kNoValue = 1000000.0f;

struct NodeGrid {
  int32_t rows = 0;
  int32_t cols = 0;
  double dx = 1, dy = 1;      // node spacing, for distances
  std::vector<float> values;  // row by row
};

// Every node holding kNoValue gets the inverse-square-distance mean of its
// `neighbours` (at least one) nearest valued nodes, found square ring by
// square ring around it; valued nodes stay as they are. A grid without any
// valued node is left unchanged.
void FillBlanks(NodeGrid& grid, int neighbours);

}  // namespace compensation
