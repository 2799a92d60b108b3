// Frames: border rings (isBorder 1) and hole rings (0), numbered from 0 in
// the order they were opened. The frame area is the union of the borders
// less the union of the holes; a hole outside every border takes nothing
// away. Points on a ring count as inside.
#pragma once

#include <cstdint>
#include <vector>

#include "components/display/geos_support.h"

namespace display {

// The value of a frame vertex given without one (AddFrameControlPoint).
constexpr float kFrameVertexDefaultValue = 0.0f;

struct FramePoint {
  double x, y;
  float z;
};

struct Frame {
  bool border;
  std::vector<FramePoint> points;
};

class FrameSet {
 public:
  explicit FrameSet(GEOSContextHandle_t h) : h_(h) {}

  void Clear();
  void Open(bool border);
  // False when no frame is open yet.
  bool AddPoint(double x, double y, float z);
  const std::vector<Frame>& Frames() const { return frames_; }

  // The frame area, or null when it is empty.
  const GEOSGeometry* Area();
  bool InArea(XY p);
  bool InFrame(size_t frame, XY p) const;
  // Whether p lies on a vertex of some frame (within 0.0001 in x and in y).
  bool OnVertex(XY p) const;

 private:
  Geometry RingArea(const Frame& frame) const;
  void Build();

  GEOSContextHandle_t h_;
  std::vector<Frame> frames_;
  bool built_ = false;
  Geometry area_{nullptr, GeometryDeleter{nullptr}};
  Prepared prepared_{nullptr, PreparedDeleter{nullptr}};
};

}  // namespace display
