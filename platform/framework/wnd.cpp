/*
 * Hosts a COM control through its IDispatch and turns typed C++ calls into Invoke. InvokeHelper in
 * the header has the signature parsed here, packs its arguments and hands them to InvokeWith,
 * which makes the call and converts the result into the caller's variable. The window owns one
 * reference to the control, from CreateControl until DestroyWindow.
 */
#include "platform/framework/wnd.h"

#include <algorithm>

#include "platform/com/runtime.h"
#include "platform/com/type_library.h"

namespace zfw {

void AfxEnableControlContainer() {}

// During destruction this call reaches Wnd's own DestroyWindow, not an override in a derived
// class.
Wnd::~Wnd() { DestroyWindow(); }

BOOL Wnd::CreateControl(REFCLSID clsid, const char*, DWORD, const RECT&, Wnd* parent, UINT id) {
  // The control hosted so far is released first, so it is gone even when the creation below fails.
  DestroyWindow();
  IDispatch* dispatch = nullptr;
  if (FAILED(
          CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return FALSE;
  control_ = dispatch;
  parent_ = parent;
  id_ = id;
  return TRUE;
}

BOOL Wnd::DestroyWindow() {
  if (!control_) return FALSE;
  IDispatch* released = control_;
  // Cleared before Release, so that code run by the release finds no control here and cannot
  // release it twice.
  control_ = nullptr;
  released->Release();
  return TRUE;
}

std::vector<VARTYPE> Wnd::ParseSignature(std::string_view signature) {
  std::vector<VARTYPE> types;
  while (!signature.empty()) {
    size_t space = signature.find(' ');
    std::string_view word = signature.substr(0, space);
    signature = space == std::string_view::npos ? std::string_view() : signature.substr(space + 1);
    // Doubled or leading spaces give empty words, which do not count as types.
    if (word.empty()) continue;
    VARTYPE vt = ParseVarType(word);
    if (vt == VT_ILLEGAL_TYPE)
      throw DispatchException(DISP_E_BADVARTYPE, "unknown type '" + std::string(word) + "'");
    types.push_back(vt);
  }
  return types;
}

namespace {

void StoreResult(VARTYPE type, void* target, const VARIANT& value) {
  if (type == VT_EMPTY || !target) return;
  Variant converted;
  HRESULT hr = VariantChangeType(&converted, &value, type);
  if (FAILED(hr)) throw DispatchException(hr, "the result is not a " + VarTypeName(type));
  switch (type) {
    case VT_I2:
      *static_cast<int16_t*>(target) = converted.iVal;
      break;
    case VT_I4:
    case VT_INT:
      *static_cast<int32_t*>(target) = converted.lVal;
      break;
    case VT_R4:
      *static_cast<float*>(target) = converted.fltVal;
      break;
    case VT_R8:
      *static_cast<double*>(target) = converted.dblVal;
      break;
    // VARIANT_TRUE is -1; the comparison turns it into 1.
    case VT_BOOL:
      *static_cast<BOOL*>(target) = converted.boolVal != VARIANT_FALSE;
      break;
    case VT_BSTR:
      *static_cast<BSTR*>(target) = converted.bstrVal;
      converted.vt = VT_EMPTY;  // ownership goes to the caller
      break;
    default:
      throw DispatchException(DISP_E_BADVARTYPE, "unsupported result type");
  }
}

}  // namespace

static_assert(sizeof(Variant) == sizeof(VARIANT), "a Variant array is a VARIANT array");

void Wnd::InvokeWith(DISPID dispid, WORD flags, VARTYPE resultType, void* result,
                     std::vector<Variant>& args) {
  std::reverse(args.begin(), args.end());  // COM order: last argument first
  DISPPARAMS params{args.empty() ? nullptr : static_cast<VARIANTARG*>(args.data()), nullptr,
                    static_cast<UINT>(args.size()), 0};
  Variant value;
  EXCEPINFO info{};
  UINT argError = 0;
  // Hold the control for the length of the call: the call may end up
  // destroying this window.
  ComPtr<IDispatch> control(control_);
  HRESULT hr = control->Invoke(dispid, GUID_NULL, 0, flags, &params, &value, &info, &argError);
  // Only this code comes with details in info; other failures are reported by their HRESULT alone.
  if (hr == DISP_E_EXCEPTION) {
    DispatchException e(info.scode, BstrToString(info.bstrDescription), BstrToString(info.bstrSource));
    ClearExcepInfo(&info);
    throw e;
  }
  ClearExcepInfo(&info);
  if (FAILED(hr)) throw DispatchException(hr, "call of DISPID " + std::to_string(dispid) + " failed");
  // Reached only after a successful call, so a failed one leaves *result untouched.
  StoreResult(resultType, result, value);
}

}  // namespace zfw
