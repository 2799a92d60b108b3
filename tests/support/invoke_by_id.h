// Calls of a method by DISPID as a late-binding host makes them, for the
// tests and the fuzz targets.
#pragma once

#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

// Invokes a method by DISPID; arguments in their natural order. On
// DISP_E_EXCEPTION *scode (when given) receives the carried code.
HRESULT InvokeById(IDispatch* control, DISPID id, std::vector<Variant> args, Variant* result = nullptr,
                   SCODE* scode = nullptr);

// A by-reference argument pointing at v.
inline Variant Ref(int32_t& v) { return Variant::ByRef(VT_I4, &v); }
inline Variant Ref(float& v) { return Variant::ByRef(VT_R4, &v); }
inline Variant Ref(double& v) { return Variant::ByRef(VT_R8, &v); }
inline Variant Ref(BSTR& v) { return Variant::ByRef(VT_BSTR, &v); }
