// A symbol of the library that the registry names for a class, loaded as the
// runtime loads it: how a test reaches the state of a recording component.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/com/guid.h"
#include "platform/com/registry.h"

inline void* RegisteredLibrarySymbol(const CLSID& clsid, const char* symbol) {
  std::string path;
  EXPECT_EQ(zcom::Registry::Lookup("CLSID/" + GuidToString(clsid) + "/InprocServer32", &path), S_OK);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_TRUE(handle) << dlerror();
  void* found = handle ? dlsym(handle, symbol) : nullptr;
  EXPECT_TRUE(found) << symbol;
  return found;
}
