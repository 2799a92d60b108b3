// A copy of the host's picture taken before transparent polygons are drawn
// over it, and blended back over them afterwards.
#pragma once

#include "components/display/display_server.h"
#include "platform/gdi/gdi.h"

class OffscreenCopy {
 public:
  // Copies width × height of the view mapping from dc when wanted.
  OffscreenCopy(HDC dc, const ViewMapping& mapping, bool wanted);
  ~OffscreenCopy();
  OffscreenCopy(const OffscreenCopy&) = delete;
  OffscreenCopy& operator=(const OffscreenCopy&) = delete;

  // dst = transparency · copy + (1 − transparency) · dst, with the alpha
  // transparency · 255 truncated. Nothing without a copy.
  void BlendBack(float transparency);

 private:
  HDC dc_;
  int width_, height_;
  HDC memory_ = 0;
  HBITMAP bitmap_ = 0;
  HGDIOBJ old_ = 0;
};
