// The runtime calls: per-thread initialisation, creation of objects by class
// identifier through the registry, and ProgID lookup.
#pragma once

#include <string>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// A per-thread count; the first call answers S_OK, later ones S_FALSE.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
int CoInitializeCountOfThread();

// Looks the class up: first among the factories registered in this process
// with CoRegisterClassObject, then in the registry, whose InprocServer32
// library is loaded (RTLD_NOW | RTLD_LOCAL) and asked through its
// DllGetClassObject. Unknown class: REGDB_E_CLASSNOTREG; a library that
// does not load: CO_E_DLLNOTFOUND; one without the entry point:
// CO_E_ERRORINDLL. ZcomLastError() then says what happened.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid);
HRESULT CLSIDFromString(const char* text, CLSID* clsid);

// Process-local class registration, ahead of the registry.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// Unloads the loaded libraries whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// Text of the last failure of the calls above on this thread.
const std::string& ZcomLastError();

// The signatures of a server library's exports.
extern "C" {
typedef HRESULT (*DllGetClassObjectFn)(REFCLSID clsid, REFIID riid, void** object);
typedef HRESULT (*DllCanUnloadNowFn)();
typedef HRESULT (*DllRegisterServerFn)();
}
