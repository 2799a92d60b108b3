// Automation values: the tagged union that crosses IDispatch::Invoke.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

struct IDispatch;
struct IUnknown;

typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_INT = 22,
  VT_VOID = 24,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  VARTYPE vt;
  union {
    int16_t iVal;
    int32_t lVal;
    int32_t intVal;
    float fltVal;
    double dblVal;
    BSTR bstrVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    int16_t* piVal;
    int32_t* plVal;
    int32_t* pintVal;
    float* pfltVal;
    double* pdblVal;
    BSTR* pbstrVal;
    VARIANT_BOOL* pboolVal;
    void* byref;
  };
};
typedef VARIANT VARIANTARG;

void VariantInit(VARIANT* v);
// Frees what a by-value variant owns (its string or interface) and empties it.
HRESULT VariantClear(VARIANT* v);
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// Converts the value of source (dereferencing a by-reference source) to the
// by-value type vt, as automation coerces arguments: numbers round half to
// even into integers, out-of-range values give DISP_E_OVERFLOW, text that is
// not a number or a type without a conversion gives DISP_E_TYPEMISMATCH.
// Text is parsed and formatted in the C locale.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, VARTYPE vt);

// Name of a variant type as the type library spells it ("I4", "PR8", ...).
std::string VarTypeName(VARTYPE vt);

// Owns one VARIANT.
class Variant : public VARIANT {
 public:
  Variant() { VariantInit(this); }
  Variant(const Variant& other) {
    VariantInit(this);
    VariantCopy(this, &other);
  }
  Variant& operator=(const Variant& other) {
    if (this != &other) VariantCopy(this, &other);
    return *this;
  }
  ~Variant() { VariantClear(this); }

  static Variant I2(int16_t v);
  static Variant I4(int32_t v);
  static Variant R4(float v);
  static Variant R8(double v);
  static Variant Bool(bool v);
  static Variant Str(std::string_view text);
  static Variant ByRef(VARTYPE vt, void* target);
};
