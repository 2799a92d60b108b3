/*
 * Initialises, frees, copies and converts VARIANT values, and builds the owning Variant wrappers.
 * The tag vt decides which union member is valid, and VT_BYREF marks a pointer to a value that the
 * variant does not own. VariantChangeType brings its source to a double through NumberOf and
 * stores that in the wanted type, with ToInteger checking the integer ranges; only string to
 * string skips the double.
 */
#include "platform/com/variant.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/c_locale.h"
#include "platform/com/unknown.h"

// Overwrites without freeing, so it is meant for raw memory or for a variant that owns nothing.
void VariantInit(VARIANT* v) {
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_POINTER;
  // The full tag is compared, so a by-reference string (0x4008) falls to default and its target is
  // left alone.
  switch (v->vt) {
    case VT_BSTR:
      SysFreeString(v->bstrVal);
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (v->punkVal) v->punkVal->Release();
      break;
    default:
      break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
  if (!dest || !source) return E_POINTER;
  if (dest == source) return S_OK;
  // The new string or reference is acquired before dest is cleared, since dest may hold the last
  // reference to something that source also names. A by-reference variant copies just its pointer.
  VARIANT copy = *source;
  if (source->vt == VT_BSTR) copy.bstrVal = SysAllocString(BstrView(source->bstrVal));
  if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) source->punkVal->AddRef();
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

namespace {

// The value of a variant as a double, with its dereference; false when the
// variant holds no number.
bool NumberOf(const VARIANT& v, double* out, HRESULT* error) {
  const bool byRef = (v.vt & VT_BYREF) != 0;
  // Tested first because the cases below read through the pointer.
  if (byRef && !v.byref) {
    *error = E_POINTER;
    return false;
  }
  switch (v.vt & ~VT_BYREF) {
    // Empty counts as 0 and is not a type mismatch.
    case VT_EMPTY:
      *out = 0;
      return true;
    case VT_I2:
      *out = byRef ? *v.piVal : v.iVal;
      return true;
    case VT_I4:
    case VT_INT:
      *out = byRef ? *v.plVal : v.lVal;
      return true;
    case VT_R4:
      *out = byRef ? *v.pfltVal : v.fltVal;
      return true;
    case VT_R8:
      *out = byRef ? *v.pdblVal : v.dblVal;
      return true;
    // Any nonzero stored value reads as -1, the number behind VARIANT_TRUE.
    case VT_BOOL:
      *out = (byRef ? *v.pboolVal : v.boolVal) ? -1.0 : 0.0;
      return true;
    case VT_BSTR: {
      std::string text(BstrView(byRef ? *v.pbstrVal : v.bstrVal));
      double value;
      if (!ParseDoubleC(text, &value)) {
        *error = DISP_E_TYPEMISMATCH;
        return false;
      }
      *out = value;
      return true;
    }
    default:
      *error = DISP_E_TYPEMISMATCH;
      return false;
  }
}

HRESULT ToInteger(double value, double lo, double hi, int64_t* out) {
  // NaN would slip through both range comparisons and reach the cast, which is undefined for it.
  if (std::isnan(value)) return DISP_E_OVERFLOW;
  double rounded = std::nearbyint(value);  // half to even under the default rounding mode
  // The range applies after rounding: for VT_I2, 32767.4 becomes 32767 and fits, while 32767.5
  // becomes 32768 and overflows.
  if (rounded < lo || rounded > hi) return DISP_E_OVERFLOW;
  *out = static_cast<int64_t>(rounded);
  return S_OK;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, VARTYPE vt) {
  if (!dest || !source) return E_POINTER;
  // The result is built apart from dest, so a failed conversion leaves dest as it was.
  VARIANT result;
  VariantInit(&result);
  result.vt = vt;
  const VARTYPE from = source->vt & ~VT_BYREF;

  if (vt == VT_BSTR) {
    if (from == VT_BSTR) {
      BSTR text = (source->vt & VT_BYREF) ? *source->pbstrVal : source->bstrVal;
      result.bstrVal = SysAllocString(BstrView(text));
    } else {
      double value;
      HRESULT error = S_OK;
      if (!NumberOf(*source, &value, &error)) return error;
      // A float needs 9 significant digits and a double 17 to read back as the same value.
      result.bstrVal = SysAllocString(FormatDoubleC(value, from == VT_R4 ? 9 : 17));
    }
  } else {
    double value;
    HRESULT error = S_OK;
    // A double holds every 32-bit integer exactly, so the detour loses nothing. The text "12.5"
    // wanted as VT_I4 is read as 12.5 and stored as 12.
    if (!NumberOf(*source, &value, &error)) return error;
    int64_t integer = 0;
    HRESULT hr = S_OK;
    switch (vt) {
      case VT_I2:
        hr = ToInteger(value, INT16_MIN, INT16_MAX, &integer);
        result.iVal = static_cast<int16_t>(integer);
        break;
      case VT_I4:
      case VT_INT:
        hr = ToInteger(value, INT32_MIN, INT32_MAX, &integer);
        result.lVal = static_cast<int32_t>(integer);
        break;
      case VT_R4:
        // Only finite values can overflow; infinities and NaN are carried over into the float.
        if (std::isfinite(value) && std::fabs(value) > FLT_MAX) hr = DISP_E_OVERFLOW;
        result.fltVal = static_cast<float>(value);
        break;
      case VT_R8:
        result.dblVal = value;
        break;
      case VT_BOOL:
        result.boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      default:
        return DISP_E_TYPEMISMATCH;
    }
    if (FAILED(hr)) return hr;
  }
  // What dest held is released only now, after source has been read, so converting a variant in
  // place works. dest must be initialised, because VariantClear acts on its tag.
  if (dest == source) {
    VARIANT old = *dest;
    *dest = result;
    VariantClear(&old);
  } else {
    VariantClear(dest);
    *dest = result;
  }
  return S_OK;
}

std::string VarTypeName(VARTYPE vt) {
  std::string base;
  switch (vt & ~VT_BYREF) {
    case VT_EMPTY:
      base = "EMPTY";
      break;
    case VT_I2:
      base = "I2";
      break;
    case VT_I4:
      base = "I4";
      break;
    case VT_INT:
      base = "INT";
      break;
    case VT_R4:
      base = "R4";
      break;
    case VT_R8:
      base = "R8";
      break;
    case VT_BSTR:
      base = "BSTR";
      break;
    case VT_BOOL:
      base = "BOOL";
      break;
    case VT_DISPATCH:
      base = "DISPATCH";
      break;
    case VT_UNKNOWN:
      base = "UNKNOWN";
      break;
    case VT_ERROR:
      base = "ERROR";
      break;
    case VT_VOID:
      base = "void";
      break;
    default:
      // Types without a name here show their number: VT_NULL gives "VT1".
      base = "VT" + std::to_string(vt & ~VT_BYREF);
      break;
  }
  return (vt & VT_BYREF) ? "P" + base : base;
}

Variant Variant::I2(int16_t v) {
  Variant r;
  r.vt = VT_I2;
  r.iVal = v;
  return r;
}
Variant Variant::I4(int32_t v) {
  Variant r;
  r.vt = VT_I4;
  r.lVal = v;
  return r;
}
Variant Variant::R4(float v) {
  Variant r;
  r.vt = VT_R4;
  r.fltVal = v;
  return r;
}
Variant Variant::R8(double v) {
  Variant r;
  r.vt = VT_R8;
  r.dblVal = v;
  return r;
}
Variant Variant::Bool(bool v) {
  Variant r;
  r.vt = VT_BOOL;
  r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return r;
}
Variant Variant::Str(std::string_view text) {
  Variant r;
  r.vt = VT_BSTR;
  r.bstrVal = SysAllocString(text);
  return r;
}
// target stays the caller's: it must outlive the variant and is not freed by it.
Variant Variant::ByRef(VARTYPE vt, void* target) {
  Variant r;
  r.vt = static_cast<VARTYPE>(vt | VT_BYREF);
  r.byref = target;
  return r;
}
