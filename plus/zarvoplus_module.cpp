// The module of the plaque library: its object, the class factories of the
// control and its property page, self-registration and the entry points.
#include "platform/framework/object_factory.h"
#include "platform/framework/registration.h"
#include "platform/framework/server_exports.h"
#include "platform/framework/wnd.h"
#include "plus/zarvoplus_ctrl.h"
#include "plus/zarvoplus_ids.h"
#include "plus/zarvoplus_prop_page.h"
#include "plus/zarvoplus_resources.h"

namespace {

// The library's one module object. It hands the base class the name, type library, strings and
// bitmaps.
class CZarvoPlusApp final : public zfw::OleControlModule {
 public:
  CZarvoPlusApp()
      : OleControlModule({"ZarvoPlus", kZarvoPlusTypeLibrary, ZarvoPlusStrings(), ZarvoPlusBitmaps()}) {}
  // The plaque control hosts main controls of its own.
  bool InitInstance() override {
    // The base must be up first; containment is enabled only if it succeeded. CDZarvo::Create
    // depends on containment to host the main control.
    const bool ready = OleControlModule::InitInstance();
    if (ready) zfw::AfxEnableControlContainer();
    return ready;
  }
};

// Going through IDispatch names one path to IUnknown, as a direct conversion is ambiguous in a
// class with several interfaces. The caller takes over the new object.
IUnknown* CreateControl() { return static_cast<IDispatch*>(new CZarvoPlusCtrl()); }
IUnknown* CreatePropPage() { return new CZarvoPlusPropPage(); }

class CZarvoPlusCtrlFactory final : public zfw::OleObjectFactory {
 public:
  CZarvoPlusCtrlFactory()
      : OleObjectFactory(zfw::ThisModule(), CLSID_ZarvoPlus, kZarvoPlusProgId, CreateControl) {}
  bool UpdateRegistry(bool registering) override {
    if (!registering) return zfw::AfxOleUnregisterClass(ClassId(), kZarvoPlusProgId);
    // The name, bitmap, status bits and type library version 1.0 are written together; removal
    // needs only the class identifier and ProgID.
    return zfw::AfxOleRegisterControlClass(Module(), ClassId(), kZarvoPlusProgId, IDS_ZARVOPLUS,
                                           IDB_ZARVOPLUS, zfw::afxRegApartmentThreading, kZarvoPlusMiscStatus,
                                           LIBID_ZarvoPlusLib, 1, 0);
  }
};

class CZarvoPlusPropPageFactory final : public zfw::OleObjectFactory {
 public:
  CZarvoPlusPropPageFactory()
      : OleObjectFactory(zfw::ThisModule(), CLSID_ZarvoPlusPropPage, kZarvoPlusPropPageProgId,
                         CreatePropPage) {}
  bool UpdateRegistry(bool registering) override {
    // No ProgID is passed when registering the page, so none is given for removal.
    if (!registering) return zfw::AfxOleUnregisterClass(ClassId(), nullptr);
    return zfw::AfxOleRegisterPropertyPageClass(Module(), ClassId(), IDS_ZARVOPLUS_PPG);
  }
};

// Constructed as the library loads and kept until it unloads. Nothing else here mentions them, yet
// they supply the class identifiers and creation functions.
CZarvoPlusCtrlFactory controlFactory;
CZarvoPlusPropPageFactory pageFactory;

}  // namespace

ZFW_DEFINE_MODULE(CZarvoPlusApp)
ZFW_IMPLEMENT_CLASS_OBJECT_EXPORTS()

ZFW_EXPORT HRESULT DllRegisterServer() {
  // The flag selects the direction: true registers, false in DllUnregisterServer removes.
  return zfw::UpdateServerRegistration(zfw::ThisModule(), LIBID_ZarvoPlusLib, true);
}

ZFW_EXPORT HRESULT DllUnregisterServer() {
  return zfw::UpdateServerRegistration(zfw::ThisModule(), LIBID_ZarvoPlusLib, false);
}
