// Creation, selection and deletion of device contexts and drawing objects,
// and the pixel access of image DCs.
#include <cairo.h>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

using gdi::Bitmap;
using gdi::Brush;
using gdi::DeviceContext;
using gdi::Pen;
using gdi::Table;

namespace {

// Pictures larger than this are refused rather than allocated.
constexpr int kMaxSide = 32767;
// 134,217,728 pixels, or 512 MiB at 4 bytes each.
constexpr int64_t kMaxPixels = int64_t{1} << 27;

// Both limits are needed: 20000 x 10000 passes the side limit but has 200,000,000 pixels and is
// refused.
bool AcceptableSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         int64_t{width} * height <= kMaxPixels;
}

// Returns a surface filled with one colour, which the caller must destroy or hand on, or null when
// cairo cannot create it.
cairo_surface_t* NewSurface(int width, int height, COLORREF fill) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  gdi::SetSourceColour(cr, fill);
  cairo_paint(cr);
  cairo_destroy(cr);
  return surface;
}

// Takes over image, which DeleteDC destroys. A memory DC passes null here and has a bitmap set by
// its creator instead. The pen and brush are stock handles, numbered 1 + index as in
// GetStockObject.
DeviceContext NewDC(bool memory, cairo_surface_t* image) {
  DeviceContext dc{};
  dc.memory = memory;
  dc.image = image;
  dc.pen = 1 + BLACK_PEN;
  dc.brush = 1 + WHITE_BRUSH;
  dc.textColour = 0;
  dc.backColour = RGB(255, 255, 255);
  dc.backMode = OPAQUE;
  return dc;
}

// The pixel at (x, y) of the DC's surface, or null outside it.
uint32_t* PixelAt(Table& table, DeviceContext& dc, int x, int y) {
  cairo_surface_t* surface = gdi::TargetOf(table, dc);
  if (!surface) return nullptr;
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
      y >= cairo_image_surface_get_height(surface))
    return nullptr;
  // Pending drawing has to reach memory before the caller reads or writes the pixel. The stride is
  // in bytes, so the row is found on the byte pointer before the cast.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  return reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride) + x;
}

// A surface pixel has red in bits 16 to 23, whereas a COLORREF has it in the lowest byte: pixel
// 0xFF8000 becomes 0x0080FF.
COLORREF FromPixel(uint32_t pixel) { return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF); }

}  // namespace

// The picture is allocated and filled before the table is locked, so other calls are not held up
// by it.
HDC CreateImageDC(int width, int height) {
  if (!AcceptableSize(width, height)) return 0;
  cairo_surface_t* surface = NewSurface(width, height, RGB(255, 255, 255));
  if (!surface) return 0;
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  return table.Add(NewDC(false, surface));
}

// The given DC is only checked, and 0 is accepted; nothing is copied from it. The new DC starts
// with a 1 x 1 black bitmap of its own, so it has a surface before the caller selects a bitmap.
HDC CreateCompatibleDC(HDC dc) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  if (dc != 0 && !table.FindAs<DeviceContext>(dc)) return 0;
  cairo_surface_t* surface = NewSurface(1, 1, 0);
  if (!surface) return 0;
  HBITMAP stock = table.Add(Bitmap{surface, 0});
  DeviceContext memory = NewDC(true, nullptr);
  // SelectObject changes bitmap but leaves defaultBitmap alone, which is how DeleteDC still finds
  // the DC's own bitmap.
  memory.bitmap = memory.defaultBitmap = stock;
  HDC handle = table.Add(memory);
  // The link back to the DC can be set only now, once its handle exists; the bitmap is looked up
  // by handle again.
  table.FindAs<Bitmap>(stock)->selectedInto = handle;
  return handle;
}

// The bitmap starts out black and selected into no DC. As in CreateCompatibleDC, dc is only
// checked.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (!AcceptableSize(width, height)) return 0;
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  if (dc != 0 && !table.FindAs<DeviceContext>(dc)) return 0;
  cairo_surface_t* surface = NewSurface(width, height, 0);
  if (!surface) return 0;
  return table.Add(Bitmap{surface, 0});
}

int DeleteDC(HDC handle) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return 0;
  // The drawing context goes first, because it draws on a surface that may be destroyed below.
  gdi::DropContext(*dc);
  if (dc->image) cairo_surface_destroy(dc->image);
  // A bitmap the caller selected outlives the DC and becomes free for another DC or for
  // DeleteObject.
  if (Bitmap* selected = table.FindAs<Bitmap>(dc->bitmap)) selected->selectedInto = 0;
  // The DC's own bitmap goes with it, even if another one is selected at the moment.
  if (Bitmap* own = table.FindAs<Bitmap>(dc->defaultBitmap)) {
    cairo_surface_destroy(own->surface);
    table.Remove(dc->defaultBitmap);
  }
  table.Remove(handle);
  return 1;
}

// Widths below 1 become 1, and the top byte of the colour is dropped. An unknown style gives 0.
HPEN CreatePen(int style, int width, COLORREF colour) {
  if (style < PS_SOLID || style > PS_NULL) return 0;
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  return table.Add(Pen{style, width < 1 ? 1 : width, colour & 0xFFFFFF});
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  // A hatch of -1 stands for none; CreateHatchBrush stores its pattern there.
  return table.Add(Brush{false, colour & 0xFFFFFF, -1});
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  return table.Add(Brush{false, colour & 0xFFFFFF, hatch});
}

// Stock handles are 1 + index, which keeps 0 free as the failure value. Nothing is allocated.
HGDIOBJ GetStockObject(int index) { return index >= WHITE_BRUSH && index <= NULL_PEN ? 1 + index : 0; }

// Returns the handle that was selected before, so that the caller can put it back, or 0 on
// failure. The kind of object decides which slot of the DC changes; a DC passed as the object
// changes nothing and gives 0.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  gdi::Object* target = table.Find(object);
  if (!dc || !target) return 0;
  HGDIOBJ previous = 0;
  if (std::holds_alternative<Pen>(*target)) {
    previous = dc->pen;
    dc->pen = object;
  } else if (std::holds_alternative<Brush>(*target)) {
    previous = dc->brush;
    dc->brush = object;
  } else if (Bitmap* bitmap = std::get_if<Bitmap>(target)) {
    // Only a memory DC takes a bitmap, and a bitmap sits in one DC at a time.
    if (!dc->memory) return 0;
    if (bitmap->selectedInto != 0 && bitmap->selectedInto != handle) return 0;
    // The old link is cleared before the new one is set. When the bitmap is already selected here,
    // both are the same object, and the reverse order would leave it marked as free.
    if (Bitmap* old = table.FindAs<Bitmap>(dc->bitmap)) old->selectedInto = 0;
    previous = dc->bitmap;
    bitmap->selectedInto = handle;
    dc->bitmap = object;
    // The present drawing context belongs to the former bitmap's surface and must not be used for
    // the new one.
    gdi::DropContext(*dc);
  }
  return previous;
}

int DeleteObject(HGDIOBJ handle) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  gdi::Object* object = table.Find(handle);
  // Device contexts are refused here; DeleteDC also releases what belongs to them.
  if (!object || std::holds_alternative<DeviceContext>(*object)) return 0;
  // Deleting a stock object reports success but leaves it in place.
  if (Table::IsStock(handle)) return 1;
  // A selected bitmap is refused, since its DC would be left with a destroyed surface. The caller
  // has to select another bitmap first.
  if (Bitmap* bitmap = std::get_if<Bitmap>(object); bitmap && bitmap->selectedInto != 0) return 0;
  // A DC that still names a deleted pen or brush draws with the stock black
  // pen or white brush (see drawing.cpp); handles are not reused soon.
  if (Bitmap* bitmap = std::get_if<Bitmap>(object)) cairo_surface_destroy(bitmap->surface);
  table.Remove(handle);
  return 1;
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->textColour;
  // With the top byte masked off, a colour returned later cannot be mistaken for CLR_INVALID.
  dc->textColour = colour & 0xFFFFFF;
  return previous;
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->backColour;
  dc->backColour = colour & 0xFFFFFF;
  return previous;
}

// Returns the previous mode, or 0 for a bad handle or an unknown mode, in which case the DC keeps
// its mode.
int SetBkMode(HDC handle, int mode) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = dc->backMode;
  dc->backMode = mode;
  return previous;
}

// For a memory DC this is the size of the selected bitmap, so 1 x 1 until the caller selects one.
int GetDCSize(HDC handle, int* width, int* height) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return 0;
  cairo_surface_t* surface = gdi::TargetOf(table, *dc);
  if (!surface) return 0;
  if (width) *width = cairo_image_surface_get_width(surface);
  if (height) *height = cairo_image_surface_get_height(surface);
  return 1;
}

// A bad handle and a point outside the surface both give CLR_INVALID.
COLORREF GetPixel(HDC handle, int x, int y) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return CLR_INVALID;
  uint32_t* pixel = PixelAt(table, *dc, x, y);
  return pixel ? FromPixel(*pixel) : CLR_INVALID;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return CLR_INVALID;
  uint32_t* pixel = PixelAt(table, *dc, x, y);
  if (!pixel) return CLR_INVALID;
  *pixel = (uint32_t{GetRValue(colour)} << 16) | (uint32_t{GetGValue(colour)} << 8) | GetBValue(colour);
  // The pixel was written directly to memory, so cairo must be told before it uses the surface
  // again.
  cairo_surface_mark_dirty(gdi::TargetOf(table, *dc));
  return colour & 0xFFFFFF;
}

// The file is written while the table is locked, so other calls that need the table wait until it
// is done.
int SaveDCAsPNG(HDC handle, const char* path) {
  if (!path || !*path) return 0;
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return 0;
  cairo_surface_t* surface = gdi::TargetOf(table, *dc);
  if (!surface) return 0;
  cairo_surface_flush(surface);
  return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS ? 1 : 0;
}
