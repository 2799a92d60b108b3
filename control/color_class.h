// The colour class of a control: a ramp of host-chosen colours spread
// evenly over a value range.
#pragma once

#include <cstdint>
#include <vector>

class CColorSegment {
 public:
  CColorSegment(int32_t lowColour, float lowValue, int32_t highColour, float highValue);
  virtual ~CColorSegment() = default;

  // The colour between the ends, channel by channel, truncated.
  int32_t GetColor(float value) const;

  uint8_t lowRed, lowGreen, lowBlue;
  uint8_t highRed, highGreen, highBlue;
  float lowValue, highValue;
};

class CColorClass {
 public:
  CColorClass() = default;
  virtual ~CColorClass() = default;

  bool HasRange() const { return zMin < zMax; }
  // Discards the ramp (not the colours) and sets the range exactly.
  void SetRange(float low, float high);
  void AddColor(int32_t colour) { colors.push_back(colour); }
  // Builds breaks and segments from the colours (white and black appended
  // when fewer than two) over the range.
  void Build();
  // The colour of a value; 0 without a range. Values at or beyond the ends
  // of the ramp take its first or last colour.
  int32_t GetColor(float value);
  void Clear(bool clearColors, bool clearBreaks, bool clearSegments);

  std::vector<int32_t> colors;
  std::vector<float> breaks;
  std::vector<CColorSegment> segments;
  float zMin = 0;
  float zMax = 0;
};
