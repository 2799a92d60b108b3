// Reference counting and interface lookup for plain component objects that
// implement one interface; the object counts itself into its module.
#pragma once

#include "platform/com/unknown.h"
#include "platform/framework/control_module.h"

namespace zfw {

template <class Interface, const IID& InterfaceId>
class ComObject : public Interface {
 public:
  explicit ComObject(OleControlModule& module) : module_(module) { module_.ObjectCreated(); }
  virtual ~ComObject() { module_.ObjectDestroyed(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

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
  OleControlModule& module_;
  RefCount refs_;
};

}  // namespace zfw
