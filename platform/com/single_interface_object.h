// Reference counting and interface lookup for an object that implements one
// interface: the object deletes itself at its last Release.
#pragma once

#include "platform/com/unknown.h"

template <class Interface, const IID& InterfaceId>
class SingleInterfaceObject : public Interface {
 public:
  SingleInterfaceObject() = default;
  virtual ~SingleInterfaceObject() = default;
  SingleInterfaceObject(const SingleInterfaceObject&) = delete;
  SingleInterfaceObject& operator=(const SingleInterfaceObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == InterfaceId) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return refs_.Increment(); }
  ULONG Release() override {
    ULONG left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
  }

 private:
  RefCount refs_;
};
