// The shift and scale that map scattered coordinates onto the working range
// of the interpolator, and back.
#pragma once

struct CoordinateNormalization {
  float xScale = 1.0f;
  float xOffset = 0.0f;
  float yScale = 1.0f;
  float yOffset = 0.0f;
};

inline float NormalizeX(const CoordinateNormalization& n, float v) { return (v - n.xOffset) / n.xScale; }
inline float NormalizeY(const CoordinateNormalization& n, float v) { return (v - n.yOffset) / n.yScale; }
inline float DenormalizeX(const CoordinateNormalization& n, float v) { return v * n.xScale + n.xOffset; }
inline float DenormalizeY(const CoordinateNormalization& n, float v) { return v * n.yScale + n.yOffset; }
