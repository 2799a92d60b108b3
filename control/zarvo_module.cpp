// The module of the main library: its object, the class factories of the
// control and its property page, self-registration and the entry points.
#include "control/zarvo_ctrl.h"
#include "control/zarvo_ids.h"
#include "control/zarvo_prop_page.h"
#include "platform/framework/object_factory.h"
#include "platform/framework/registration.h"
#include "platform/framework/server_exports.h"
#include "resources/zarvo_resources.h"

namespace {

class CZarvoApp final : public zfw::OleControlModule {
 public:
  CZarvoApp() : OleControlModule({"Zarvo", kZarvoTypeLibrary, ZarvoStrings(), ZarvoBitmaps()}) {}
};

// Going through IDispatch fixes which base supplies the IUnknown pointer, whatever other
// interfaces the control implements.
IUnknown* CreateControl() { return static_cast<IDispatch*>(new CZarvoCtrl()); }
IUnknown* CreatePropPage() { return new CZarvoPropPage(); }

class CZarvoCtrlFactory final : public zfw::OleObjectFactory {
 public:
  CZarvoCtrlFactory() : OleObjectFactory(zfw::ThisModule(), CLSID_Zarvo, kZarvoProgId, CreateControl) {}
  // One method serves both directions. Removal needs just the class and program ids; registration
  // also writes the misc status bits and ties the control to version 1.0 of its type library.
  bool UpdateRegistry(bool registering) override {
    if (!registering) return zfw::AfxOleUnregisterClass(ClassId(), kZarvoProgId);
    return zfw::AfxOleRegisterControlClass(Module(), ClassId(), kZarvoProgId, IDS_ZARVO, IDB_ZARVO,
                                           zfw::afxRegApartmentThreading, kZarvoMiscStatus, LIBID_ZARVOLib, 1,
                                           0);
  }
};

class CZarvoPropPageFactory final : public zfw::OleObjectFactory {
 public:
  CZarvoPropPageFactory()
      : OleObjectFactory(zfw::ThisModule(), CLSID_ZarvoPropPage, kZarvoPropPageProgId, CreatePropPage) {}
  bool UpdateRegistry(bool registering) override {
    // The page is registered below without a program id, so removal passes none either.
    if (!registering) return zfw::AfxOleUnregisterClass(ClassId(), nullptr);
    return zfw::AfxOleRegisterPropertyPageClass(Module(), ClassId(), IDS_ZARVO_PPG);
  }
};

// Nothing else here names these two objects. Constructing them during static initialisation is
// what creates the factories, so they must stay although they look unused.
CZarvoCtrlFactory controlFactory;
CZarvoPropPageFactory pageFactory;

}  // namespace

ZFW_DEFINE_MODULE(CZarvoApp)
ZFW_IMPLEMENT_CLASS_OBJECT_EXPORTS()

ZFW_EXPORT HRESULT DllRegisterServer() {
  return zfw::UpdateServerRegistration(zfw::ThisModule(), LIBID_ZARVOLib, true);
}

// The same call as registration, with the flag reversed.
ZFW_EXPORT HRESULT DllUnregisterServer() {
  return zfw::UpdateServerRegistration(zfw::ThisModule(), LIBID_ZARVOLib, false);
}
