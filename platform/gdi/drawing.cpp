// Lines, polylines, polygons and rectangles with the selected pen and brush.
// Pixel (x, y) is the unit square whose top-left corner is (x, y); strokes
// run through pixel centres, fills cover whole pixels.
#include <cairo.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/gdi_paint.h"

using gdi::Brush;
using gdi::DeviceContext;
using gdi::Pen;
using gdi::Table;

namespace gdi {

const Pen& PenOf(Table& table, const DeviceContext& dc) {
  static const Pen fallback{PS_SOLID, 1, 0};
  const Pen* pen = table.FindAs<Pen>(dc.pen);
  return pen ? *pen : fallback;
}

const Brush& BrushOf(Table& table, HBRUSH handle) {
  static const Brush fallback{false, RGB(255, 255, 255), -1};
  const Brush* brush = table.FindAs<Brush>(handle);
  return brush ? *brush : fallback;
}

bool ApplyPen(cairo_t* cr, const Pen& pen) {
  if (pen.style == PS_NULL) return false;
  SetSourceColour(cr, pen.colour);
  cairo_set_line_width(cr, pen.width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Styled pens are cosmetic: wider pens draw solid.
  static const double dash[] = {18, 6};
  static const double dot[] = {3, 3};
  static const double dashDot[] = {9, 6, 3, 6};
  static const double dashDotDot[] = {9, 3, 3, 3, 3, 3};
  const double* pattern = nullptr;
  int count = 0;
  if (pen.width <= 1) {
    switch (pen.style) {
      case PS_DASH: pattern = dash, count = 2; break;
      case PS_DOT: pattern = dot, count = 2; break;
      case PS_DASHDOT: pattern = dashDot, count = 4; break;
      case PS_DASHDOTDOT: pattern = dashDotDot, count = 6; break;
      default: break;
    }
  }
  cairo_set_dash(cr, pattern, count, 0);
  cairo_set_line_cap(cr, pattern || pen.width <= 1 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
  return true;
}

bool FillPath(Table&, cairo_t* cr, const Brush& brush, const DeviceContext&, bool preserve) {
  if (brush.hollow) return false;
  SetSourceColour(cr, brush.colour);
  if (preserve) cairo_fill_preserve(cr);
  else cairo_fill(cr);
  return true;
}

}  // namespace gdi

namespace {

template <class Body>
int Draw(HDC handle, Body&& body) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return 0;
  cairo_t* cr = gdi::ContextOf(table, *dc);
  if (!cr) return 0;
  cairo_save(cr);
  bool done = body(table, *dc, cr);
  cairo_restore(cr);
  return done ? 1 : 0;
}

void PathThroughCentres(cairo_t* cr, const POINT* points, int count) {
  cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
  for (int i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
}

}  // namespace

int MoveToEx(HDC handle, int x, int y, POINT* previous) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return 0;
  if (previous) *previous = dc->position;
  dc->position = {x, y};
  return 1;
}

int LineTo(HDC handle, int x, int y) {
  return Draw(handle, [&](Table& table, DeviceContext& dc, cairo_t* cr) {
    if (gdi::ApplyPen(cr, gdi::PenOf(table, dc))) {
      POINT line[2] = {dc.position, {x, y}};
      PathThroughCentres(cr, line, 2);
      cairo_stroke(cr);
    }
    dc.position = {x, y};
    return true;
  });
}

int Polyline(HDC handle, const POINT* points, int count) {
  if (!points || count < 2) return 0;
  return Draw(handle, [&](Table& table, DeviceContext& dc, cairo_t* cr) {
    if (gdi::ApplyPen(cr, gdi::PenOf(table, dc))) {
      PathThroughCentres(cr, points, count);
      cairo_stroke(cr);
    }
    return true;
  });
}

int Polygon(HDC handle, const POINT* points, int count) {
  if (!points || count < 2) return 0;
  return Draw(handle, [&](Table& table, DeviceContext& dc, cairo_t* cr) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    PathThroughCentres(cr, points, count);
    cairo_close_path(cr);
    gdi::FillPath(table, cr, gdi::BrushOf(table, dc.brush), dc, true);
    if (gdi::ApplyPen(cr, gdi::PenOf(table, dc))) cairo_stroke(cr);
    cairo_new_path(cr);
    return true;
  });
}

int Rectangle(HDC handle, int left, int top, int right, int bottom) {
  return Draw(handle, [&](Table& table, DeviceContext& dc, cairo_t* cr) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    gdi::FillPath(table, cr, gdi::BrushOf(table, dc.brush), dc, false);
    cairo_new_path(cr);
    if (right - left >= 2 && bottom - top >= 2 && gdi::ApplyPen(cr, gdi::PenOf(table, dc))) {
      cairo_rectangle(cr, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
      cairo_stroke(cr);
    }
    return true;
  });
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  return Draw(handle, [&](Table& table, DeviceContext& dc, cairo_t* cr) {
    if (!table.FindAs<Brush>(brush)) return false;
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    gdi::FillPath(table, cr, gdi::BrushOf(table, brush), dc, false);
    cairo_new_path(cr);
    return true;
  });
}
