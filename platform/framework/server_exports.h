// The entry points that every server library exports. DllGetClassObject and
// DllCanUnloadNow are the framework's; each library writes its own
// DllRegisterServer and DllUnregisterServer.
#pragma once

#include "platform/com/unknown.h"
#include "platform/framework/control_module.h"
#include "platform/framework/object_factory.h"

#define ZFW_EXPORT extern "C" __attribute__((visibility("default")))

#define ZFW_IMPLEMENT_CLASS_OBJECT_EXPORTS()                                      \
  ZFW_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) { \
    return zfw::ThisModule().GetClassObject(clsid, riid, out);                    \
  }                                                                               \
  ZFW_EXPORT HRESULT DllCanUnloadNow() { return zfw::ThisModule().CanUnloadNow(); }

// All four entry points of a component library without a type library:
// registration runs every factory of the module.
#define ZFW_IMPLEMENT_SERVER_EXPORTS()                                                                  \
  ZFW_IMPLEMENT_CLASS_OBJECT_EXPORTS()                                                                  \
  ZFW_EXPORT HRESULT DllRegisterServer() {                                                              \
    return zfw::OleObjectFactory::UpdateRegistryAll(zfw::ThisModule(), true) ? S_OK : SELFREG_E_CLASS;  \
  }                                                                                                     \
  ZFW_EXPORT HRESULT DllUnregisterServer() {                                                            \
    return zfw::OleObjectFactory::UpdateRegistryAll(zfw::ThisModule(), false) ? S_OK : SELFREG_E_CLASS; \
  }
