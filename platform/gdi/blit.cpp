// Block transfers between device contexts.
#include <cairo.h>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

using gdi::DeviceContext;
using gdi::Table;

int BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
           uint32_t rop) {
  if (rop != SRCCOPY || width < 0 || height < 0) return 0;
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* to = table.FindAs<DeviceContext>(target);
  DeviceContext* from = table.FindAs<DeviceContext>(source);
  if (!to || !from) return 0;
  cairo_t* cr = gdi::ContextOf(table, *to);
  cairo_surface_t* picture = gdi::TargetOf(table, *from);
  if (!cr || !picture) return 0;
  cairo_surface_flush(picture);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, picture, x - sx, y - sy);
  cairo_paint(cr);
  cairo_restore(cr);
  return 1;
}
