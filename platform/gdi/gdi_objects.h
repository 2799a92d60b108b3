// The handle table behind the drawing API: what each handle stands for.
// Internal to platform/gdi.
#pragma once

#include <cairo.h>

#include <map>
#include <mutex>
#include <variant>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi {

struct Pen {
  int style;
  int width;
  COLORREF colour;
};

struct Brush {
  bool hollow;
  COLORREF colour;
  int hatch;  // -1 for a solid brush
};

struct Region {
  std::vector<POINT> points;
  std::vector<int> counts;  // points per ring
  int mode;                 // ALTERNATE or WINDING
};

struct Bitmap {
  cairo_surface_t* surface;  // owned
  HDC selectedInto = 0;
};

struct DeviceContext {
  bool memory;             // a memory DC draws into its selected bitmap
  cairo_surface_t* image;  // owned by an image DC; null for a memory DC
  HBITMAP bitmap = 0;      // the selected bitmap of a memory DC
  HBITMAP defaultBitmap = 0;
  HPEN pen = 0;
  HBRUSH brush = 0;
  COLORREF textColour = 0;
  COLORREF backColour = 0xFFFFFF;
  int backMode = OPAQUE;
  int polyFillMode = ALTERNATE;
  Region clip{};  // no rings: no clip
  POINT position{0, 0};
  cairo_t* cr = nullptr;  // on the current target surface
};

using Object = std::variant<Pen, Brush, Bitmap, Region, DeviceContext>;

// All access goes through the one table under its lock.
class Table {
 public:
  static Table& Instance();

  std::mutex& Mutex() { return mutex_; }
  int32_t Add(Object object);
  Object* Find(int32_t handle);
  template <class T>
  T* FindAs(int32_t handle) {
    Object* o = Find(handle);
    return o ? std::get_if<T>(o) : nullptr;
  }
  void Remove(int32_t handle);

  // Stock objects have the handles 1 to 9 and are never removed.
  static bool IsStock(int32_t handle) { return handle >= 1 && handle <= 9; }

 private:
  Table();
  std::mutex mutex_;
  std::map<int32_t, Object> objects_;
  int32_t next_ = 100;
};

// The surface a DC draws on now, and a Cairo context set up for it.
cairo_surface_t* TargetOf(Table& table, DeviceContext& dc);
cairo_t* ContextOf(Table& table, DeviceContext& dc);
void DropContext(DeviceContext& dc);

void SetSourceColour(cairo_t* cr, COLORREF colour);

}  // namespace gdi
