#include "writers/mitab_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>

#ifndef ZARVO_MITAB_MODULE
#error "ZARVO_MITAB_MODULE names the file of the MapInfo shim module"
#endif

namespace {

std::string DlError() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

// The folder of the file that holds this code, resolved to an absolute path
// without symbolic links; empty, with error set, when it is not known.
std::string FolderOfThisCode(std::string& error) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!dladdr1(reinterpret_cast<const void*>(&FolderOfThisCode), &info, reinterpret_cast<void**>(&map),
               RTLD_DL_LINKMAP) ||
      map == nullptr) {
    error = "Cannot find the folder of the MapInfo module";
    return {};
  }
  // The program's own entry has no name (dladdr would answer argv[0], which
  // its caller chose); the kernel knows the program's file.
  const char* file = map->l_name[0] == '\0' ? "/proc/self/exe" : map->l_name;
  char resolved[PATH_MAX];
  if (file[0] != '/' || realpath(file, resolved) == nullptr) {
    error = "Cannot find the folder of the MapInfo module: " + std::string(file) + " is not an absolute path";
    return {};
  }
  const std::string path(resolved);
  return path.substr(0, path.rfind('/'));
}

}  // namespace

MitabLoader::MitabLoader(const std::string& folder) {
  const std::string module = folder + "/" + ZARVO_MITAB_MODULE;
  if (folder.empty() || folder[0] != '/') {
    error_ = "The MapInfo module is loaded only from an absolute folder, not " + module;
    return;
  }
  void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    error_ = "Cannot load the MapInfo module " + module + ": " + DlError();
    return;
  }
  auto entry = reinterpret_cast<zarvo_mitab::MitabFunctionsEntry>(dlsym(library, zarvo_mitab::kMitabFunctionsEntry));
  if (entry == nullptr) {
    error_ = "The MapInfo module " + module + " has no table of functions: " + DlError();
    dlclose(library);
    return;
  }
  functions_ = entry(zarvo_mitab::kMitabFunctionsVersion);
  if (functions_ == nullptr) {
    error_ = "The MapInfo module " + module + " was built from other sources";
    dlclose(library);
  }
}

const MitabLoader& MitabLoader::Shared() {
  static const MitabLoader shared = [] {
    MitabLoader loader;
    const std::string folder = FolderOfThisCode(loader.error_);
    return folder.empty() ? loader : MitabLoader(folder);
  }();
  return shared;
}
