// Dispatch-map entries of methods that this build does not provide yet: the
// call is checked against the method's signature like any other and then
// ends with an automation exception carrying E_NOTIMPL.
#pragma once

#include <array>

#include "platform/com/dispatch_map.h"

namespace pending_detail {

template <VARTYPE... Params>
struct Signature {
  static constexpr std::array<VARTYPE, sizeof...(Params)> params{Params...};
};

// By-reference arguments must carry exactly their type; by-value ones must
// convert.
inline HRESULT CheckArgument(const VARIANT& arg, VARTYPE declared) {
  if (declared & VT_BYREF) {
    const VARTYPE base = declared & ~VT_BYREF;
    const bool same = arg.vt == declared || (base == VT_I4 && arg.vt == (VT_INT | VT_BYREF));
    return same && arg.byref ? S_OK : DISP_E_TYPEMISMATCH;
  }
  Variant converted;
  return VariantChangeType(&converted, &arg, declared);
}

template <VARTYPE... Params>
HRESULT InvokePending(void*, DISPPARAMS* dp, VARIANT*, UINT* argError) {
  constexpr auto& params = Signature<Params...>::params;
  if (!dp) return E_POINTER;
  if (dp->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (dp->cArgs != params.size()) return DISP_E_BADPARAMCOUNT;
  for (UINT i = 0; i < params.size(); ++i) {
    const UINT slot = dp->cArgs - 1 - i;
    if (HRESULT hr = CheckArgument(dp->rgvarg[slot], params[i]); FAILED(hr)) {
      if (argError) *argError = slot;
      return hr;
    }
  }
  ThrowOleDispatchException(E_NOTIMPL, "this method is not available in this build");
}

}  // namespace pending_detail

template <VARTYPE Result, VARTYPE... Params>
constexpr DispatchEntry DispPending(std::string_view name, DISPID dispid) {
  return DispatchEntry{name, dispid, Result,
                       std::span<const VARTYPE>(pending_detail::Signature<Params...>::params),
                       &pending_detail::InvokePending<Params...>};
}
