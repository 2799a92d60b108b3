/*
 * Serves class-object requests: a factory adds itself to its module on construction, and
 * CreateInstance turns its creator function into COM results. References taken on a factory, and
 * LockServer, all become locks on the module. Registration runs over the module's factory list,
 * each class writing or removing its own entries through UpdateRegistry.
 */
#include "platform/framework/object_factory.h"

#include <new>

#include "platform/framework/registration.h"

namespace zfw {

OleObjectFactory::OleObjectFactory(OleControlModule& module, const CLSID& clsid, std::string progId,
                                   Creator create)
    : module_(module), clsid_(clsid), progId_(std::move(progId)), create_(create) {
  module_.AddFactory(this);
}

bool OleObjectFactory::UpdateRegistryAll(OleControlModule& module, bool registering) {
  // Stops at the first failure; what earlier factories wrote or removed stays as it is.
  for (OleObjectFactory* factory : module.Factories())
    if (!factory->UpdateRegistry(registering)) return false;
  return true;
}

HRESULT OleObjectFactory::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG OleObjectFactory::AddRef() {
  module_.Lock();
  return 2;
}

ULONG OleObjectFactory::Release() {
  module_.Unlock();
  return 1;
}

HRESULT OleObjectFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!create_) return E_NOTIMPL;
  IUnknown* created = nullptr;
  // Exceptions end here as result codes, so none crosses the COM boundary into the caller.
  try {
    created = create_();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
  if (!created) return E_OUTOFMEMORY;
  HRESULT hr = created->QueryInterface(riid, object);
  // Drops the creator's own reference. After a successful QueryInterface the caller's reference
  // keeps the object; after a failed one this release was the last, and the object goes.
  created->Release();
  return hr;
}

HRESULT OleObjectFactory::LockServer(BOOL lock) {
  if (lock)
    module_.Lock();
  else
    module_.Unlock();
  return S_OK;
}

bool ComponentFactory::UpdateRegistry(bool registering) {
  return registering ? AfxOleRegisterServerClass(Module(), ClassId(), ProgId().c_str(), typeName_.c_str())
                     : AfxOleUnregisterClass(ClassId(), ProgId().c_str());
}

}  // namespace zfw
