// A small control for testing the runtime, the framework and the host: its
// methods take and return every automation type, raise an automation
// exception, show message boxes and fire events with by-reference arguments.
#include <new>
#include <string>

#include "platform/framework/message_box.h"
#include "platform/framework/object_factory.h"
#include "platform/framework/ole_control.h"
#include "platform/framework/registration.h"
#include "platform/framework/server_exports.h"

extern const std::string_view kTestControlTypeLibrary;

namespace {

// The class registration and both Dll exports use this same id, so registering and unregistering
// concern one library.
constexpr GUID kLibId = {0x6094C816, 0x3210, 0x4D42, {0x95, 0x3B, 0x64, 0x4A, 0x2C, 0xB4, 0x26, 0x23}};
constexpr IID kDispatchIid = {0xFCF5D238, 0x5F53, 0x4AD9, {0x81, 0x64, 0x3B, 0xC1, 0x61, 0x6A, 0x32, 0x10}};
constexpr IID kEventIid = {0x3C4FE9EF, 0x2E68, 0x4BD5, {0xA4, 0x36, 0x68, 0xF2, 0x79, 0x3C, 0xD8, 0xF7}};
constexpr CLSID kClassId = {0x76F55033, 0xBDA4, 0x4B87, {0x86, 0x7A, 0xF5, 0x98, 0xDE, 0x16, 0x7C, 0x2A}};
constexpr const char* kProgId = "ZTEST.TestCtrl.1";

class TestModule final : public zfw::OleControlModule {
 public:
  TestModule() : OleControlModule({"Test", kTestControlTypeLibrary, {{1, "Test Control"}}, {}}) {}
};

// Store fills one field of each type; Load hands them back through pointers and the Result methods
// as return values, so a caller can check each type in both directions.
class TestControl final : public zfw::OleControl {
 public:
  TestControl() : OleControl(zfw::ThisModule()) { InitializeIIDs(&kDispatchIid, &kEventIid); }

  void Store(short a, int b, float c, double d, const BSTR& s, bool f) {
    a_ = a, b_ = b, c_ = c, d_ = d, s_ = BstrToString(s), f_ = f;
  }
  void Load(short* a, int* b, float* c, double* d, BSTR* s, bool* f) {
    *a = a_, *b = b_, *c = c_, *d = d_, *f = f_;
    // The string is passed in and out: the caller's old one is freed before the new one takes its
    // place. It must therefore be null, which SysFreeString ignores, or a valid BSTR, never an
    // unset pointer.
    SysFreeString(*s);
    *s = SysAllocString(s_);
  }
  short ResultI2() { return a_; }
  int ResultI4() { return b_; }
  float ResultR4() { return c_; }
  double ResultR8() { return d_; }
  // Each call allocates a new string, which the caller has to free; s_ stays with the control.
  BSTR ResultBSTR() { return SysAllocString(s_); }
  bool ResultBOOL() { return f_; }
  void Fail(int code) { ThrowOleDispatchException(code, "the test control failed on purpose"); }
  void Warn(const BSTR& text) {
    AfxMessageBox(BstrView(text));
    MessageBox(0, BstrView(text), "Warning", MB_OK);
  }
  // Fires Epoch for 1, 2, ... until a sink sets StopIt; returns the last epoch.
  int Train(int epochs) {
    // Train(5) with a sink that sets stop in the third event fires 1, 0.5 and 0.333 and returns 3.
    // With epochs at zero or below, no event is fired and the result is 0.
    int epoch = 0;
    while (epoch < epochs) {
      ++epoch;
      // Reset for each event, so a sink that leaves the argument alone lets the training go on.
      int stop = 0;
      FireEvent(1, epoch, 1.0 / epoch, &stop);
      if (stop) break;
    }
    return epoch;
  }
  // The host may answer the kernel value through Distance.
  float Kernel(float r) {
    float result = 0;
    // A separate flag, because 0 is a valid answer too. If no sink sets it, the result is the
    // square: 3 gives 9.
    int customed = 0;
    FireEvent(2, r, &result, &customed);
    return customed ? result : r * r;
  }
  // Lets a plain C++ exception leave the method, unlike Fail, which raises an automation one.
  void Exhaust() { throw std::bad_alloc(); }
  int Twice(int value) { return 2 * value; }

  ZFW_DECLARE_DISPATCH_MAP()
  CLSID ClassId() const override { return kClassId; }
  int GetUserTypeNameID() const override { return 1; }
  // The same value as in TestControlFactory::UpdateRegistry; change both together, or the running
  // object and its registry entry disagree.
  DWORD MiscStatus() const override { return 0x20191; }

  short a_ = 0;
  int b_ = 0;
  float c_ = 0;
  double d_ = 0;
  std::string s_;
  bool f_ = false;
};

// The numbers are the dispatch ids that callers bind to, so an existing method keeps its own. The
// events 1 and 2 fired above belong to the event interface and do not clash with Store and Load.
constexpr DispatchEntry kEntries[] = {
    DISP_FUNCTION(TestControl, Store, 1),      DISP_FUNCTION(TestControl, Load, 2),
    DISP_FUNCTION(TestControl, ResultI2, 3),   DISP_FUNCTION(TestControl, ResultI4, 4),
    DISP_FUNCTION(TestControl, ResultR4, 5),   DISP_FUNCTION(TestControl, ResultR8, 6),
    DISP_FUNCTION(TestControl, ResultBSTR, 7), DISP_FUNCTION(TestControl, ResultBOOL, 8),
    DISP_FUNCTION(TestControl, Fail, 9),       DISP_FUNCTION(TestControl, Warn, 10),
    DISP_FUNCTION(TestControl, Train, 11),     DISP_FUNCTION(TestControl, Kernel, 12),
    DISP_FUNCTION(TestControl, Exhaust, 13),   DISP_FUNCTION(TestControl, Twice, 14),
};
// Going by way of IDispatch settles which base supplies the IUnknown pointer. The new object
// passes to the caller.
IUnknown* CreateTestControl() { return static_cast<IDispatch*>(new TestControl()); }

class TestControlFactory final : public zfw::OleObjectFactory {
 public:
  TestControlFactory() : OleObjectFactory(zfw::ThisModule(), kClassId, kProgId, CreateTestControl) {}
  bool UpdateRegistry(bool registering) override {
    if (!registering) return zfw::AfxOleUnregisterClass(ClassId(), kProgId);
    return zfw::AfxOleRegisterControlClass(Module(), ClassId(), kProgId, 1, 1, zfw::afxRegApartmentThreading,
                                           0x20191, kLibId, 1, 0);
  }
};

// Nothing else names this object: its construction at load time hands the class id, the program id
// and the creator function to OleObjectFactory.
TestControlFactory factory;

}  // namespace

// Defined down here because kEntries needs the complete class and the map needs kEntries. The map
// is built on the first call and shared by all instances.
const DispatchMap& TestControl::GetDispatchMap() const {
  static const DispatchMap map{kEntries};
  return map;
}

ZFW_DEFINE_MODULE(TestModule)
ZFW_IMPLEMENT_CLASS_OBJECT_EXPORTS()

ZFW_EXPORT HRESULT DllRegisterServer() {
  return zfw::UpdateServerRegistration(zfw::ThisModule(), kLibId, true);
}

ZFW_EXPORT HRESULT DllUnregisterServer() {
  return zfw::UpdateServerRegistration(zfw::ThisModule(), kLibId, false);
}
