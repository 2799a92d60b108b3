// Scattered point files, three numbers a line and by columns: the input is
// the file; for the columns form its first four bytes choose the x, y and
// value columns and the first row (as signed bytes, so columns may be
// negative).
#include <cstdint>
#include <cstdlib>

#include "control/zarvo_ids.h"
#include "fuzz_support.h"
#include "platform/com/bstr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Automation control(CLSID_Zarvo);
  control.Call("InitialRandomIIDW", {Variant::I4(10), Variant::I4(8), Variant::R4(0.7f), Variant::I4(1)});
  Variant added;
#ifdef ZARVO_FUZZ_COLUMNS
  if (size < 4) return 0;
  const auto column = [&](int i) { return Variant::I4(static_cast<int8_t>(data[i])); };
  BSTR path = SysAllocString(fuzz::WriteScratch("columns.txt", data + 4, size - 4).c_str());
  control.Call("AddRandomPntFromFileWithColN", {column(0), column(1), column(2), column(3), Ref(path)},
               &added);
#else
  BSTR path = SysAllocString(fuzz::WriteScratch("points.txt", data, size).c_str());
  control.Call("AddRandomPointsFromFile", {Ref(path)}, &added);
#endif
  SysFreeString(path);
  // The samples read must leave finite extents that contain each other.
  float e[4] = {0, 0, 0, 0};
  control.Call("GetMinMaxXYFromRandomPoints", {Ref(e[0]), Ref(e[1]), Ref(e[2]), Ref(e[3])});
  if (added.vt == VT_I4 && added.lVal > 0 && !(e[0] <= e[1] && e[2] <= e[3])) std::abort();
  return 0;
}
