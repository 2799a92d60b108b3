// Shared text helpers of platform/gdi. Callers hold the table lock.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/gdi/gdi_objects.h"

namespace gdi {

constexpr double kDefaultFontPixels = 13.0;

void SelectDefaultFont(cairo_t* cr);
// One line of text with its top-left corner at (x, top).
void ShowTextLine(cairo_t* cr, const DeviceContext& dc, double x, double top, const std::string& text);

}  // namespace gdi
