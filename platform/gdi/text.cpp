// Text output in the DC's text colour, over its background colour when the
// background mode is opaque.
#include <cairo.h>

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/gdi_text.h"

using gdi::DeviceContext;
using gdi::Table;

namespace gdi {

void SelectDefaultFont(cairo_t* cr) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kDefaultFontPixels);
}

void ShowTextLine(cairo_t* cr, const DeviceContext& dc, double x, double top,
                  const std::string& text) {
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  if (dc.backMode == OPAQUE) {
    SetSourceColour(cr, dc.backColour);
    cairo_rectangle(cr, x, top, extents.x_advance, font.height);
    cairo_fill(cr);
  }
  SetSourceColour(cr, dc.textColour);
  cairo_move_to(cr, x, top + font.ascent);
  cairo_show_text(cr, text.c_str());
}

}  // namespace gdi

int TextOut(HDC handle, int x, int y, const char* text, int length) {
  if (!text || length < 0) return 0;
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return 0;
  cairo_t* cr = gdi::ContextOf(table, *dc);
  if (!cr) return 0;
  cairo_save(cr);
  gdi::SelectDefaultFont(cr);
  gdi::ShowTextLine(cr, *dc, x, y, std::string(text, static_cast<size_t>(length)));
  cairo_restore(cr);
  return 1;
}
