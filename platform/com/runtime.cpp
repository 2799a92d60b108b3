/*
 * Finds class objects by CLSID and creates instances from them. A request first searches the
 * factories registered in this process, then takes a library path from the registry, loads that
 * library and calls its DllGetClassObject; CoCreateInstance asks the factory so found for the
 * object. The class list and the table of loaded libraries are shared by all threads under one
 * mutex, while the initialisation count and the last error text are separate for each thread.
 */
#include "platform/com/runtime.h"

#include <dlfcn.h>
#include <strings.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/com/registry.h"

using zcom::Registry;

namespace {

thread_local int initializeCount = 0;
thread_local std::string lastError;

HRESULT Fail(HRESULT hr, std::string text) {
  lastError = std::move(text);
  return hr;
}

// No exception leaves the runtime's calls: hosts call them from C-style code.
template <typename Body>
HRESULT Guarded(const char* call, Body body) noexcept {
  HRESULT hr;
  const char* what;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
    what = ": out of memory";
  } catch (...) {
    hr = E_UNEXPECTED;
    what = ": unexpected failure";
  }
  // Building the message can itself run out of memory; the text is then left empty and the result
  // code still reaches the caller.
  try {
    lastError = std::string(call) + what;
  } catch (...) {
    lastError.clear();
  }
  return hr;
}

// An entry owns one reference to its factory, taken at registration and given back by
// CoRevokeClassObject.
struct LocalClass {
  DWORD cookie;
  CLSID clsid;
  IUnknown* factory;
};

struct LoadedLibrary {
  void* handle;
  DllGetClassObjectFn getClassObject;
  DllCanUnloadNowFn canUnloadNow;
};

// The mutex and both tables are created on first use, so they are ready even for a call made while
// other static objects are being constructed.
std::mutex& RuntimeMutex() {
  static std::mutex m;
  return m;
}
std::vector<LocalClass>& LocalClasses() {
  static std::vector<LocalClass> classes;
  return classes;
}
std::map<std::string, LoadedLibrary>& Libraries() {
  static std::map<std::string, LoadedLibrary> libraries;
  return libraries;
}

HRESULT LocalClassObject(REFCLSID clsid, REFIID riid, void** object, bool* found) {
  IUnknown* factory = nullptr;
  {
    std::lock_guard lock(RuntimeMutex());
    for (const LocalClass& c : LocalClasses())
      if (c.clsid == clsid) {
        factory = c.factory;
        // Taken under the lock, so the factory survives if another thread revokes it straight
        // afterwards. QueryInterface runs after the lock is released, because it may call back
        // into the runtime and this mutex cannot be locked twice by one thread.
        factory->AddRef();
        break;
      }
  }
  *found = factory != nullptr;
  if (!factory) return REGDB_E_CLASSNOTREG;
  HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

HRESULT LoadLibrary(const std::string& path, LoadedLibrary* out) {
  std::lock_guard lock(RuntimeMutex());
  auto found = Libraries().find(path);
  if (found != Libraries().end()) {
    *out = found->second;
    return S_OK;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror forgets its message once it is read, so it is called once and the result kept.
    const char* why = dlerror();
    return Fail(CO_E_DLLNOTFOUND, "cannot load " + path + ": " + (why ? why : "unknown error"));
  }
  LoadedLibrary library{handle, reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject")),
                        reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"))};
  if (!library.getClassObject) {
    // The library is not in the table yet, so nothing else would close this handle.
    dlclose(handle);
    return Fail(CO_E_ERRORINDLL, path + " has no DllGetClassObject");
  }
  Libraries()[path] = library;
  *out = library;
  return S_OK;
}

}  // namespace

// The first call on a thread gives S_OK and later ones S_FALSE until CoUninitialize has brought
// the count back to 0.
HRESULT CoInitialize(void*) { return initializeCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (initializeCount > 0) --initializeCount;
}

int CoInitializeCountOfThread() { return initializeCount; }

// Refers to the calling thread's own string, which later runtime calls on that thread may change;
// copy it to keep it.
const std::string& ZcomLastError() { return lastError; }

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID riid, void** object) {
  return Guarded("CoGetClassObject", [&]() -> HRESULT {
    if (!object) return E_POINTER;
    *object = nullptr;
    lastError.clear();
    bool local = false;
    HRESULT hr = LocalClassObject(clsid, riid, object, &local);
    // A factory found here settles the request even if it lacks the wanted interface; the registry
    // is then not consulted.
    if (local) return hr;

    const std::string key = "CLSID/" + GuidToString(clsid) + "/InprocServer32";
    std::string path, error;
    hr = Registry::Lookup(key, &path, &error);
    if (hr == REGDB_E_CLASSNOTREG)
      return Fail(hr, "class " + GuidToString(clsid) + " is not registered in " + Registry::DefaultPath());
    if (FAILED(hr)) return Fail(hr, error);
    if (path.empty()) return Fail(REGDB_E_CLASSNOTREG, key + " names no library");

    LoadedLibrary library;
    if (hr = LoadLibrary(path, &library); FAILED(hr)) return hr;
    // Caught here rather than in Guarded so that the message can name the library.
    try {
      hr = library.getClassObject(clsid, riid, object);
    } catch (const std::bad_alloc&) {
      return Fail(E_OUTOFMEMORY, "out of memory in " + path);
    } catch (...) {
      return Fail(CO_E_ERRORINDLL, "DllGetClassObject of " + path + " failed");
    }
    if (FAILED(hr)) return Fail(hr, "DllGetClassObject of " + path + " refused the class");
    return hr;
  });
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
  return Guarded("CoCreateInstance", [&]() -> HRESULT {
    if (!object) return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr =
        CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    // An exception must not pass the Release below, or the reference to the factory would be lost.
    try {
      hr = factory->CreateInstance(outer, riid, object);
    } catch (const std::bad_alloc&) {
      hr = Fail(E_OUTOFMEMORY, "out of memory while creating " + GuidToString(clsid));
    } catch (...) {
      hr = Fail(E_UNEXPECTED, "creating " + GuidToString(clsid) + " failed");
    }
    factory->Release();
    // Fills in a general message only if nothing more specific was recorded during the creation.
    if (FAILED(hr) && lastError.empty()) lastError = "creating " + GuidToString(clsid) + " failed";
    return hr;
  });
}

HRESULT CLSIDFromString(const char* text, CLSID* clsid) {
  return Guarded("CLSIDFromString", [&]() -> HRESULT {
    if (!text || !clsid) return E_POINTER;
    auto parsed = GuidFromString(text);
    if (!parsed) return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
  });
}

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid) {
  return Guarded("CLSIDFromProgID", [&]() -> HRESULT {
    if (!progId || !clsid) return E_POINTER;
    // Holding this pointer keeps the entries valid during the search even if another thread
    // reloads the registry.
    std::shared_ptr<const Registry::Entries> current;
    std::string error;
    if (HRESULT hr = Registry::Current(Registry::DefaultPath(), &current, &error); FAILED(hr))
      return Fail(hr, error);
    const Registry::Entries& entries = *current;
    const std::string wanted = std::string(progId) + "/CLSID";
    // The exact spelling is tried first with a fast map search. Otherwise all keys are compared,
    // and among spellings that differ only in case the first in map order wins.
    auto it = entries.find(wanted);
    if (it == entries.end()) {
      // ProgIDs are compared without regard to case, as class names are.
      for (auto e = entries.begin(); e != entries.end(); ++e)
        if (strcasecmp(e->first.c_str(), wanted.c_str()) == 0) {
          it = e;
          break;
        }
    }
    if (it == entries.end())
      return Fail(CO_E_CLASSSTRING, std::string("ProgID ") + progId + " is not registered");
    auto parsed = GuidFromString(it->second);
    if (!parsed) return Fail(CO_E_CLASSSTRING, "registry entry " + it->first + " is not a GUID");
    *clsid = *parsed;
    return S_OK;
  });
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie) {
  return Guarded("CoRegisterClassObject", [&]() -> HRESULT {
    if (!factory || !cookie) return E_POINTER;
    // Shared by all threads and changed only under the lock taken below, so two registrations do
    // not get the same number.
    static DWORD nextCookie = 1;
    std::lock_guard lock(RuntimeMutex());
    factory->AddRef();
    *cookie = nextCookie++;
    LocalClasses().push_back({*cookie, clsid, factory});
    return S_OK;
  });
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  return Guarded("CoRevokeClassObject", [&]() -> HRESULT {
    IUnknown* factory = nullptr;
    {
      std::lock_guard lock(RuntimeMutex());
      auto& classes = LocalClasses();
      for (auto it = classes.begin(); it != classes.end(); ++it)
        if (it->cookie == cookie) {
          factory = it->factory;
          classes.erase(it);
          break;
        }
    }
    // Also the answer for a cookie that was already revoked, as its entry is gone.
    if (!factory) return E_INVALIDARG;
    // Released after the lock is dropped, because the last release may destroy the factory and run
    // code that calls the runtime again.
    factory->Release();
    return S_OK;
  });
}

void CoFreeUnusedLibraries() {
  std::lock_guard lock(RuntimeMutex());  // erasing from the map never throws
  auto& libraries = Libraries();
  for (auto it = libraries.begin(); it != libraries.end();) {
    // A library that exports no DllCanUnloadNow cannot be asked and stays loaded. The question is
    // put under the lock, so the answering function must not call runtime functions that take it.
    if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
      dlclose(it->second.handle);
      it = libraries.erase(it);
    } else {
      ++it;
    }
  }
}
