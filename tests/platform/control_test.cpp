// The control framework through a real control library: IDispatch, type
// information, events, registration and containment.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/connection_point.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/com/type_library.h"
#include "platform/framework/control_module.h"
#include "platform/framework/wnd.h"
#include "temp_registry.h"

namespace {

const CLSID kTestControl = *GuidFromString("{76F55033-BDA4-4B87-867A-F598DE167C2A}");
const IID kTestEvents = *GuidFromString("{3C4FE9EF-2E68-4BD5-A436-68F2793CD8F7}");

ComPtr<IDispatch> NewControl() {
  ComPtr<IDispatch> control;
  // A failure is recorded with the runtime's last error text, and the pointer is still returned,
  // so a test can assert on it before use.
  EXPECT_EQ(CoCreateInstance(kTestControl, nullptr, CLSCTX_ALL, IID_IDispatch, control.ReceiveVoid()), S_OK)
      << ZcomLastError();
  return control;
}

// Callers list the arguments in call order. They arrive by value, so the reversal touches a
// private copy that lives until Invoke returns. A caller that passes info must release its strings
// with ClearExcepInfo; without it they land in a local and are freed here.
HRESULT InvokeArgs(IDispatch* d, DISPID id, std::vector<Variant> args, Variant* result = nullptr,
                   EXCEPINFO* info = nullptr, WORD flags = DISPATCH_METHOD) {
  // DISPPARAMS holds arguments last to first, so rgvarg[0] is the final one.
  std::reverse(args.begin(), args.end());
  DISPPARAMS params{args.empty() ? nullptr : static_cast<VARIANTARG*>(args.data()), nullptr,
                    static_cast<UINT>(args.size()), 0};
  EXCEPINFO local{};
  UINT argError = 0;
  HRESULT hr = d->Invoke(id, GUID_NULL, 0, flags, &params, result, info ? info : &local, &argError);
  if (!info) ClearExcepInfo(&local);
  return hr;
}

// A sink that records each Epoch and stops at a chosen one.
struct RecordingSink final : IDispatch {
  std::vector<int> epochs;
  int stopAt = 0;
  std::function<void()> during;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    // The event interface is answered with the same IDispatch pointer, since events arrive through
    // Invoke.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kTestEvents) {
      *out = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the sinks are locals of a test and are not deleted through
  // Release. A sink must therefore outlive its connection.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const char**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Handles one event, DISPID 1 with three arguments. In reversed order rgvarg[2] is the first
  // argument, the epoch, and rgvarg[0] is the last, a by-reference long in which the sink writes 1
  // to ask for a stop.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id != 1 || p->cArgs != 3) return E_INVALIDARG;
    int epoch = p->rgvarg[2].lVal;
    epochs.push_back(epoch);
    // Epochs in these tests start at 1, so the default stopAt of 0 matches none of them.
    if (epoch == stopAt) *p->rgvarg[0].plVal = 1;
    // The hook runs after the epoch is recorded, so a sink that disconnects itself here still has
    // this epoch in its list.
    if (during) during();
    return S_OK;
  }
};

// Finds the connection point for the test events through the control's container interface. The
// container is needed just for the lookup.
ComPtr<IConnectionPoint> EventsOf(IDispatch* control) {
  ComPtr<IConnectionPointContainer> container;
  EXPECT_EQ(control->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid()), S_OK);
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(kTestEvents, point.Receive()), S_OK);
  return point;
}

}  // namespace

TEST(Control, AnswersNamesCaseInsensitivelyAndRefusesUnknownMembers) {
  ComPtr<IDispatch> control = NewControl();
  ASSERT_TRUE(control);
  const char* name[] = {"twice"};
  DISPID id = 0;
  EXPECT_EQ(control->GetIDsOfNames(GUID_NULL, name, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 14);
  const char* unknown[] = {"Thrice"};
  EXPECT_EQ(control->GetIDsOfNames(GUID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // The second name is meant as a parameter name. The control resolves the member alone: the call
  // as a whole reports an unknown name, yet ids[0] is filled and ids[1] is marked unknown.
  const char* withParam[] = {"Twice", "value"};
  DISPID ids[2];
  EXPECT_EQ(control->GetIDsOfNames(GUID_NULL, withParam, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 14);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);

  Variant result;
  EXPECT_EQ(InvokeArgs(control.Get(), 99, {}), DISP_E_MEMBERNOTFOUND);
  // Member 14 exists, but as a method, so asking for it as a property put is answered like a
  // missing member.
  EXPECT_EQ(InvokeArgs(control.Get(), 14, {Variant::I4(1)}, &result, nullptr, DISPATCH_PROPERTYPUT),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(InvokeArgs(control.Get(), 14, {Variant::I4(21)}, &result), S_OK);
  EXPECT_EQ(result.lVal, 42);
}

TEST(Control, CarriesExceptionsOutAsExcepInfo) {
  ComPtr<IDispatch> control = NewControl();
  EXCEPINFO info{};
  // Member 9 fails with the code it is given. Invoke itself returns DISP_E_EXCEPTION, and the code
  // travels in scode.
  EXPECT_EQ(InvokeArgs(control.Get(), 9, {Variant::I4(E_ACCESSDENIED)}, nullptr, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, E_ACCESSDENIED);
  EXPECT_NE(BstrView(info.bstrDescription).find("on purpose"), std::string_view::npos);
  // The same structure serves the next call, so its strings are released first; otherwise they
  // would be overwritten and leaked.
  ClearExcepInfo(&info);
  EXPECT_EQ(InvokeArgs(control.Get(), 13, {}, nullptr, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, E_OUTOFMEMORY);
  ClearExcepInfo(&info);
}

TEST(Control, GivesTheTypeLibraryViewOfItsInterface) {
  ComPtr<IDispatch> control = NewControl();
  UINT count = 0;
  EXPECT_EQ(control->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(control->GetTypeInfo(0, 0, info.Receive()), S_OK);
  const InterfaceInfo* itf = info->GetInterfaceInfo();
  EXPECT_EQ(itf->name, "_DTest");
  EXPECT_EQ(itf->methods.size(), 14u);
  // Indexes count from zero, so this is the fifth parameter of Load, a string passed by reference.
  EXPECT_EQ(itf->FindByName("Load")->params[4].type, VT_BSTR | VT_BYREF);
  EXPECT_EQ(info->GetContainingTypeLib()->SourceOf(*itf)->name, "_DTestEvents");
  // One type description is reported above, so index 0 is the sole valid one and 1 is out of
  // range.
  EXPECT_EQ(control->GetTypeInfo(1, 0, info.Receive()), DISP_E_BADINDEX);
}

TEST(Control, FiresEventsAtEverySinkInOrderAndReadsByReferenceAnswers) {
  ComPtr<IDispatch> control = NewControl();
  ComPtr<IConnectionPoint> events = EventsOf(control.Get());
  RecordingSink first, second;
  // The call below asks for 10 epochs, but this sink answers at the third, so the control returns
  // 3. The first sink leaves the flag alone, which shows that one sink's request is enough.
  second.stopAt = 3;
  DWORD a = 0, b = 0;
  ASSERT_EQ(events->Advise(&first, &a), S_OK);
  ASSERT_EQ(events->Advise(&second, &b), S_OK);
  Variant result;
  ASSERT_EQ(InvokeArgs(control.Get(), 11, {Variant::I4(10)}, &result), S_OK);
  EXPECT_EQ(result.lVal, 3);
  EXPECT_EQ(first.epochs, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(second.epochs, first.epochs);

  // A sink that leaves during an event: the event still reaches the others.
  first.during = [&] { events->Unadvise(a); };
  first.epochs.clear();
  second.epochs.clear();
  // Two epochs stay below second's stopAt of 3, so nothing cuts this run short. The first sink is
  // gone after epoch 1.
  ASSERT_EQ(InvokeArgs(control.Get(), 11, {Variant::I4(2)}, &result), S_OK);
  EXPECT_EQ(first.epochs, (std::vector<int>{1}));
  EXPECT_EQ(second.epochs, (std::vector<int>{1, 2}));
  // The cookie was used up inside the event, so a second removal is refused, while b is still
  // connected.
  EXPECT_EQ(events->Unadvise(a), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(events->Unadvise(b), S_OK);
}

TEST(Control, RegistersExactlyItsEntriesOnceAndRemovesThem) {
  TempRegistry registry;
  const std::string library = zfw::ThisModule().ModuleFolder() + "/../lib/libztestctl.so";
  // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a call. RTLD_LOCAL
  // keeps the library's symbols out of the global scope, so the entry points are looked up through
  // the handle.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(handle) << dlerror();
  auto registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, "DllRegisterServer"));
  auto unregisterServer = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, "DllUnregisterServer"));
  ASSERT_TRUE(registerServer && unregisterServer);

  ASSERT_EQ(registerServer(), S_OK);
  const std::string once = registry.Read();
  ASSERT_EQ(registerServer(), S_OK);
  EXPECT_EQ(registry.Read(), once) << "registering twice leaves one set of entries";

  zcom::Registry::Entries e;
  ASSERT_EQ(zcom::Registry::Load(registry.Path(), &e), S_OK);
  const std::string cls = "CLSID/{76F55033-BDA4-4B87-867A-F598DE167C2A}";
  EXPECT_EQ(e["ZTEST.TestCtrl.1/CLSID"], "{76F55033-BDA4-4B87-867A-F598DE167C2A}");
  EXPECT_EQ(e[cls], "Test Control");
  EXPECT_EQ(e[cls + "/ProgID"], "ZTEST.TestCtrl.1");
  EXPECT_NE(e[cls + "/InprocServer32"].find("libztestctl.so"), std::string::npos);
  EXPECT_EQ(e[cls + "/InprocServer32/ThreadingModel"], "Apartment");
  EXPECT_EQ(e[cls + "/MiscStatus/1"], "131473");
  EXPECT_EQ(e[cls + "/TypeLib"], "{6094C816-3210-4D42-953B-644A2CB42623}");
  EXPECT_EQ(e[cls + "/Version"], "1.0");
  EXPECT_EQ(e["TypeLib/{6094C816-3210-4D42-953B-644A2CB42623}/1.0"], "Test control module");
  EXPECT_EQ(e["Interface/{3C4FE9EF-2E68-4BD5-A436-68F2793CD8F7}"], "_DTestEvents");

  ASSERT_EQ(unregisterServer(), S_OK);
  // The map still holds the entries loaded earlier, so the empty check also relies on Load
  // replacing the old contents.
  ASSERT_EQ(zcom::Registry::Load(registry.Path(), &e), S_OK);
  EXPECT_TRUE(e.empty()) << "left behind: " << (e.empty() ? "" : e.begin()->first);

  // Registration has to fail and leave the text exactly as it was, so that unreadable contents are
  // not replaced by a fresh set of entries.
  registry.Write("garbled line\n");
  EXPECT_NE(registerServer(), S_OK) << "a registry that does not parse is not written";
  EXPECT_EQ(registry.Read(), "garbled line\n");
}

TEST(Containment, CallsAHostedControlByDispidAndRethrowsItsExceptions) {
  zfw::Wnd window;
  ASSERT_TRUE(window.CreateControl(kTestControl, "", 3, RECT{0, 1, 0, 1}, nullptr, 99));
  EXPECT_EQ(window.ControlId(), 99u);

  // The string names one type for each argument, in call order. Member 1 keeps the values, and
  // member 2 hands them back through pointers below.
  window.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, "I2 I4 R4 R8 BSTR BOOL", 7, 8, 1.5, 2.5, "name",
                      1);
  int16_t a = 0;
  int32_t b = 0;
  float c = 0;
  double d = 0;
  // Null means there is no old string to release. The returned one belongs to the test, which
  // frees it after the check.
  BSTR s = nullptr;
  VARIANT_BOOL f = 0;
  window.InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, "PI2 PI4 PR4 PR8 PBSTR PBOOL", &a, &b, &c, &d,
                      &s, &f);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(c, 1.5f);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(BstrView(s), "name");
  // The plain 1 passed in comes back as VARIANT_TRUE, which is -1.
  EXPECT_EQ(f, VARIANT_TRUE);
  SysFreeString(s);

  int32_t twice = 0;
  window.InvokeHelper(14, DISPATCH_METHOD, VT_I4, &twice, "I4", 5);
  EXPECT_EQ(twice, 10);
  try {
    window.InvokeHelper(9, DISPATCH_METHOD, VT_EMPTY, nullptr, "I4", E_HANDLE);
    // Reached when the helper returns normally, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const DispatchException& e) {
    EXPECT_EQ(e.Code(), E_HANDLE);
  }
  // Two types for one argument, and on the next line an unknown type name, both raise an exception
  // instead of making the call.
  EXPECT_THROW(window.InvokeHelper(14, DISPATCH_METHOD, VT_I4, &twice, "I4 I4", 5), DispatchException);
  EXPECT_THROW(window.InvokeHelper(14, DISPATCH_METHOD, VT_I4, &twice, "XX", 5), DispatchException);

  EXPECT_TRUE(window.DestroyWindow());
  // The variable still holds 10, which is also what a working call with 5 would store. Resetting
  // it makes a call that does nothing visible.
  twice = -1;
  window.InvokeHelper(14, DISPATCH_METHOD, VT_I4, &twice, "I4", 5);
  EXPECT_EQ(twice, -1) << "without a control nothing happens";
  EXPECT_FALSE(window.CreateControl(GUID_NULL, "", 3, RECT{}, nullptr, 1));
}
