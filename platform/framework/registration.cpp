/*
 * Writes and removes the registry entries by which hosts find a module's type library, controls,
 * property pages and plain classes. Each function builds its keys, then makes all its changes in
 * one call of Apply, which hands the entries to Registry::Update. The three class registrations
 * share WriteClass and differ in what they add to it. UpdateServerRegistration is the whole run:
 * first the type library, then every factory of the module.
 */
#include "platform/framework/registration.h"

#include <string>

#include "platform/com/registry.h"
#include "platform/framework/object_factory.h"

using zcom::Registry;

namespace zfw {

namespace {

// Automation interfaces are marshalled by the standard dispatch proxy.
constexpr const char* kDispatchProxy = "{00020420-0000-0000-C000-000000000046}";

// The path and the success test are kept here, so every function in the file works on the same
// registry and reports a failed update as false.
bool Apply(const std::function<void(Registry::Entries&)>& change) {
  return SUCCEEDED(Registry::Update(Registry::DefaultPath(), change));
}

// CLSID/{clsid} with its library and, when given, the ProgID naming it.
void WriteClass(Registry::Entries& e, REFCLSID clsid, const std::string& path, const std::string& typeName,
                const char* progId) {
  const std::string cls = "CLSID/" + GuidToString(clsid);
  e[cls] = typeName;
  e[cls + "/InprocServer32"] = path;
  e[cls + "/InprocServer32/ThreadingModel"] = "Apartment";
  // Property pages pass null here and get no ProgID. Otherwise the link is written both ways: the
  // ProgID leads to the class and the class names its ProgID.
  if (progId && *progId) {
    e[progId] = typeName;
    e[std::string(progId) + "/CLSID"] = GuidToString(clsid);
    e[cls + "/ProgID"] = progId;
  }
}

std::string Version(WORD major, WORD minor) { return std::to_string(major) + "." + std::to_string(minor); }

}  // namespace

bool AfxOleRegisterTypeLib(OleControlModule& module, REFGUID libid) {
  auto library = module.TypeLib();
  // The module must carry the very library it is asked to register; otherwise nothing is written.
  if (!library || library->libid != libid) return false;
  const std::string path = module.ModulePath();
  if (path.empty()) return false;
  const std::string lib = GuidToString(libid);
  const std::string version = Version(static_cast<WORD>(library->major), static_cast<WORD>(library->minor));
  return Apply([&](Registry::Entries& e) {
    const std::string key = "TypeLib/" + lib + "/" + version;
    e[key] = library->doc;
    e[key + "/0/linux"] = path;
    e[key + "/FLAGS"] = "0";
    e[key + "/HELPDIR"] = module.ModuleFolder();
    // Each interface gets a link back to the library. AfxOleUnregisterTypeLib later finds the
    // interfaces by this value, so both must write the identifier in the same form.
    for (const InterfaceInfo& i : library->interfaces) {
      const std::string itf = "Interface/" + GuidToString(i.iid);
      e[itf] = i.name;
      e[itf + "/ProxyStubClsid32"] = kDispatchProxy;
      e[itf + "/TypeLib"] = lib;
      e[itf + "/TypeLib/Version"] = version;
    }
  });
}

bool AfxOleUnregisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID) {
  const std::string lib = GuidToString(libid);
  return Apply([&](Registry::Entries& e) {
    Registry::RemoveTree(e, "TypeLib/" + lib + "/" + Version(major, minor));
    const std::string below = "TypeLib/" + lib + "/";
    // The entries are sorted by key, so the first key not less than the prefix shows whether
    // anything is left below it. If 1.0 is removed while 2.0 is registered, the 2.0 key is found
    // and the library's own key stays; otherwise that key goes too.
    auto rest = e.lower_bound(below);
    if (rest == e.end() || !rest->first.starts_with(below)) e.erase("TypeLib/" + lib);
    std::vector<std::string> interfaces;
    // The interfaces are collected first and removed afterwards, because removing entries inside
    // this loop could invalidate its iterator. A matching key such as Interface/{iid}/TypeLib is
    // cut back to Interface/{iid}, so that the whole tree goes.
    for (const auto& [key, value] : e)
      if (key.starts_with("Interface/") && key.ends_with("}/TypeLib") && value == lib)
        interfaces.push_back(key.substr(0, key.size() - std::string("/TypeLib").size()));
    for (const std::string& itf : interfaces) Registry::RemoveTree(e, itf);
  });
}

bool AfxOleRegisterControlClass(OleControlModule& module, REFCLSID clsid, const char* progId, int typeNameId,
                                int bitmapId, int flags, DWORD miscStatus, REFGUID libid, WORD major,
                                WORD minor) {
  const std::string path = module.ModulePath();
  // An empty module path or a missing ProgID fails before the registry is touched.
  if (path.empty() || !progId || !*progId) return false;
  const std::string cls = "CLSID/" + GuidToString(clsid);
  return Apply([&](Registry::Entries& e) {
    WriteClass(e, clsid, path, module.LoadString(typeNameId), progId);
    // WriteClass sets the threading model for every class; it is taken out again for a control
    // without the apartment flag.
    if (!(flags & afxRegApartmentThreading)) e.erase(cls + "/InprocServer32/ThreadingModel");
    // The value is the module's path and the resource number joined by a comma, so bitmap 5 gives
    // "<path>, 5".
    e[cls + "/ToolboxBitmap32"] = path + ", " + std::to_string(bitmapId);
    e[cls + "/MiscStatus"] = "0";
    e[cls + "/MiscStatus/1"] = std::to_string(miscStatus);
    e[cls + "/Control"] = "";
    e[cls + "/TypeLib"] = GuidToString(libid);
    e[cls + "/Version"] = Version(major, minor);
  });
}

bool AfxOleRegisterPropertyPageClass(OleControlModule& module, REFCLSID clsid, int typeNameId) {
  const std::string path = module.ModulePath();
  if (path.empty()) return false;
  return Apply(
      [&](Registry::Entries& e) { WriteClass(e, clsid, path, module.LoadString(typeNameId), nullptr); });
}

bool AfxOleRegisterServerClass(OleControlModule& module, REFCLSID clsid, const char* progId,
                               const char* typeName) {
  const std::string path = module.ModulePath();
  if (path.empty() || !progId || !*progId) return false;
  return Apply([&](Registry::Entries& e) { WriteClass(e, clsid, path, typeName ? typeName : "", progId); });
}

bool AfxOleUnregisterClass(REFCLSID clsid, const char* progId) {
  return Apply([&](Registry::Entries& e) {
    Registry::RemoveTree(e, "CLSID/" + GuidToString(clsid));
    // Without a ProgID, as for a property page, only the class's own tree is removed.
    if (progId && *progId) Registry::RemoveTree(e, progId);
  });
}

HRESULT UpdateServerRegistration(OleControlModule& module, REFGUID libid, bool registering) {
  auto library = module.TypeLib();
  // The fallback 1.0 matters only for removal: registering without a type library fails in
  // AfxOleRegisterTypeLib.
  const WORD major = library ? static_cast<WORD>(library->major) : 1;
  const WORD minor = library ? static_cast<WORD>(library->minor) : 0;
  const bool typeLibDone =
      registering ? AfxOleRegisterTypeLib(module, libid) : AfxOleUnregisterTypeLib(libid, major, minor, 0);
  // A type library failure ends the run before any factory is asked. A class failure after it
  // leaves the type library change in place.
  if (!typeLibDone) return SELFREG_E_TYPELIB;
  if (!OleObjectFactory::UpdateRegistryAll(module, registering)) return SELFREG_E_CLASS;
  return S_OK;
}

}  // namespace zfw
