/*
 * Creates the control through the COM runtime and reaches it late-bound: Call turns a name into a
 * DISPID and hands over to CallId, so a failed lookup returns its code before anything is invoked.
 */
#include "control_host.h"

#include <gtest/gtest.h>

#include "dispatch_check.h"
#include "platform/com/runtime.h"

ControlHost::ControlHost() {
  EXPECT_EQ(CoCreateInstance(CLSID_Zarvo, nullptr, CLSCTX_ALL, IID_IDispatch, control_.ReceiveVoid()), S_OK)
      << ZcomLastError();
}

HRESULT ControlHost::CallId(DISPID id, std::vector<Variant> args, Variant* result, SCODE* scode) {
  return InvokeById(control_.Get(), id, std::move(args), result, scode);
}

HRESULT ControlHost::Call(const char* name, std::vector<Variant> args, Variant* result, SCODE* scode) {
  const char* names[] = {name};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = control_->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
  if (FAILED(hr)) return hr;
  return CallId(id, std::move(args), result, scode);
}

int ControlHost::LineCount() {
  // Starts from -99 so that an output left unset can't pass for a count.
  int32_t n = -99;
  EXPECT_EQ(Call("GetLineCount", {Ref(n)}), S_OK);
  return n;
}
