// Where the skeleton tracer writes its lines: a line layer with typed
// fields and one record per line, its attributes as one delimited text.
#pragma once

#include <span>
#include <string_view>

#include "analysis/skeleton_chain.h"

class SkeletonLineOutput {
 public:
  virtual ~SkeletonLineOutput() = default;
  // typeText "integer" or "float"; all fields come before the first record.
  virtual void AddField(std::string_view name, std::string_view typeText, int width, int decimals) = 0;
  // One line record: its vertices, and one token per field split at
  // delimiter.
  virtual void WriteLine(std::span<const ChainPoint> points, char delimiter, std::string_view attributes) = 0;
};
