// The dispatch map: a table of {name, DISPID, member function}. One adapter
// turns a member function's C++ signature into the argument checks and
// conversions of IDispatch::Invoke, so no method unpacks VARIANTs by hand.
// A class whose interface is declared in a type library lists only the
// members it implements; the map answers every other declared method itself.
//
// Parameter types: short (I2), int (I4), float (R4), double (R8), bool (BOOL),
// BSTR or const BSTR& (BSTR), and pointers to them for the by-reference forms
// (PI2, PI4, PR4, PR8, PBOOL, PBSTR). Results: void, short, int, float,
// double, bool and BSTR (the method hands over a string it allocated).
// By-value arguments are coerced as VariantChangeType does; by-reference
// arguments must carry exactly the declared type.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/dispatch_exception.h"
#include "platform/com/type_library.h"
#include "platform/com/variant.h"

struct DispatchEntry {
  std::string_view name;
  DISPID dispid;
  VARTYPE result;  // VT_EMPTY for none
  std::span<const VARTYPE> params;
  HRESULT (*invoke)
  (const DispatchEntry& entry, void* object, DISPPARAMS* params, VARIANT* result, UINT* argError);

  // Checks and converts the arguments and calls the member on object; an
  // exception from the member comes back out of here.
  HRESULT Invoke(void* object, DISPPARAMS* params, VARIANT* result, UINT* argError) const {
    return invoke(*this, object, params, result, argError);
  }
};

namespace dispatch_detail {

template <class T>
struct ByValue {
  Variant converted;
  HRESULT Load(const VARIANT& v, VARTYPE vt) { return VariantChangeType(&converted, &v, vt); }
};

template <class T>
struct Arg;

template <>
struct Arg<short> : ByValue<short> {
  static constexpr VARTYPE vt = VT_I2;
  HRESULT Load(const VARIANT& v) { return ByValue::Load(v, vt); }
  short Get() { return converted.iVal; }
};
template <>
struct Arg<int> : ByValue<int> {
  static constexpr VARTYPE vt = VT_I4;
  HRESULT Load(const VARIANT& v) { return ByValue::Load(v, vt); }
  int Get() { return converted.lVal; }
};
template <>
struct Arg<float> : ByValue<float> {
  static constexpr VARTYPE vt = VT_R4;
  HRESULT Load(const VARIANT& v) { return ByValue::Load(v, vt); }
  float Get() { return converted.fltVal; }
};
template <>
struct Arg<double> : ByValue<double> {
  static constexpr VARTYPE vt = VT_R8;
  HRESULT Load(const VARIANT& v) { return ByValue::Load(v, vt); }
  double Get() { return converted.dblVal; }
};
template <>
struct Arg<bool> : ByValue<bool> {
  static constexpr VARTYPE vt = VT_BOOL;
  HRESULT Load(const VARIANT& v) { return ByValue::Load(v, vt); }
  bool Get() { return converted.boolVal != VARIANT_FALSE; }
};
template <>
struct Arg<BSTR> : ByValue<BSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
  HRESULT Load(const VARIANT& v) { return ByValue::Load(v, vt); }
  BSTR& Get() { return converted.bstrVal; }
};

// By reference: the member writes straight into the caller's variable.
template <class T, VARTYPE Vt, VARTYPE Alias = Vt>
struct ByRef {
  static constexpr VARTYPE vt = Vt | VT_BYREF;
  T* target = nullptr;
  HRESULT Load(const VARIANT& v) {
    if ((v.vt != vt && v.vt != (Alias | VT_BYREF)) || !v.byref) return DISP_E_TYPEMISMATCH;
    target = static_cast<T*>(v.byref);
    return S_OK;
  }
  T* Get() { return target; }
};
template <>
struct Arg<short*> : ByRef<int16_t, VT_I2> {};
template <>
struct Arg<int*> : ByRef<int32_t, VT_I4, VT_INT> {};
template <>
struct Arg<float*> : ByRef<float, VT_R4> {};
template <>
struct Arg<double*> : ByRef<double, VT_R8> {};
template <>
struct Arg<BSTR*> : ByRef<BSTR, VT_BSTR> {};

// A by-reference BOOL is a VARIANT_BOOL; the member sees a bool and the
// caller's variable gets VARIANT_TRUE or VARIANT_FALSE afterwards.
template <>
struct Arg<bool*> {
  static constexpr VARTYPE vt = VT_BOOL | VT_BYREF;
  VARIANT_BOOL* target = nullptr;
  bool value = false;
  HRESULT Load(const VARIANT& v) {
    if (v.vt != vt || !v.pboolVal) return DISP_E_TYPEMISMATCH;
    target = v.pboolVal;
    value = *target != VARIANT_FALSE;
    return S_OK;
  }
  bool* Get() { return &value; }
  ~Arg() {
    if (target) *target = value ? VARIANT_TRUE : VARIANT_FALSE;
  }
};

template <class A>
using ArgOf = Arg<std::remove_cvref_t<A>>;

template <class R>
struct Result;
template <>
struct Result<void> {
  static constexpr VARTYPE vt = VT_EMPTY;
};
template <>
struct Result<short> {
  static constexpr VARTYPE vt = VT_I2;
  static void Store(VARIANT* out, short v) { out->iVal = v; }
};
template <>
struct Result<int> {
  static constexpr VARTYPE vt = VT_I4;
  static void Store(VARIANT* out, int v) { out->lVal = v; }
};
template <>
struct Result<float> {
  static constexpr VARTYPE vt = VT_R4;
  static void Store(VARIANT* out, float v) { out->fltVal = v; }
};
template <>
struct Result<double> {
  static constexpr VARTYPE vt = VT_R8;
  static void Store(VARIANT* out, double v) { out->dblVal = v; }
};
template <>
struct Result<bool> {
  static constexpr VARTYPE vt = VT_BOOL;
  static void Store(VARIANT* out, bool v) { out->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }
};
template <>
struct Result<BSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
  static void Store(VARIANT* out, BSTR v) { out->bstrVal = v; }
};

template <class F>
struct Member;
template <class C, class R, class... A>
struct Member<R (C::*)(A...)> {
  using ResultType = R;
  static constexpr size_t arity = sizeof...(A);
  using Holders = std::tuple<ArgOf<A>...>;
  static constexpr std::array<VARTYPE, sizeof...(A)> params{ArgOf<A>::vt...};
};

template <class T, auto M, size_t... I>
HRESULT Call(void* object, DISPPARAMS* dp, VARIANT* result, UINT* argError, std::index_sequence<I...>) {
  using Traits = Member<decltype(M)>;
  using R = typename Traits::ResultType;
  typename Traits::Holders holders;
  constexpr UINT count = sizeof...(I);
  HRESULT hr = S_OK;
  // Argument I of the C++ signature sits at rgvarg[count - 1 - I].
  [[maybe_unused]] auto load = [&](auto& holder, UINT index) {
    if (FAILED(hr)) return;
    hr = holder.Load(dp->rgvarg[count - 1 - index]);
    if (FAILED(hr) && argError) *argError = count - 1 - index;
  };
  (load(std::get<I>(holders), static_cast<UINT>(I)), ...);
  if (FAILED(hr)) return hr;

  T* self = static_cast<T*>(object);
  if constexpr (std::is_void_v<R>) {
    (self->*M)(std::get<I>(holders).Get()...);
    if (result) VariantInit(result);
  } else {
    R value = (self->*M)(std::get<I>(holders).Get()...);
    if (result) {
      VariantInit(result);
      result->vt = Result<R>::vt;
      Result<R>::Store(result, value);
    } else if constexpr (std::is_same_v<R, BSTR>) {
      SysFreeString(value);
    }
  }
  return S_OK;
}

template <class T, auto M>
HRESULT Invoke(const DispatchEntry&, void* object, DISPPARAMS* dp, VARIANT* result, UINT* argError) {
  using Traits = Member<decltype(M)>;
  if (!dp) return E_POINTER;
  if (dp->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (dp->cArgs != Traits::arity) return DISP_E_BADPARAMCOUNT;
  return Call<T, M>(object, dp, result, argError, std::make_index_sequence<Traits::arity>());
}

}  // namespace dispatch_detail

// One entry of a dispatch map of class T.
template <class T, auto M>
constexpr DispatchEntry DispMethod(std::string_view name, DISPID dispid) {
  using Traits = dispatch_detail::Member<decltype(M)>;
  return DispatchEntry{name, dispid, dispatch_detail::Result<typename Traits::ResultType>::vt,
                       std::span<const VARTYPE>(Traits::params), &dispatch_detail::Invoke<T, M>};
}

#define DISP_FUNCTION(Class, Name, Id) DispMethod<Class, &Class::Name>(#Name, Id)

// A dispatch map: its entries in DISPID order.
class DispatchMap {
 public:
  // Exactly the given entries.
  explicit DispatchMap(std::span<const DispatchEntry> entries);

  // One entry per method that `declared` lists: the implemented entry of its
  // DISPID, or, where the class implements none, an entry that checks the
  // call's arguments against the declared signature and then ends with an
  // automation exception carrying E_NOTIMPL. An implemented entry whose name
  // or signature differs from its declaration answers E_UNEXPECTED instead of
  // running; one at a DISPID that is not declared is left out.
  DispatchMap(std::span<const DispatchEntry> implemented, InterfaceInfo declared);

  // The map of the interface dispatchIid of a type library's text, as above,
  // with the methods of `differences` (method lines of the type library's
  // text) in place of the declared ones where the map answers otherwise than
  // the type library says. When either text does not parse or the library
  // has no such interface, the map holds the implemented entries alone.
  static DispatchMap FromTypeLibrary(std::span<const DispatchEntry> implemented, std::string_view typeLibrary,
                                     REFIID dispatchIid, std::string_view differences = {});

  // The entries point into the map.
  DispatchMap(const DispatchMap&) = delete;
  DispatchMap& operator=(const DispatchMap&) = delete;

  std::span<const DispatchEntry> Entries() const { return entries_; }
  const DispatchEntry* Find(DISPID dispid) const;
  const DispatchEntry* Find(std::string_view name) const;  // case-insensitive

 private:
  InterfaceInfo declared_;
  std::vector<std::vector<VARTYPE>> declaredParams_;  // per declared method
  std::vector<DispatchEntry> entries_;
};
