/*
 * Packs a plain argument list into DISPPARAMS for one Invoke call, copies out the exception's code
 * and then clears the exception record.
 */
#include "invoke_by_id.h"

#include <algorithm>

HRESULT InvokeById(IDispatch* control, DISPID id, std::vector<Variant> args, Variant* result, SCODE* scode) {
  // DISPPARAMS holds the last argument first; args is a copy, so the caller's order stays.
  std::reverse(args.begin(), args.end());
  DISPPARAMS params{args.empty() ? nullptr : static_cast<VARIANTARG*>(args.data()), nullptr,
                    static_cast<UINT>(args.size()), 0};
  EXCEPINFO info{};
  UINT argError = 0;
  Variant ignored;
  HRESULT hr = control->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, result ? result : &ignored, &info,
                               &argError);
  if (hr == DISP_E_EXCEPTION && scode) *scode = info.scode;
  ClearExcepInfo(&info);
  return hr;
}
