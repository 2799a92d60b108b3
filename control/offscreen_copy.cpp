/*
 * Snapshots the device context into a memory bitmap and later alpha-blends it back, with old_
 * doubling as the sign that a usable copy exists.
 */
#include "control/offscreen_copy.h"

OffscreenCopy::OffscreenCopy(HDC dc, const ViewMapping& mapping, bool wanted)
    : dc_(dc), width_(mapping.width), height_(mapping.height) {
  if (!wanted) return;
  // A failure on the way leaves no copy; the drawing goes on opaquely.
  memory_ = CreateCompatibleDC(dc);
  bitmap_ = CreateCompatibleBitmap(dc, width_, height_);
  if (memory_ && bitmap_) old_ = SelectObject(memory_, bitmap_);
  if (old_) BitBlt(memory_, 0, 0, width_, height_, dc, 0, 0, SRCCOPY);
}

OffscreenCopy::~OffscreenCopy() {
  // GDI does not delete a bitmap that is still selected, so the old one goes back first.
  if (old_) SelectObject(memory_, old_);
  if (bitmap_) DeleteObject(bitmap_);
  if (memory_) DeleteDC(memory_);
}

void OffscreenCopy::BlendBack(float transparency) {
  if (!old_) return;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<uint8_t>(transparency * 255), 0};
  AlphaBlend(dc_, 0, 0, width_, height_, memory_, 0, 0, width_, height_, blend);
}
