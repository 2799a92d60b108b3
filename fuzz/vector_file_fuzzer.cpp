// Vector sample files: four numbers a line (x, y, u, v). The samples read
// give the speed range.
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
  control.Call("InitialVector2D",
               {Variant::I4(20), Variant::I4(8), Variant::R4(0), Variant::R4(0.3f), Variant::I4(4),
                Variant::I4(10), Variant::I4(2), Variant::I4(3), Variant::Str("IIDW")});
  BSTR path = SysAllocString(fuzz::WriteScratch("vectors.txt", data, size).c_str());
  Variant added;
  control.Call("AddRandomVectorPointsFromFile", {Ref(path)}, &added);
  SysFreeString(path);
  float low = 0, high = 0;
  control.Call("GetSpeedMinMax", {Ref(low), Ref(high)});
  return 0;
}
