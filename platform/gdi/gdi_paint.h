// How pens and brushes turn into Cairo sources and strokes. Internal to
// platform/gdi; callers hold the table lock (Draw takes it).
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

// The Cairo fill rule of ALTERNATE or WINDING.
cairo_fill_rule_t FillRuleOf(int polyFillMode);

// Adds a closed ring through the pixel centres of the points to the path.
void RingPath(cairo_t* cr, const POINT* points, int count);

// Adds the rings of a region to the path, with its fill rule.
void RegionPath(cairo_t* cr, const Region& region);
// Restricts drawing to the DC's clip region, if it has one.
void ApplyClip(cairo_t* cr, const DeviceContext& dc);

// Fills the current path with the brush, by the fill rule already set; false
// (and nothing painted) for a hollow brush. A hatch brush paints its lines
// over the DC's background colour, or over what is there when the DC's
// background mode is transparent. With preserve the path stays for a
// following stroke.
bool FillPath(Table& table, cairo_t* cr, const Brush& brush, const DeviceContext& dc, bool preserve);

// Runs body(table, dc, cr) on the DC's Cairo context under the table lock,
// with the state saved and the clip applied; 0 for a handle that names no
// DC, else whether body succeeded.
template <class Body>
int Draw(HDC handle, Body&& body) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return 0;
  cairo_t* cr = ContextOf(table, *dc);
  if (!cr) return 0;
  cairo_save(cr);
  ApplyClip(cr, *dc);
  bool done = body(table, *dc, cr);
  cairo_restore(cr);
  return done ? 1 : 0;
}

}  // namespace gdi
