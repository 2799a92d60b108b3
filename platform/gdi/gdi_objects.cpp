/*
 * Keeps the process-wide map from handles to drawing objects and gives each device context its
 * Cairo context on demand. Nothing here takes the lock, so callers hold the table's mutex
 * throughout. ContextOf creates the context on first use, on the surface TargetOf picks, and
 * caches it in the DC. DropContext must follow a change of target, or drawing would continue on
 * the old surface.
 */
#include "platform/gdi/gdi_objects.h"

#include <climits>

namespace gdi {

Table& Table::Instance() {
  static Table table;
  return table;
}

Table::Table() {
  // A stock handle is its index plus 1, which keeps 0 free to mean no object.
  objects_[1 + WHITE_BRUSH] = Brush{false, RGB(255, 255, 255), -1};
  objects_[1 + LTGRAY_BRUSH] = Brush{false, RGB(192, 192, 192), -1};
  objects_[1 + GRAY_BRUSH] = Brush{false, RGB(128, 128, 128), -1};
  objects_[1 + DKGRAY_BRUSH] = Brush{false, RGB(64, 64, 64), -1};
  objects_[1 + BLACK_BRUSH] = Brush{false, RGB(0, 0, 0), -1};
  objects_[1 + NULL_BRUSH] = Brush{true, 0, -1};
  objects_[1 + WHITE_PEN] = Pen{PS_SOLID, 1, RGB(255, 255, 255)};
  objects_[1 + BLACK_PEN] = Pen{PS_SOLID, 1, RGB(0, 0, 0)};
  objects_[1 + NULL_PEN] = Pen{PS_NULL, 1, 0};
}

int32_t Table::Add(Object object) {
  // Handles are not reused soon, so a stale handle finds nothing rather than
  // somebody else's object.
  while (objects_.count(next_)) next_ = next_ == INT32_MAX ? 100 : next_ + 1;
  int32_t handle = next_;
  next_ = next_ == INT32_MAX ? 100 : next_ + 1;
  objects_.emplace(handle, std::move(object));
  return handle;
}

Object* Table::Find(int32_t handle) {
  auto it = objects_.find(handle);
  return it == objects_.end() ? nullptr : &it->second;
}

// Erases only the entry. The objects hold plain Cairo pointers, so surfaces and contexts must be
// released separately.
void Table::Remove(int32_t handle) {
  if (!IsStock(handle)) objects_.erase(handle);
}

cairo_surface_t* TargetOf(Table& table, DeviceContext& dc) {
  if (!dc.memory) return dc.image;
  Bitmap* bitmap = table.FindAs<Bitmap>(dc.bitmap);
  return bitmap ? bitmap->surface : nullptr;
}

cairo_t* ContextOf(Table& table, DeviceContext& dc) {
  if (!dc.cr) {
    cairo_surface_t* target = TargetOf(table, dc);
    if (!target) return nullptr;
    dc.cr = cairo_create(target);
  }
  return dc.cr;
}

void DropContext(DeviceContext& dc) {
  if (dc.cr) cairo_destroy(dc.cr);
  dc.cr = nullptr;
}

void SetSourceColour(cairo_t* cr, COLORREF colour) {
  cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}

}  // namespace gdi
