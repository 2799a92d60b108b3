// The scattered-point interpolator that a grid contour engine owns in
// scattered mode. The engine reads its method code and its samples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interpolation/random_point.h"

class CRandomInterpolator {
 public:
  virtual ~CRandomInterpolator() = default;

  int32_t methodCode = 0;
  // Owned one by one, so references to a sample survive later additions.
  std::vector<std::unique_ptr<CRandomPoint>> samples;
};
