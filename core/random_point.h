// A scattered sample: a grid node with the fields of the bin grid and of
// the triangulated network.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/grid_node.h"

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

// Samples in insertion order, owned one by one, so references to a sample
// survive later additions and removals of others.
using SampleList = std::vector<std::unique_ptr<CRandomPoint>>;

// Numbers the samples by their positions.
inline void RenumberSamples(SampleList& samples) {
  for (size_t i = 0; i < samples.size(); ++i) samples[i]->index = static_cast<int32_t>(i);
}

// Removes the samples whose valid flag is 0 in one pass; the others keep
// their order and are numbered 0, 1, 2, ...
inline void RemoveInvalidSamples(SampleList& samples) {
  std::erase_if(samples, [](const std::unique_ptr<CRandomPoint>& s) { return s->valid == 0; });
  RenumberSamples(samples);
}
