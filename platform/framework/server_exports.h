// The entry points that every server library exports. DllGetClassObject and
// DllCanUnloadNow are the framework's; each library writes its own
// DllRegisterServer and DllUnregisterServer.
#pragma once

#include "platform/com/unknown.h"
#include "platform/framework/control_module.h"

#define ZFW_EXPORT extern "C" __attribute__((visibility("default")))

#define ZFW_IMPLEMENT_CLASS_OBJECT_EXPORTS()                                      \
  ZFW_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) { \
    return zfw::ThisModule().GetClassObject(clsid, riid, out);                    \
  }                                                                               \
  ZFW_EXPORT HRESULT DllCanUnloadNow() { return zfw::ThisModule().CanUnloadNow(); }
