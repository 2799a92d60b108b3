/*
 * Finds the folder a piece of code was loaded from, and loads a module from such a folder. The
 * caller passes the result of FolderOfCode to LoadModuleEntry, which refuses an empty or relative
 * folder before anything is opened. Both report failure by an empty or null result with the reason
 * in error.
 */
#include "platform/framework/on_demand_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>

namespace zfw {

namespace {

std::string DlError() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

}  // namespace

std::string FolderOfCode(const void* code, std::string& error) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!dladdr1(code, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || map == nullptr) {
    error = "Cannot find the folder of the code that loads modules";
    return {};
  }
  // The program's own entry has no name (dladdr would answer argv[0], which
  // its caller chose); the kernel knows the program's file.
  const char* file = map->l_name[0] == '\0' ? "/proc/self/exe" : map->l_name;
  char resolved[PATH_MAX];
  // A relative name is refused because realpath would resolve it against the current directory.
  if (file[0] != '/' || realpath(file, resolved) == nullptr) {
    error = "Cannot find the folder of the code that loads modules: " + std::string(file) +
            " is not an absolute path";
    return {};
  }
  const std::string path(resolved);
  // Cuts off the file name: /opt/app/libx.so gives /opt/app.
  return path.substr(0, path.rfind('/'));
}

void* LoadModuleEntry(const std::string& folder, const std::string& file, const char* entry,
                      const std::string& what, std::string& error) {
  const std::string path = folder + "/" + file;
  if (folder.empty() || folder[0] != '/') {
    error = "The " + what + " is loaded only from an absolute folder, not " + path;
    return nullptr;
  }
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call. On success the handle
  // is dropped without dlclose, so the address stays valid.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    error = "Cannot load the " + what + " " + path + ": " + DlError();
    return nullptr;
  }
  void* address = dlsym(library, entry);
  if (address == nullptr) {
    // The text is taken before dlclose, which could replace it.
    error = "The " + what + " " + path + " does not export " + entry + ": " + DlError();
    dlclose(library);
  }
  return address;
}

}  // namespace zfw
