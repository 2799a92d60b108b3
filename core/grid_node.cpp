#include "core/grid_node.h"

#include <algorithm>
#include <cmath>

void CGridNode::Set(int32_t row_, int32_t col_, double x_, double y_, double z_, uint8_t flag_, double step) {
  row = row_;
  col = col_;
  x = x_;
  y = y_;
  flag = flag_;
  z = (row_ == 0 || col_ == 0) ? KeepOffLevel(z_, step) : z_;
}

void MoveOffLevels(double& value, std::span<const float> levels) {
  if (levels.empty()) return;
  if (value < static_cast<double>(levels.front()) - 0.0001 ||
      value > static_cast<double>(levels.back()) + 0.0001)
    return;
  // The 4-byte difference value - level falls as the level rises, so the
  // levels within 0.001 form one run: its first member is the first level
  // whose difference is below 0.001.
  const float v = static_cast<float>(value);
  const auto near =
      std::partition_point(levels.begin(), levels.end(), [v](float level) { return !(v - level < 0.001f); });
  if (near == levels.end() || !(std::fabs(v - *near) < 0.001f)) return;
  value = static_cast<double>(*near) >= value ? value - 0.0001 : value + 0.0001;
}
