// How pens and brushes turn into Cairo sources and strokes. Internal to
// platform/gdi; callers hold the table lock.
#pragma once

#include <cairo.h>

#include "platform/gdi/gdi_objects.h"

namespace gdi {

// The selected pen or brush, or the stock black pen / white brush when the
// handle no longer names one.
const Pen& PenOf(Table& table, const DeviceContext& dc);
const Brush& BrushOf(Table& table, HBRUSH handle);

// Sets colour, width and dash pattern; false for a null pen.
bool ApplyPen(cairo_t* cr, const Pen& pen);

// Fills the current path with the brush; false (and nothing painted) for a
// hollow brush. With preserve the path stays for a following stroke.
bool FillPath(Table& table, cairo_t* cr, const Brush& brush, const DeviceContext& dc,
              bool preserve);

}  // namespace gdi
