// Painting into the host's device context through platform/gdi.
#pragma once

#include <vector>

#include "components/display/screen_mapping.h"

namespace display {

// A polyline in its colour and width (0 draws one pixel wide).
bool DrawPolyline(HDC dc, const PixelRing& points, int32_t colour, int32_t width);
// Rings filled together (holes stay open), solid or with a hatch style 0-5,
// each ring outlined in the border colour.
bool FillRings(HDC dc, const std::vector<PixelRing>& rings, int32_t fill, int32_t border, int32_t hatch);

// Restricts the DC's drawing to the rings (by the even-odd rule) while it lives.
class ClipToRings {
 public:
  ClipToRings(HDC dc, const std::vector<PixelRing>& rings);
  ~ClipToRings();
  ClipToRings(const ClipToRings&) = delete;
  ClipToRings& operator=(const ClipToRings&) = delete;
  bool ok() const { return ok_; }

 private:
  HDC dc_;
  bool ok_ = false;
};

}  // namespace display
