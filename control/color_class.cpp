#include "control/color_class.h"

#include <cmath>

namespace {

uint8_t Red(int32_t c) { return static_cast<uint8_t>(c & 0xFF); }
uint8_t Green(int32_t c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
uint8_t Blue(int32_t c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// One channel, in extended precision, truncated toward zero.
int Channel(uint8_t low, uint8_t high, float d, float r) {
  const long double value =
      (static_cast<long double>(high) - low) * static_cast<long double>(d) / static_cast<long double>(r) +
      low;
  return static_cast<int>(value);
}

}  // namespace

CColorSegment::CColorSegment(int32_t lowColour, float low, int32_t highColour, float high)
    : lowRed(Red(lowColour)),
      lowGreen(Green(lowColour)),
      lowBlue(Blue(lowColour)),
      highRed(Red(highColour)),
      highGreen(Green(highColour)),
      highBlue(Blue(highColour)),
      lowValue(low),
      highValue(high) {}

int32_t CColorSegment::GetColor(float value) const {
  const float d = value - lowValue;
  const float r = highValue - lowValue;
  const int blue = Channel(lowBlue, highBlue, d, r);
  const int red = Channel(lowRed, highRed, d, r);
  const int green = Channel(lowGreen, highGreen, d, r);
  return red + green * 256 + blue * 65536;
}

void CColorClass::SetRange(float low, float high) {
  Clear(false, true, true);
  zMin = low;
  zMax = high;
}

void CColorClass::Build() {
  if (colors.size() < 2) {
    colors.push_back(0xFFFFFF);
    colors.push_back(0x000000);
  }
  const size_t n = colors.size();
  breaks.clear();
  for (size_t i = 0; i < n; ++i)
    breaks.push_back(static_cast<float>((static_cast<long double>(zMax) - zMin) /
                                            static_cast<long double>(n - 1) * static_cast<long double>(i) +
                                        zMin));
  segments.clear();
  for (size_t i = 0; i + 1 < n; ++i)
    segments.emplace_back(colors[i], breaks[i], colors[i + 1], breaks[i + 1]);
}

int32_t CColorClass::GetColor(float v) {
  if (!HasRange()) return 0;
  if (breaks.empty()) Build();
  const float first = breaks.front(), last = breaks.back();
  // The ends move 0.00001 into the ramp. Far from 0 that step is below the
  // spacing of 4-byte reals: at the low end the value would stay on the
  // first break, which no segment holds, so the neighbouring representable
  // value stands in for it; at the high end the last break is held by the
  // last segment and gives the last colour exactly.
  if (std::fabs(v - first) < 0.01f || v < first) {
    v = static_cast<float>(first + 0.00001);
    if (v <= first) v = std::nextafter(first, last);
  }
  if (std::fabs(v - last) < 0.01f || v > last) v = static_cast<float>(last - 0.00001);
  for (size_t i = 0; i + 1 < breaks.size(); ++i)
    if (breaks[i] < v && v <= breaks[i + 1]) return segments[i].GetColor(v);
  return 0;
}

void CColorClass::Clear(bool clearColors, bool clearBreaks, bool clearSegments) {
  if (clearColors) colors.clear();
  if (clearBreaks) breaks.clear();
  if (clearSegments) segments.clear();
}
