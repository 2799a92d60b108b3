// Frame point files: "border" and "hole" lines open frames, the lines
// after them give vertices of two numbers (x, y) or three (x, y, value).
// The frames read are then asked about points, and cut the lines of a
// small calculated grid.
#include <cstdint>

#include "control/zarvo_ids.h"
#include "fuzz_support.h"
#include "platform/com/bstr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Automation control(CLSID_Zarvo);
  control.Call("Initial", {Variant::I4(4), Variant::I4(4), Variant::R8(1.0), Variant::I2(0), Variant::I2(0)});
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      control.Call("AddPoint",
                   {Variant::I4(r), Variant::I4(c), Variant::R8(c), Variant::R8(r), Variant::R8(r + c)});
  control.Call("Calculate", {Variant::I4(0), Variant::I4(0)});
  BSTR path = SysAllocString(fuzz::WriteScratch("frames.txt", data, size).c_str());
  control.Call("AddFrmCtrlPointFromTXTFile", {Variant::Str(BstrView(path))});
  SysFreeString(path);
  Variant inside;
  control.Call("pip", {Variant::R4(1.5f), Variant::R4(1.5f)}, &inside);
  int32_t frame = 0, inner = 0;
  control.Call("GetRandomPointCountInFrm", {Ref(frame), Ref(inner)});
  control.Call("CutLinesAlongFrame");
  control.Call("CutPolygonsAlongFrame");
  return 0;
}
