// The control module: one object per server library, holding what the
// library's factories, type library and resources need.
//
// Each library defines its module once with ZFW_DEFINE_MODULE; the framework
// and the library's own code reach it through zfw::ThisModule(), which is
// resolved inside the library (server libraries are built with hidden
// visibility, so every library has its own).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/type_library.h"

namespace zfw {

class OleObjectFactory;

struct ModuleResources {
  std::string title;                        // caption of the module's message boxes
  std::string_view typeLibraryText;         // empty when the module has no type library
  std::map<int, std::string> strings;       // the string table
  std::map<int, std::string_view> bitmaps;  // PNG images by resource id
};

class OleControlModule {
 public:
  explicit OleControlModule(ModuleResources resources);
  virtual ~OleControlModule() = default;
  OleControlModule(const OleControlModule&) = delete;
  OleControlModule& operator=(const OleControlModule&) = delete;

  virtual bool InitInstance() { return true; }
  virtual int ExitInstance() { return 0; }

  const std::string& Title() const { return resources_.title; }
  std::string LoadString(int id) const;   // empty when the table has no such string
  std::string_view Bitmap(int id) const;  // empty when there is none

  // Path of the shared library (or program) that holds this module, and its folder.
  std::string ModulePath() const;
  std::string ModuleFolder() const;

  // The module's type library, parsed once; null (with the reason in the
  // message) when the text does not parse.
  std::shared_ptr<const TypeLibrary> TypeLib() const;
  const std::string& TypeLibError() const { return typeLibError_; }

  void AddFactory(OleObjectFactory* factory) { factories_.push_back(factory); }
  const std::vector<OleObjectFactory*>& Factories() const { return factories_; }

  // The framework's DllGetClassObject and DllCanUnloadNow.
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object);
  HRESULT CanUnloadNow() const;

  // Counts of live objects and server locks.
  void ObjectCreated() { ++objects_; }
  void ObjectDestroyed() { --objects_; }
  void Lock() { ++locks_; }
  void Unlock() { --locks_; }
  long LiveObjects() const { return objects_; }

 private:
  ModuleResources resources_;
  std::vector<OleObjectFactory*> factories_;
  std::atomic<long> objects_{0};
  std::atomic<long> locks_{0};
  mutable std::once_flag typeLibParsed_;
  mutable std::shared_ptr<const TypeLibrary> typeLib_;
  mutable std::string typeLibError_;
};

// Defined by every library with ZFW_DEFINE_MODULE.
OleControlModule& ThisModule();

}  // namespace zfw

// Defines the library's module object, made on first use, so that factories
// in other translation units can register with it during static start-up.
#define ZFW_DEFINE_MODULE(ModuleClass)       \
  zfw::OleControlModule& zfw::ThisModule() { \
    static ModuleClass module;               \
    return module;                           \
  }
