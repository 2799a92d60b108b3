// An event sink for tests and benchmarks that live on the stack: its
// references are not counted, and every event goes to OnEvent.
#pragma once

#include "platform/com/dispatch.h"

class EventSinkBase : public IDispatch {
 public:
  explicit EventSinkBase(const IID& events) : events_(events) {}
  virtual ~EventSinkBase() = default;

  virtual void OnEvent(DISPID id, DISPPARAMS* params) = 0;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != events_)
      return *out = nullptr, E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const char**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    OnEvent(id, params);
    return S_OK;
  }

 private:
  IID events_;
};
