// The shared state of the recording components, as a test program reaches
// it: through the library registered for the display component.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "components/display/display_server.h"
#include "platform/com/registry.h"
#include "recording.h"

inline Recording& RecordingState() {
  static Recording* state = [] {
    std::string path;
    EXPECT_EQ(zcom::Registry::Lookup("CLSID/" + GuidToString(CLSID_DisplayServer) + "/InprocServer32", &path),
              S_OK);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_TRUE(handle) << dlerror();
    auto get = reinterpret_cast<ZarvoRecordingFn>(dlsym(handle, "ZarvoRecording"));
    EXPECT_TRUE(get);
    return get();
  }();
  return *state;
}
