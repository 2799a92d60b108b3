// The node record every grid is made of, and the two functions that keep
// node values off contour levels so that no crossing falls on a segment end.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

// A plain record without a virtual table: the node grid and the cell
// centres hold one per node, and nothing deletes a node through a pointer to
// this base (samples are owned as CRandomPoint).
class CGridNode {
 public:
  CGridNode() = default;

  // Stores all six fields; a node of the first row or the first column
  // stores z moved off the multiples of step (KeepOffLevel).
  void Set(int32_t row, int32_t col, double x, double y, double z, uint8_t flag, double step);

  int32_t row = 0;
  int32_t col = 0;
  uint8_t flag = 0;  // 1: carries an input or interpolated value; 0: working point
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};
static_assert(sizeof(CGridNode) == 40);

// A value within 1 % of a step above a multiple of step moves to exactly 1 %
// above it, one within 1 % below the next multiple to exactly 1 % below it.
// A step that is not a positive finite number leaves the value as it is.
// Inline, so that loops over many values built for CPUs with SSE 4.1 round
// with its instruction.
inline double KeepOffLevel(double value, double step) {
  if (!(step > 0.0) || !std::isfinite(step)) return value;
  const double below = std::floor(value / step) * step;
  const double margin = 0.01 * step;
  if (value - below < margin) value = below + margin;
  if ((below + step) - value < margin) return below + step - margin;
  return value;
}

// Moves value by 0.0001 away from the first level within 0.001 of it
// (compared in 4-byte reals), once; levels ascending. Values more than
// 0.0001 outside the level range, and an empty list, leave it alone.
void MoveOffLevels(double& value, std::span<const float> levels);
