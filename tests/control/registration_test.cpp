// Self-registration of the main library: exactly its entries, once, and all
// of them gone after unregistration.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "control/zarvo_ids.h"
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

Library Zarvo() {
  const std::string path = zfw::ThisModule().ModuleFolder() + "/../lib/libzarvo.so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_TRUE(handle) << dlerror();
  return {handle, reinterpret_cast<DllRegisterServerFn>(dlsym(handle, "DllRegisterServer")),
          reinterpret_cast<DllRegisterServerFn>(dlsym(handle, "DllUnregisterServer"))};
}

}  // namespace

TEST(Registration, WritesTheControlThePageAndTheTypeLibraryOnce) {
  TempRegistry registry;
  Library zarvo = Zarvo();
  ASSERT_TRUE(zarvo.registerServer && zarvo.unregisterServer);
  ASSERT_EQ(zarvo.registerServer(), S_OK);
  const std::string once = registry.Read();
  ASSERT_EQ(zarvo.registerServer(), S_OK);
  EXPECT_EQ(registry.Read(), once);

  zcom::Registry::Entries e;
  ASSERT_EQ(zcom::Registry::Load(registry.Path(), &e), S_OK);
  const std::string control = "CLSID/" + GuidToString(CLSID_Zarvo);
  const std::string page = "CLSID/" + GuidToString(CLSID_ZarvoPropPage);
  const std::string lib = "TypeLib/" + GuidToString(LIBID_ZARVOLib) + "/1.0";
  const std::string path = e[control + "/InprocServer32"];
  EXPECT_NE(path.find("libzarvo.so"), std::string::npos);
  const zcom::Registry::Entries expected = {
      {"ZARVO.ZarvoCtrl.1", "Zarvo Control"},
      {"ZARVO.ZarvoCtrl.1/CLSID", GuidToString(CLSID_Zarvo)},
      {control, "Zarvo Control"},
      {control + "/Control", ""},
      {control + "/InprocServer32", path},
      {control + "/InprocServer32/ThreadingModel", "Apartment"},
      {control + "/MiscStatus", "0"},
      {control + "/MiscStatus/1", "131473"},
      {control + "/ProgID", "ZARVO.ZarvoCtrl.1"},
      {control + "/ToolboxBitmap32", path + ", 1"},
      {control + "/TypeLib", GuidToString(LIBID_ZARVOLib)},
      {control + "/Version", "1.0"},
      {page, "Zarvo Property Page"},
      {page + "/InprocServer32", path},
      {page + "/InprocServer32/ThreadingModel", "Apartment"},
      {lib, "Zarvo ActiveX Control module"},
      {lib + "/0/linux", path},
      {lib + "/FLAGS", "0"},
      {lib + "/HELPDIR", path.substr(0, path.rfind('/'))},
      {"Interface/" + GuidToString(DIID__DZarvo), "_DZarvo"},
      {"Interface/" + GuidToString(DIID__DZarvo) + "/ProxyStubClsid32", "{00020420-0000-0000-C000-000000000046}"},
      {"Interface/" + GuidToString(DIID__DZarvo) + "/TypeLib", GuidToString(LIBID_ZARVOLib)},
      {"Interface/" + GuidToString(DIID__DZarvo) + "/TypeLib/Version", "1.0"},
      {"Interface/" + GuidToString(DIID__DZarvoEvents), "_DZarvoEvents"},
      {"Interface/" + GuidToString(DIID__DZarvoEvents) + "/ProxyStubClsid32", "{00020420-0000-0000-C000-000000000046}"},
      {"Interface/" + GuidToString(DIID__DZarvoEvents) + "/TypeLib", GuidToString(LIBID_ZARVOLib)},
      {"Interface/" + GuidToString(DIID__DZarvoEvents) + "/TypeLib/Version", "1.0"},
  };
  EXPECT_EQ(e, expected);

  // Other entries of the registry are left alone.
  ASSERT_EQ(zcom::Registry::Update(registry.Path(), [](zcom::Registry::Entries& all) { all["Other/key"] = "kept"; }),
            S_OK);
  ASSERT_EQ(zarvo.unregisterServer(), S_OK);
  ASSERT_EQ(zcom::Registry::Load(registry.Path(), &e), S_OK);
  EXPECT_EQ(e, (zcom::Registry::Entries{{"Other/key", "kept"}}));

  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(kZarvoProgId, &clsid), CO_E_CLASSSTRING);
}
