// Block transfers between device contexts: copies, scaled copies and
// constant-alpha blends.
#include <cairo.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

using gdi::DeviceContext;
using gdi::Table;

namespace {

// Copies the source block onto the target block, scaled with the nearest
// source pixel; nothing outside the target block changes.
int Transfer(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
             int sourceHeight) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* to = table.FindAs<DeviceContext>(target);
  DeviceContext* from = table.FindAs<DeviceContext>(source);
  if (!to || !from) return 0;
  cairo_t* cr = gdi::ContextOf(table, *to);
  cairo_surface_t* picture = gdi::TargetOf(table, *from);
  if (!cr || !picture) return 0;
  // BitBlt lets zero extents through and they succeed without drawing. This must come before the
  // scale, which would divide 0 by 0.
  if (width == 0 || height == 0) return 1;
  cairo_surface_flush(picture);
  // The clip, transform, operator and source set below are undone by the restore, so later drawing
  // with this context is unaffected.
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  // The source offset is given after the scale and so counts in source pixels. With width 40,
  // sourceWidth 10 and sx 5, source pixel 5 lands at x and pixel 6 lands 4 pixels further right.
  cairo_scale(cr, static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, picture, -sx, -sy);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  return 1;
}

// A view into a surface's memory; it owns nothing and is valid only while the surface lives.
struct Pixels {
  uint32_t* data;
  int stride;  // in pixels
  int width, height;
};

// The flush completes pending drawing before the memory is touched directly. Cairo gives the
// stride in bytes, and a pixel takes 4.
Pixels PixelsOf(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  return {reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
          cairo_image_surface_get_stride(surface) / 4, cairo_image_surface_get_width(surface),
          cairo_image_surface_get_height(surface)};
}

// Mixes the three 8-bit channels separately and leaves the top byte 0. Adding 127 rounds to the
// nearest value: s 200, t 100 and alpha 128 give (25600 + 12700 + 127) / 255 = 150.
uint32_t BlendPixel(uint32_t source, uint32_t target, uint32_t alpha) {
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t s = (source >> shift) & 0xFF, t = (target >> shift) & 0xFF;
    result |= ((s * alpha + t * (255 - alpha) + 127) / 255) << shift;
  }
  return result;
}

}  // namespace

int BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, uint32_t rop) {
  if (rop != SRCCOPY || width < 0 || height < 0) return 0;
  return Transfer(target, x, y, width, height, source, sx, sy, width, height);
}

// Unlike BitBlt, this refuses zero extents, so the scale never divides by zero.
int StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
               int sourceHeight, uint32_t rop) {
  if (rop != SRCCOPY || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
  return Transfer(target, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight);
}

int AlphaBlend(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
               int sourceHeight, BLENDFUNCTION blend) {
  if (blend.BlendOp != AC_SRC_OVER || blend.AlphaFormat != 0 || width <= 0 || height <= 0 ||
      sourceWidth <= 0 || sourceHeight <= 0)
    return 0;
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* to = table.FindAs<DeviceContext>(target);
  DeviceContext* from = table.FindAs<DeviceContext>(source);
  if (!to || !from) return 0;
  cairo_surface_t* targetSurface = gdi::TargetOf(table, *to);
  cairo_surface_t* sourceSurface = gdi::TargetOf(table, *from);
  if (!targetSurface || !sourceSurface) return 0;
  const Pixels src = PixelsOf(sourceSurface);
  // A source block reaching outside its picture is refused, while the target block is merely
  // clipped further down. The sums are 64-bit so that large arguments cannot overflow.
  if (sx < 0 || sy < 0 || int64_t{sx} + sourceWidth > src.width || int64_t{sy} + sourceHeight > src.height)
    return 0;
  // The source block is read whole first: source and target may be one picture.
  std::vector<uint32_t> block(static_cast<size_t>(sourceWidth) * sourceHeight);
  // Copied row by row, because stride may be larger than the picture's width; the block itself has
  // no padding.
  for (int j = 0; j < sourceHeight; ++j)
    std::copy_n(src.data + static_cast<ptrdiff_t>(sy + j) * src.stride + sx, sourceWidth,
                block.begin() + static_cast<ptrdiff_t>(j) * sourceWidth);
  const Pixels dst = PixelsOf(targetSurface);
  // Only the visible part of the target is visited: x = -3 with width 10 leaves columns 0 to 6.
  const int64_t top = std::max(0, y), bottom = std::min<int64_t>(dst.height, int64_t{y} + height);
  const int64_t left = std::max(0, x), right = std::min<int64_t>(dst.width, int64_t{x} + width);
  for (int64_t ty = top; ty < bottom; ++ty) {
    // Takes the source row under the centre of the target row, with both sides doubled to stay in
    // integers. Height 4 from sourceHeight 2 reads rows 0, 0, 1, 1. The result stays below
    // sourceHeight, so the block is never overrun; columns work the same way.
    const int64_t j = ((ty - y) * 2 + 1) * sourceHeight / (2 * int64_t{height});
    uint32_t* row = dst.data + ty * dst.stride;
    for (int64_t tx = left; tx < right; ++tx) {
      const int64_t i = ((tx - x) * 2 + 1) * sourceWidth / (2 * int64_t{width});
      row[tx] = BlendPixel(block[j * sourceWidth + i], row[tx], blend.SourceConstantAlpha);
    }
  }
  // Cairo has to be told of pixels written without it.
  cairo_surface_mark_dirty(targetSurface);
  return 1;
}
