/*
 * Gives a library access to its resources, its own file location, its type library and its class
 * factories. The type library is parsed at the first TypeLib call and then shared, while the
 * object and lock counts decide whether the library may be unloaded.
 */
#include "platform/framework/control_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/framework/object_factory.h"

namespace zfw {

OleControlModule::OleControlModule(ModuleResources resources) : resources_(std::move(resources)) {}

// An unknown id gives an empty string, which looks the same as an empty resource.
std::string OleControlModule::LoadString(int id) const {
  auto it = resources_.strings.find(id);
  return it == resources_.strings.end() ? std::string() : it->second;
}

std::string_view OleControlModule::Bitmap(int id) const {
  auto it = resources_.bitmaps.find(id);
  return it == resources_.bitmaps.end() ? std::string_view() : it->second;
}

std::string OleControlModule::ModulePath() const {
  // The module object lives in the data of its own library.
  Dl_info info{};
  if (!dladdr(static_cast<const void*>(this), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  // Resolves symbolic links and relative parts; if that fails, the loader's name is used as it is.
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

std::string OleControlModule::ModuleFolder() const {
  std::string path = ModulePath();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::shared_ptr<const TypeLibrary> OleControlModule::TypeLib() const {
  // Runs once even with concurrent callers. A failed parse is kept too: later calls return null
  // again, with the reason in typeLibError_.
  std::call_once(typeLibParsed_, [this] {
    if (resources_.typeLibraryText.empty())
      typeLibError_ = "the module has no type library";
    else
      typeLib_ = ParseTypeLibrary(resources_.typeLibraryText, &typeLibError_);
  });
  return typeLib_;
}

HRESULT OleControlModule::GetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The first factory with this class identifier answers, and its QueryInterface result is passed
  // on unchanged.
  for (OleObjectFactory* factory : factories_)
    if (factory->ClassId() == clsid) return factory->QueryInterface(riid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT OleControlModule::CanUnloadNow() const { return objects_ == 0 && locks_ == 0 ? S_OK : S_FALSE; }

}  // namespace zfw
