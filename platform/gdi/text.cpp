// Text output in the DC's text colour, over its background colour when the
// background mode is opaque.
#include <cairo.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/gdi_paint.h"
#include "platform/gdi/gdi_text.h"

using gdi::DeviceContext;
using gdi::Table;

namespace gdi {

// Needed in every text call, because Draw restores the earlier font state when it ends.
void SelectDefaultFont(cairo_t* cr) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kDefaultFontPixels);
}

// Measures with the font already set, so SelectDefaultFont must come first.
void ShowTextLine(cairo_t* cr, const DeviceContext& dc, double x, double top, const std::string& text) {
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  if (dc.backMode == OPAQUE) {
    SetSourceColour(cr, dc.backColour);
    // The box is as wide as the advance, not the ink, so trailing spaces get background too.
    cairo_rectangle(cr, x, top, extents.x_advance, font.height);
    cairo_fill(cr);
  }
  SetSourceColour(cr, dc.textColour);
  // Cairo places text by its baseline, so the ascent is added to turn the top edge into one.
  cairo_move_to(cr, x, top + font.ascent);
  cairo_show_text(cr, text.c_str());
}

}  // namespace gdi

// Takes exactly length bytes, so the text needs no terminator. Line breaks are not split here,
// unlike in DrawText.
int TextOut(HDC handle, int x, int y, const char* text, int length) {
  if (!text || length < 0) return 0;
  return gdi::Draw(handle, [&](Table&, DeviceContext& dc, cairo_t* cr) {
    gdi::SelectDefaultFont(cr);
    gdi::ShowTextLine(cr, dc, x, y, std::string(text, static_cast<size_t>(length)));
    return true;
  });
}

namespace {

// The lines of a text: split at line breaks, a CR before a break dropped.
std::vector<std::string> TextLines(const std::string& text, bool singleLine) {
  // The result has at least one line, even for empty text. Split, "a\r\nb" gives "a" and "b", and
  // "a\n" gives "a" and an empty line; as a single line "a\r\nb" becomes "ab", with no space put
  // in.
  std::vector<std::string> lines;
  if (singleLine) {
    std::string line;
    for (char c : text)
      if (c != '\n' && c != '\r') line += c;
    lines.push_back(line);
    return lines;
  }
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

int DrawText(HDC handle, const char* text, int length, const RECT* rect, unsigned format) {
  if (!text || !rect || length < -1) return 0;
  const std::string whole = length == -1 ? std::string(text) : std::string(text, length);
  // Stays 0 when Draw refuses the handle, which becomes the failure result.
  int height = 0;
  gdi::Draw(handle, [&](Table&, DeviceContext& dc, cairo_t* cr) {
    gdi::SelectDefaultFont(cr);
    if (!(format & DT_NOCLIP)) {
      cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
      // Narrows the DC's own clip rather than replacing it, and ends with Draw's restore.
      cairo_clip(cr);
    }
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const bool singleLine = format & DT_SINGLELINE;
    const std::vector<std::string> lines = TextLines(whole, singleLine);
    const double total = font.height * static_cast<double>(lines.size());
    double top = rect->top;
    if (singleLine && (format & DT_VCENTER))
      top = (rect->top + rect->bottom - total) / 2;
    else if (singleLine && (format & DT_BOTTOM))
      top = rect->bottom - total;
    for (const std::string& line : lines) {
      cairo_text_extents_t extents;
      cairo_text_extents(cr, line.c_str(), &extents);
      double x = rect->left;
      // DT_CENTER wins when DT_RIGHT is given too.
      if (format & DT_CENTER)
        x = (rect->left + rect->right - extents.x_advance) / 2;
      else if (format & DT_RIGHT)
        x = rect->right - extents.x_advance;
      gdi::ShowTextLine(cr, dc, x, top, line);
      top += font.height;
    }
    // Rounded to the nearest pixel and counting every line, including those clipped away.
    height = static_cast<int>(total + 0.5);
    return true;
  });
  return height;
}
