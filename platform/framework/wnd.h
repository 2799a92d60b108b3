// Control containment: a window object that hosts a control created by class
// identifier and calls it by DISPID. A control that was never activated in
// place still serves as a parent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/dispatch_exception.h"
#include "platform/gdi/gdi.h"

namespace zfw {

void AfxEnableControlContainer();

class Wnd {
 public:
  Wnd() = default;
  virtual ~Wnd();
  Wnd(const Wnd&) = delete;
  Wnd& operator=(const Wnd&) = delete;

  // Creates the control through CoCreateInstance and keeps its IDispatch.
  // FALSE when the class cannot be created (the reason in ZcomLastError()).
  virtual BOOL CreateControl(REFCLSID clsid, const char* windowName, DWORD style, const RECT& rect,
                             Wnd* parent, UINT id);
  // Releases the hosted control.
  virtual BOOL DestroyWindow();

  // Calls the hosted control: signature names the argument types in order
  // ("I4 R4 PBSTR"); by-reference types take pointers to the caller's
  // variables. The result (VT_EMPTY for none) is written to *result. An
  // automation exception of the control, or any failed call, is thrown as
  // DispatchException. Without a hosted control nothing happens.
  template <class... Args>
  void InvokeHelper(DISPID dispid, WORD flags, VARTYPE resultType, void* result, std::string_view signature,
                    Args... args);

  IDispatch* ControlDispatch() const { return control_; }
  UINT ControlId() const { return id_; }
  Wnd* Parent() const { return parent_; }

 private:
  void InvokeWith(DISPID dispid, WORD flags, VARTYPE resultType, void* result, std::vector<Variant>& args);
  static std::vector<VARTYPE> ParseSignature(std::string_view signature);

  template <class T>
  static Variant Pack(VARTYPE type, T value);

  IDispatch* control_ = nullptr;
  Wnd* parent_ = nullptr;
  UINT id_ = 0;
};

template <class T>
Variant Wnd::Pack(VARTYPE type, T value) {
  if (type & VT_BYREF) {
    if constexpr (std::is_pointer_v<T>) {
      using Target = std::remove_cv_t<std::remove_pointer_t<T>>;
      constexpr bool matches = std::is_same_v<Target, int16_t> || std::is_same_v<Target, int32_t> ||
                               std::is_same_v<Target, float> || std::is_same_v<Target, double> ||
                               std::is_same_v<Target, BSTR> || std::is_same_v<Target, VARIANT_BOOL>;
      if constexpr (matches) return Variant::ByRef(static_cast<VARTYPE>(type & ~VT_BYREF), value);
    }
    throw DispatchException(DISP_E_TYPEMISMATCH, "a by-reference argument needs a pointer");
  } else if constexpr (std::is_arithmetic_v<T>) {
    Variant source = Variant::R8(static_cast<double>(value));
    if constexpr (std::is_integral_v<T>) source = Variant::I4(static_cast<int32_t>(value));
    Variant converted;
    HRESULT hr = VariantChangeType(&converted, &source, type);
    if (FAILED(hr)) throw DispatchException(hr, "argument does not fit " + VarTypeName(type));
    return converted;
  } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
    if (type != VT_BSTR) throw DispatchException(DISP_E_TYPEMISMATCH, "text given for a number");
    return Variant::Str(std::string_view(value ? value : ""));
  } else {
    throw DispatchException(DISP_E_TYPEMISMATCH, "argument of an unsupported type");
  }
}

template <class... Args>
void Wnd::InvokeHelper(DISPID dispid, WORD flags, VARTYPE resultType, void* result,
                       std::string_view signature, Args... args) {
  if (!control_) return;
  std::vector<VARTYPE> types = ParseSignature(signature);
  if (types.size() != sizeof...(Args))
    throw DispatchException(DISP_E_BADPARAMCOUNT, "signature and arguments differ in number");
  std::vector<Variant> packed;
  packed.reserve(sizeof...(Args));
  size_t i = 0;
  (packed.push_back(Pack(types[i++], args)), ...);
  InvokeWith(dispid, flags, resultType, result, packed);
}

}  // namespace zfw
