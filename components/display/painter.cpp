/*
 * Draws polylines and filled rings through GDI, and limits drawing to rings with a clip region.
 * Pens and brushes sit in scope objects that restore the DC on return; fills and clips share one
 * flattening of the rings. Nothing to draw counts as success, but nothing to clip to leaves the
 * clip unset and not ok.
 */
#include "components/display/painter.h"

namespace display {

namespace {

// Selects a drawing object into the DC and restores the old one at the end.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(object ? SelectObject(dc, object) : 0) {}
  ~Selected() {
    // The old object goes back first, as GDI does not delete a pen or brush still selected into a
    // DC.
    if (old_) SelectObject(dc_, old_);
    if (object_) DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  bool ok() const { return old_ != 0; }

 private:
  HDC dc_;
  HGDIOBJ object_, old_;
};

struct FlatRings {
  std::vector<POINT> points;
  std::vector<int> counts;
};

// Rings of 4, 2 and 3 points give 7 points and counts {4, 3}: fewer than three points enclose no
// area.
FlatRings Flatten(const std::vector<PixelRing>& rings) {
  FlatRings flat;
  for (const PixelRing& ring : rings) {
    if (ring.size() < 3) continue;
    flat.points.insert(flat.points.end(), ring.begin(), ring.end());
    flat.counts.push_back(static_cast<int>(ring.size()));
  }
  return flat;
}

}  // namespace

bool DrawPolyline(HDC dc, const PixelRing& points, int32_t colour, int32_t width) {
  if (points.size() < 2) return true;
  Selected pen(dc, CreatePen(PS_SOLID, width, static_cast<COLORREF>(colour)));
  return pen.ok() && Polyline(dc, points.data(), static_cast<int>(points.size()));
}

bool FillRings(HDC dc, const std::vector<PixelRing>& rings, int32_t fill, int32_t border, int32_t hatch) {
  const FlatRings flat = Flatten(rings);
  if (flat.counts.empty()) return true;
  const COLORREF fillColour = static_cast<COLORREF>(fill);
  // Styles 0 to 5 hatch; another value, such as -1 or 6, fills solid.
  Selected brush(dc, hatch >= HS_HORIZONTAL && hatch <= HS_DIAGCROSS ? CreateHatchBrush(hatch, fillColour)
                                                                     : CreateSolidBrush(fillColour));
  Selected pen(dc, CreatePen(PS_SOLID, 1, static_cast<COLORREF>(border)));
  if (!brush.ok() || !pen.ok()) return false;
  const int oldMode = SetPolyFillMode(dc, ALTERNATE);
  const bool done =
      PolyPolygon(dc, flat.points.data(), flat.counts.data(), static_cast<int>(flat.counts.size()));
  // Zero means that setting the mode failed, so there is none to put back.
  if (oldMode) SetPolyFillMode(dc, oldMode);
  return done;
}

ClipToRings::ClipToRings(HDC dc, const std::vector<PixelRing>& rings) : dc_(dc) {
  const FlatRings flat = Flatten(rings);
  if (flat.counts.empty()) return;
  HRGN region = CreatePolyPolygonRgn(flat.points.data(), flat.counts.data(),
                                     static_cast<int>(flat.counts.size()), ALTERNATE);
  ok_ = region && SelectClipRgn(dc, region);
  // SelectClipRgn works on a copy, so the region is freed here even when it was selected.
  if (region) DeleteObject(region);
}

ClipToRings::~ClipToRings() {
  if (ok_) SelectClipRgn(dc_, 0);
}

}  // namespace display
