// Events: connection points through which an object calls the IDispatch
// sinks that its host advised.
#pragma once

#include <mutex>
#include <vector>

#include "platform/com/dispatch.h"

struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

// The connection point of one event interface, living inside its owner:
// its reference count is the owner's.
class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IUnknown* owner, const IID& eventIid) : owner_(owner), iid_(eventIid) {}
  ~ConnectionPoint();

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;

  bool HasSinks() const;
  // Calls Invoke on every sink in the order they were advised, synchronously,
  // with the arguments in COM order (reversed). Sinks' results are ignored; a
  // sink may advise or unadvise while the event runs.
  void Fire(DISPID dispid, VARIANTARG* reversedArgs, UINT count);
  void DisconnectAll();

 private:
  struct Sink {
    DWORD cookie;
    IDispatch* dispatch;
  };
  IUnknown* owner_;
  IID iid_;
  mutable std::mutex mutex_;
  std::vector<Sink> sinks_;
  DWORD nextCookie_ = 1;
};
