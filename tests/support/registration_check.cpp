/*
 * Loads a control library by path, runs its registration functions against a temporary registry
 * and compares the whole content with a table built from ControlLibraryEntries. The order matters:
 * register twice, compare, add a foreign entry, unregister, compare again. TempRegistry comes
 * first because ZCOM_REGISTRY must name its file before the library writes.
 */
#include "registration_check.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/framework/control_module.h"
#include "temp_registry.h"

namespace {

struct Library {
  void* handle;
  DllRegisterServerFn registerServer;
  DllRegisterServerFn unregisterServer;
};

Library Load(const std::string& file) {
  // The path starts at the running module's folder, so it does not depend on the current
  // directory.
  const std::string path = zfw::ThisModule().ModuleFolder() + "/../lib/" + file;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_TRUE(handle) << dlerror();
  // The empty Library has null function pointers, which the caller's ASSERT_TRUE turns into a
  // stop.
  if (!handle) return {};
  return {handle, reinterpret_cast<DllRegisterServerFn>(dlsym(handle, "DllRegisterServer")),
          reinterpret_cast<DllRegisterServerFn>(dlsym(handle, "DllUnregisterServer"))};
}

}  // namespace

void ExpectRegistersOnceAndUnregistersCleanly(const ControlLibraryEntries& x) {
  TempRegistry registry;
  Library library = Load(x.libraryFile);
  ASSERT_TRUE(library.registerServer && library.unregisterServer);
  ASSERT_EQ(library.registerServer(), S_OK);
  const std::string once = registry.Read();
  ASSERT_EQ(library.registerServer(), S_OK);
  // The raw text is compared, so even a changed order of entries after the second registration
  // would fail.
  EXPECT_EQ(registry.Read(), once);

  zcom::Registry::Entries e;
  ASSERT_EQ(zcom::Registry::Load(registry.Path(), &e), S_OK);
  const std::string control = "CLSID/" + GuidToString(x.clsid);
  const std::string page = "CLSID/" + GuidToString(x.page);
  const std::string libid = GuidToString(x.libid);
  const std::string lib = "TypeLib/" + libid + "/1.0";
  // The folder depends on the build, so the path is taken from the entry itself. Its file name is
  // checked next, and the other entries must repeat the same path.
  const std::string path = e[control + "/InprocServer32"];
  EXPECT_EQ(path.substr(path.rfind('/') + 1), x.libraryFile);
  zcom::Registry::Entries expected = {
      {x.progId, x.typeName},
      {x.progId + "/CLSID", GuidToString(x.clsid)},
      {control, x.typeName},
      {control + "/Control", ""},
      {control + "/InprocServer32", path},
      {control + "/InprocServer32/ThreadingModel", "Apartment"},
      {control + "/MiscStatus", "0"},
      {control + "/MiscStatus/1", "131473"},
      {control + "/ProgID", x.progId},
      {control + "/ToolboxBitmap32", path + ", 1"},
      {control + "/TypeLib", libid},
      {control + "/Version", "1.0"},
      {page, x.pageTypeName},
      {page + "/InprocServer32", path},
      {page + "/InprocServer32/ThreadingModel", "Apartment"},
      {lib, x.libraryDoc},
      {lib + "/0/linux", path},
      {lib + "/FLAGS", "0"},
      {lib + "/HELPDIR", path.substr(0, path.rfind('/'))},
  };
  for (const auto& [iid, name] : x.interfaces) {
    const std::string key = "Interface/" + GuidToString(iid);
    expected[key] = name;
    expected[key + "/ProxyStubClsid32"] = "{00020420-0000-0000-C000-000000000046}";
    expected[key + "/TypeLib"] = libid;
    expected[key + "/TypeLib/Version"] = "1.0";
  }
  // Comparing whole maps makes a surplus entry fail as well as a missing or different one.
  EXPECT_EQ(e, expected);

  // Other entries of the registry are left alone.
  ASSERT_EQ(zcom::Registry::Update(registry.Path(),
                                   [](zcom::Registry::Entries& all) { all["Other/key"] = "kept"; }),
            S_OK);
  ASSERT_EQ(library.unregisterServer(), S_OK);
  ASSERT_EQ(zcom::Registry::Load(registry.Path(), &e), S_OK);
  EXPECT_EQ(e, (zcom::Registry::Entries{{"Other/key", "kept"}}));

  // Asks the runtime as a client would, not just the file: the ProgID must no longer lead to a
  // class.
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(x.progId.c_str(), &clsid), CO_E_CLASSSTRING);
}
