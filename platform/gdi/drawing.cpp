// Lines, polylines, polygons and rectangles with the selected pen and brush,
// and filled regions.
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

// The reference points into the table or at the static fallback, so use it only while the table
// lock is held. A DC whose pen is still 0 gets the fallback too, as no object has handle 0.
const Pen& PenOf(Table& table, const DeviceContext& dc) {
  static const Pen fallback{PS_SOLID, 1, 0};
  const Pen* pen = table.FindAs<Pen>(dc.pen);
  return pen ? *pen : fallback;
}

// Takes a handle rather than a DC so that FillRect and FillRgn can pass a brush that is not
// selected.
const Brush& BrushOf(Table& table, HBRUSH handle) {
  static const Brush fallback{false, RGB(255, 255, 255), -1};
  const Brush* brush = table.FindAs<Brush>(handle);
  return brush ? *brush : fallback;
}

// Call this before building on its result: a null pen returns false with the context untouched,
// and the caller must then skip the stroke. What it sets lasts until Draw restores the state.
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
      case PS_DASH:
        pattern = dash, count = 2;
        break;
      case PS_DOT:
        pattern = dot, count = 2;
        break;
      case PS_DASHDOT:
        pattern = dashDot, count = 4;
        break;
      case PS_DASHDOTDOT:
        pattern = dashDotDot, count = 6;
        break;
      default:
        break;
    }
  }
  // A count of 0 switches dashing off, which is how solid pens and wide styled pens come out
  // unbroken.
  cairo_set_dash(cr, pattern, count, 0);
  // Round caps would lengthen each dash by half the line width at both ends: a 3 on, 3 off dot at
  // width 1 would become 4 on, 2 off. Only wide lines, which are undashed, get round ends.
  cairo_set_line_cap(cr, pattern || pen.width <= 1 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
  return true;
}

cairo_fill_rule_t FillRuleOf(int polyFillMode) {
  return polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
}

// Reads points[0] unchecked, so count must be at least 1; PolyPolygon and CreatePolyPolygonRgn
// refuse shorter rings beforehand. Each call starts a new subpath, so rings accumulate until a
// fill, clip or cairo_new_path.
void RingPath(cairo_t* cr, const POINT* points, int count) {
  cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
  for (int i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
  cairo_close_path(cr);
}

// The rings lie one after another in a single point array. With counts {4, 3} the second ring
// starts at points[4].
void RegionPath(cairo_t* cr, const Region& region) {
  cairo_set_fill_rule(cr, FillRuleOf(region.mode));
  size_t first = 0;
  for (int count : region.counts) {
    RingPath(cr, region.points.data() + first, count);
    first += static_cast<size_t>(count);
  }
}

// cairo_clip intersects with the clip in force and uses up the path. Only cairo_restore widens it
// again, so this has to run after cairo_save, as in Draw. The region's fill rule stays set on the
// context afterwards.
void ApplyClip(cairo_t* cr, const DeviceContext& dc) {
  if (dc.clip.counts.empty()) return;
  RegionPath(cr, dc.clip);
  cairo_clip(cr);
}

namespace {

// Whether pixel (x, y) of the 8 × 8 tile of a hatch style carries a line.
bool HatchCovers(int hatch, int x, int y) {
  const bool horizontal = y == 0, vertical = x == 0;
  // Both diagonals continue across tile borders: down leaves at (7, 7) and enters the next tile at
  // (0, 0).
  const bool down = x == y, up = x + y == 7;
  switch (hatch) {
    case HS_HORIZONTAL:
      return horizontal;
    case HS_VERTICAL:
      return vertical;
    case HS_FDIAGONAL:
      return down;
    case HS_BDIAGONAL:
      return up;
    case HS_CROSS:
      return horizontal || vertical;
    default:
      return down || up;  // HS_DIAGCROSS
  }
}

// The hatch as a repeating tile anchored at the picture's origin; pixels off
// the lines hold the background colour, or nothing when it is transparent.
cairo_pattern_t* HatchPattern(const Brush& brush, const DeviceContext& dc) {
  constexpr int kTile = 8;
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTile, kTile);
  // Cairo needs a flush before its pixels are touched directly and cairo_surface_mark_dirty
  // afterwards, or it may work from stale contents.
  cairo_surface_flush(tile);
  unsigned char* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  // COLORREF keeps red in the low byte, while ARGB32 keeps it in bits 16 to 23 below the alpha.
  // Pure red 0x000000FF becomes 0xFFFF0000.
  auto opaque = [](COLORREF c) {
    return 0xFF000000u | (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
  };
  const uint32_t line = opaque(brush.colour);
  const uint32_t back = dc.backMode == OPAQUE ? opaque(dc.backColour) : 0u;
  for (int y = 0; y < kTile; ++y) {
    // The stride counts bytes, so the row address is worked out on the byte pointer before the
    // cast.
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < kTile; ++x) row[x] = HatchCovers(brush.hatch, x, y) ? line : back;
  }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  // The pattern holds its own reference to the tile, so this only gives up ours.
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  return pattern;
}

}  // namespace

// A hollow brush returns before the path is consumed, even without preserve, so a caller that may
// meet one has to clear the path itself.
bool FillPath(Table&, cairo_t* cr, const Brush& brush, const DeviceContext& dc, bool preserve) {
  if (brush.hollow) return false;
  // Style 0 is a real hatch (HS_HORIZONTAL), hence the test for >= 0 with -1 meaning solid.
  if (brush.hatch >= 0) {
    cairo_pattern_t* pattern = HatchPattern(brush, dc);
    cairo_set_source(cr, pattern);
    // cairo_set_source took a reference, so the pattern lives as long as the context uses it.
    cairo_pattern_destroy(pattern);
  } else {
    SetSourceColour(cr, brush.colour);
  }
  if (preserve)
    cairo_fill_preserve(cr);
  else
    cairo_fill(cr);
  return true;
}

}  // namespace gdi

namespace {

using gdi::Draw;

// Leaves the path open, unlike RingPath, so a polyline gets no segment back to its start. Needs at
// least one point.
void PathThroughCentres(cairo_t* cr, const POINT* points, int count) {
  cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
  for (int i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
}

}  // namespace

// Locks the table itself instead of going through Draw, because changing the position needs no
// Cairo context.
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
    // The position moves even when a null pen drew nothing, so the next LineTo starts from here.
    dc.position = {x, y};
    return true;
  });
}

// Neither reads nor moves the DC's current position.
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

// Both modes are nonzero, so a result of 0 can only mean failure. Existing regions are unaffected,
// as they carry their own mode.
int SetPolyFillMode(HDC handle, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return 0;
  int previous = dc->polyFillMode;
  dc->polyFillMode = mode;
  return previous;
}

int Polygon(HDC handle, const POINT* points, int count) { return PolyPolygon(handle, points, &count, 1); }

// The points of all rings follow one another, so the caller must supply as many as the counts add
// up to. Every count is checked before drawing starts, so one bad ring means nothing is painted.
int PolyPolygon(HDC handle, const POINT* points, const int* counts, int polygons) {
  if (!points || !counts || polygons < 1) return 0;
  for (int i = 0; i < polygons; ++i)
    if (counts[i] < 2) return 0;
  return Draw(handle, [&](Table& table, DeviceContext& dc, cairo_t* cr) {
    // Has to be set here, since a clip region may have left its own fill rule on the context.
    cairo_set_fill_rule(cr, gdi::FillRuleOf(dc.polyFillMode));
    // The increment adds counts[i] to first before i moves on; swapped, it would skip by the wrong
    // ring's length.
    for (int i = 0, first = 0; i < polygons; first += counts[i], ++i)
      gdi::RingPath(cr, points + first, counts[i]);
    // Filled first with the path kept, so the outline is stroked over the fill's edge.
    gdi::FillPath(table, cr, gdi::BrushOf(table, dc.brush), dc, true);
    if (gdi::ApplyPen(cr, gdi::PenOf(table, dc))) cairo_stroke(cr);
    // With a null pen the path is still there. cairo_save does not cover the path, so it would
    // otherwise leak into the DC's next drawing call.
    cairo_new_path(cr);
    return true;
  });
}

// The right and bottom edges are exclusive: (0, 0, 10, 5) fills columns 0 to 9 and rows 0 to 4,
// and a one-pixel outline runs from 0.5 to 9.5 and 0.5 to 4.5, over the outermost of those pixels.
int Rectangle(HDC handle, int left, int top, int right, int bottom) {
  return Draw(handle, [&](Table& table, DeviceContext& dc, cairo_t* cr) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    gdi::FillPath(table, cr, gdi::BrushOf(table, dc.brush), dc, false);
    // A hollow brush leaves the fill rectangle in the path, and the stroke below would outline it
    // as well.
    cairo_new_path(cr);
    // At a width or height of 1 the outline rectangle would shrink to size 0, so such shapes are
    // only filled.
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
    // Checked here because BrushOf would quietly replace a bad handle with white.
    if (!table.FindAs<Brush>(brush)) return false;
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    gdi::FillPath(table, cr, gdi::BrushOf(table, brush), dc, false);
    cairo_new_path(cr);
    return true;
  });
}

int Draw3dRect(HDC handle, const RECT* rect, COLORREF topLeft, COLORREF bottomRight) {
  if (!rect) return 0;
  return Draw(handle, [&](Table&, DeviceContext&, cairo_t* cr) {
    const int x = rect->left, y = rect->top;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    // An empty or reversed rectangle counts as success with nothing drawn.
    if (w <= 0 || h <= 0) return true;
    gdi::SetSourceColour(cr, topLeft);
    // The top and left strips stop one pixel short, leaving the top-right and bottom-left corners
    // to the second colour.
    cairo_rectangle(cr, x, y, w - 1, 1);
    cairo_rectangle(cr, x, y, 1, h - 1);
    cairo_fill(cr);
    gdi::SetSourceColour(cr, bottomRight);
    cairo_rectangle(cr, x + w - 1, y, 1, h);
    cairo_rectangle(cr, x, y + h - 1, w, 1);
    cairo_fill(cr);
    return true;
  });
}

HRGN CreatePolygonRgn(const POINT* points, int count, int mode) {
  return CreatePolyPolygonRgn(points, &count, 1, mode);
}

// The points are copied, so the caller may free its arrays afterwards. A ring needs 3 points here,
// whereas PolyPolygon accepts 2.
HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int mode) {
  if (!points || !counts || polygons < 1 || (mode != ALTERNATE && mode != WINDING)) return 0;
  gdi::Region region{{}, std::vector<int>(counts, counts + polygons), mode};
  size_t total = 0;
  for (int count : region.counts) {
    if (count < 3) return 0;
    total += static_cast<size_t>(count);
  }
  region.points.assign(points, points + total);
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  return table.Add(std::move(region));
}

// Only stores the clip; Draw applies it anew on each call. An unknown region handle leaves the
// earlier clip in place.
int SelectClipRgn(HDC handle, HRGN region) {
  Table& table = Table::Instance();
  std::lock_guard lock(table.Mutex());
  DeviceContext* dc = table.FindAs<DeviceContext>(handle);
  if (!dc) return 0;
  if (region == 0) {
    dc->clip = gdi::Region{};
    return 1;
  }
  const gdi::Region* shape = table.FindAs<gdi::Region>(region);
  if (!shape) return 0;
  dc->clip = *shape;
  return 1;
}

// Fills by the region's own mode, not the DC's polygon fill mode, and draws no outline.
int FillRgn(HDC handle, HRGN region, HBRUSH brush) {
  return Draw(handle, [&](Table& table, DeviceContext& dc, cairo_t* cr) {
    const gdi::Region* shape = table.FindAs<gdi::Region>(region);
    if (!shape || !table.FindAs<Brush>(brush)) return false;
    gdi::RegionPath(cr, *shape);
    gdi::FillPath(table, cr, gdi::BrushOf(table, brush), dc, false);
    return true;
  });
}
