// Bitmaps made from PNG images, and their sizes.
#include <cairo.h>

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

using gdi::Bitmap;
using gdi::Table;

namespace {

// A read position in a buffer that the caller keeps alive; read never passes size.
struct PngBytes {
  const unsigned char* data;
  size_t size;
  size_t read = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* bytes = static_cast<PngBytes*>(closure);
  // Comparing with the bytes left means a truncated image ends in a read error, with nothing
  // copied.
  if (bytes->size - bytes->read < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, bytes->data + bytes->read, length);
  bytes->read += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

HBITMAP CreateBitmapFromPNG(const void* data, size_t size) {
  if (!data || size == 0) return 0;
  PngBytes bytes{static_cast<const unsigned char*>(data), size};
  cairo_surface_t* png = cairo_image_surface_create_from_png_stream(ReadPng, &bytes);
  // Cairo returns a surface object even on failure, so the status is what tells, and the error
  // surface is destroyed as well.
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return 0;
  }
  // Bitmaps are 32-bit RGB like every other surface of the layer.
  const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  // The target has no alpha channel: transparent parts of the image come out white, and
  // half-transparent ones are mixed with white.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, png, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(png);
  // This also covers a failed creation above, since drawing on an error surface does nothing.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return 0;
  }
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  // The table entry now holds the surface; DeleteObject destroys it.
  return table.Add(Bitmap{surface, 0});
}

// Returns 0 for a handle that is not a bitmap; a null width or height is skipped.
int GetBitmapSize(HBITMAP handle, int* width, int* height) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  Bitmap* bitmap = table.FindAs<Bitmap>(handle);
  if (!bitmap) return 0;
  if (width) *width = cairo_image_surface_get_width(bitmap->surface);
  if (height) *height = cairo_image_surface_get_height(bitmap->surface);
  return 1;
}
