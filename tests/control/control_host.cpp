#include "control_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/com/runtime.h"

ControlHost::ControlHost() {
  EXPECT_EQ(CoCreateInstance(CLSID_Zarvo, nullptr, CLSCTX_ALL, IID_IDispatch, control_.ReceiveVoid()), S_OK)
      << ZcomLastError();
}

HRESULT ControlHost::CallId(DISPID id, std::vector<Variant> args, Variant* result, SCODE* scode) {
  std::reverse(args.begin(), args.end());
  DISPPARAMS params{args.empty() ? nullptr : static_cast<VARIANTARG*>(args.data()), nullptr,
                    static_cast<UINT>(args.size()), 0};
  EXCEPINFO info{};
  UINT argError = 0;
  Variant ignored;
  HRESULT hr = control_->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, result ? result : &ignored,
                                &info, &argError);
  if (hr == DISP_E_EXCEPTION && scode) *scode = info.scode;
  ClearExcepInfo(&info);
  return hr;
}

HRESULT ControlHost::Call(const char* name, std::vector<Variant> args, Variant* result, SCODE* scode) {
  const char* names[] = {name};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = control_->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
  if (FAILED(hr)) return hr;
  return CallId(id, std::move(args), result, scode);
}

int ControlHost::LineCount() {
  int32_t n = -99;
  EXPECT_EQ(Call("GetLineCount", {Ref(n)}), S_OK);
  return n;
}
