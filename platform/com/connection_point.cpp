/*
 * Keeps the list of advised sinks and sends events to them. Advise stores the reference that
 * QueryInterface returned, and Unadvise or DisconnectAll gives it back. The mutex guards the list,
 * but Invoke and Release run after it is unlocked: they can enter sink code that calls back into
 * this object, and the mutex is not recursive.
 */
#include "platform/com/connection_point.h"

ConnectionPoint::~ConnectionPoint() { DisconnectAll(); }

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  IDispatch* dispatch = nullptr;
  // A sink that does not know the event interface is still accepted when it offers IDispatch.
  if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&dispatch))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return CONNECT_E_CANNOTCONNECT;
  std::lock_guard lock(mutex_);
  *cookie = nextCookie_++;
  sinks_.push_back({*cookie, dispatch});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  IDispatch* released = nullptr;
  {
    std::lock_guard lock(mutex_);
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
      if (it->cookie == cookie) {
        released = it->dispatch;
        sinks_.erase(it);
        break;
      }
  }
  if (!released) return CONNECT_E_NOCONNECTION;
  released->Release();
  return S_OK;
}

bool ConnectionPoint::HasSinks() const {
  std::lock_guard lock(mutex_);
  return !sinks_.empty();
}

void ConnectionPoint::Fire(DISPID dispid, VARIANTARG* reversedArgs, UINT count) {
  std::vector<IDispatch*> snapshot;
  {
    std::lock_guard lock(mutex_);
    if (sinks_.empty()) return;
    for (const Sink& s : sinks_) {
      // The extra reference keeps a sink alive if it is unadvised during the event. It is still
      // called this once, while a sink advised meanwhile waits for the next event.
      s.dispatch->AddRef();
      snapshot.push_back(s.dispatch);
    }
  }
  DISPPARAMS params{reversedArgs, nullptr, count, 0};
  for (IDispatch* sink : snapshot) {
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    UINT argError = 0;
    try {
      sink->Invoke(dispid, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, &info, &argError);
    } catch (...) {
      // A sink that throws does not stop the event from reaching the others.
    }
    // The result and the error strings belong to the caller of Invoke, so they are freed after
    // each sink.
    VariantClear(&result);
    ClearExcepInfo(&info);
    sink->Release();
  }
}

void ConnectionPoint::DisconnectAll() {
  std::vector<Sink> sinks;
  {
    std::lock_guard lock(mutex_);
    sinks.swap(sinks_);
  }
  for (const Sink& s : sinks) s.dispatch->Release();
}
