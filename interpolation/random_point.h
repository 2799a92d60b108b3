// A scattered sample: a grid node with the fields of the bin grid and of
// the triangulated network.
#pragma once

#include <cstdint>
#include <vector>

#include "interpolation/grid_node.h"

class CTinTriangle;

class CRandomPoint : public CGridNode {
 public:
  CRandomPoint() = default;
  CRandomPoint(double x_, double y_, double z_, int32_t index_) : index(index_) {
    x = x_;
    y = y_;
    z = z_;
  }

  int32_t binRow = 0;
  int32_t binCol = 0;
  uint8_t valid = 1;
  int32_t index = 0;
  int32_t group = -1;
  // References only: the samples and triangles named here belong to the
  // interpolator. Copying a sample copies both lists.
  std::vector<CRandomPoint*> neighbours;
  std::vector<CTinTriangle*> triangles;
};
