// zregsvr: registers or unregisters server libraries, the way a library
// registers itself: it loads the library and calls its DllRegisterServer
// (or, with -u, DllUnregisterServer).
//
//   zregsvr [-u] [--registry FILE] LIBRARY...
//
// --registry names the registry file (else $ZCOM_REGISTRY or the user's).
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/dispatch_exception.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zregsvr [-u] [--registry FILE] LIBRARY...\n");
  return 2;
}

// 0 when the library's entry point answered S_OK.
int Run(const std::string& library, bool unregister) {
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "zregsvr: cannot load %s: %s\n", library.c_str(), dlerror());
    return 1;
  }
  auto function = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, entry));
  if (!function) {
    std::fprintf(stderr, "zregsvr: %s has no %s\n", library.c_str(), entry);
    return 1;
  }
  HRESULT hr = function();
  if (FAILED(hr)) {
    std::fprintf(stderr, "zregsvr: %s of %s failed with %s\n", entry, library.c_str(),
                 HResultText(hr).c_str());
    return 1;
  }
  std::printf("zregsvr: %s %s in %s\n", library.c_str(), unregister ? "unregistered" : "registered",
              zcom::Registry::DefaultPath().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  std::vector<std::string> libraries;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0) {
      unregister = true;
    } else if (std::strcmp(argv[i], "--registry") == 0) {
      if (++i == argc) return Usage();
      setenv("ZCOM_REGISTRY", argv[i], 1);
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      libraries.push_back(argv[i]);
    }
  }
  if (libraries.empty()) return Usage();
  int status = 0;
  for (const std::string& library : libraries) status |= Run(library, unregister);
  return status;
}
