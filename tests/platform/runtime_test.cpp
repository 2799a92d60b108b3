// Creation by class identifier: every way it can fail, and process-local classes.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/com/runtime.h"
#include "platform/framework/control_module.h"
#include "temp_registry.h"

namespace {

// Drives CoCreateInstance through its outcomes by changing what stands behind one class
// identifier. The registry file maps the key of the class to a library path, and the tests write
// missing, unloadable and empty paths there, then compare the result code and, for some, the text
// of the last error. A factory registered within the process is asked before the file. The last
// test covers names that lead to a class identifier and the initialisation count of the thread.
const CLSID kClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

std::string ClassKey() { return "CLSID/" + GuidToString(kClass) + "/InprocServer32"; }

HRESULT Create() {
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
  if (object) object->Release();
  return hr;
}

// A factory that creates nothing but counts its use.
struct CountingFactory final : IClassFactory {
  int created = 0;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives on the test's stack, so references are not counted and Release never deletes
  // it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID, void** out) override {
    ++created;
    *out = nullptr;
    // No registry failure tested here gives this code, so seeing it from Create shows that the
    // factory was asked.
    return E_OUTOFMEMORY;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

TEST(Runtime, ExplainsEveryFailureToCreate) {
  TempRegistry registry;
  EXPECT_EQ(Create(), REGDB_E_CLASSNOTREG) << "no registry file at all";
  EXPECT_NE(ZcomLastError().find("not registered"), std::string::npos);

  registry.Write(ClassKey() + " = " + registry.Folder() + "/missing.so\n");
  EXPECT_EQ(Create(), CO_E_DLLNOTFOUND);
  EXPECT_NE(ZcomLastError().find("missing.so"), std::string::npos);

  std::ofstream(registry.Folder() + "/text.so") << "not a library";
  registry.Write(ClassKey() + " = " + registry.Folder() + "/text.so\n");
  EXPECT_EQ(Create(), CO_E_DLLNOTFOUND);

  // A real library without the entry point: the runtime library itself.
  registry.Write(ClassKey() + " = " + zfw::ThisModule().ModuleFolder() + "/../lib/libzcom.so\n");
  EXPECT_EQ(Create(), CO_E_ERRORINDLL);

  // An entry without a path counts as no registration, not as a library that cannot be found.
  registry.Write(ClassKey() + " = \n");
  EXPECT_EQ(Create(), REGDB_E_CLASSNOTREG);

  registry.Write("garbage without separator\n");
  EXPECT_EQ(Create(), REGDB_E_READREGDB);
}

TEST(Runtime, ARegistryThatIsNoFileIsRefusedWithoutAnException) {
  TempRegistry registry;
  setenv("ZCOM_REGISTRY", "/dev/zero", 1);
  EXPECT_EQ(Create(), REGDB_E_READREGDB);
  EXPECT_EQ(ZcomLastError(), "registry /dev/zero is not a regular file");
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID("ZTEST.Thing.1", &clsid), REGDB_E_READREGDB);
}

TEST(Runtime, ProcessLocalClassesComeFirstAndCanBeRevoked) {
  TempRegistry registry;
  CountingFactory factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, &factory, CLSCTX_INPROC_SERVER, 0, &cookie), S_OK);
  EXPECT_EQ(Create(), E_OUTOFMEMORY);
  EXPECT_EQ(factory.created, 1);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
  // With the factory revoked the search reaches the registry, where the class has no entry.
  EXPECT_EQ(Create(), REGDB_E_CLASSNOTREG);
}

TEST(Runtime, ProgIdsAndInitialisationCounts) {
  TempRegistry registry;
  registry.Write("ZTEST.Thing.1/CLSID = " + GuidToString(kClass) + "\nBROKEN.1/CLSID = nonsense\n");
  CLSID clsid;
  // Lower case still finds the entry written in capitals.
  ASSERT_EQ(CLSIDFromProgID("ztest.thing.1", &clsid), S_OK);
  EXPECT_EQ(clsid, kClass);
  EXPECT_EQ(CLSIDFromProgID("ZTEST.Other.1", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID("BROKEN.1", &clsid), CO_E_CLASSSTRING);

  const int before = CoInitializeCountOfThread();
  CoInitialize(nullptr);
  CoInitialize(nullptr);
  EXPECT_EQ(CoInitializeCountOfThread(), before + 2);
  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // one too many is harmless
  // The count stops at zero: from 0 the five calls give 1, 2, 1, 0, 0, and from 1 they give 2, 3,
  // 2, 1, 0.
  EXPECT_EQ(CoInitializeCountOfThread(), before > 0 ? before - 1 : 0);
}
