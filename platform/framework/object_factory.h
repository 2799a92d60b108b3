// Class factories: static objects of a library that register with its module
// and create its objects by class identifier.
#pragma once

#include <string>

#include "platform/com/unknown.h"
#include "platform/framework/control_module.h"

namespace zfw {

class OleObjectFactory : public IClassFactory {
 public:
  // create makes a new object with one reference, or throws.
  using Creator = IUnknown* (*)();

  OleObjectFactory(OleControlModule& module, const CLSID& clsid, std::string progId, Creator create);
  virtual ~OleObjectFactory() = default;

  const CLSID& ClassId() const { return clsid_; }
  const std::string& ProgId() const { return progId_; }
  OleControlModule& Module() const { return module_; }

  // Writes (true) or removes (false) the class's registry entries.
  virtual bool UpdateRegistry(bool registering) = 0;

  // Runs every factory's UpdateRegistry of the module; false at the first failure.
  static bool UpdateRegistryAll(OleControlModule& module, bool registering);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  // The factory is static: its count only locks the module.
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  OleControlModule& module_;
  CLSID clsid_;
  std::string progId_;
  Creator create_;
};

// The factory of a plain component class (no type library, no control):
// it registers the class with its ProgID and library.
class ComponentFactory final : public OleObjectFactory {
 public:
  ComponentFactory(OleControlModule& module, const CLSID& clsid, std::string progId, std::string typeName,
                   Creator create)
      : OleObjectFactory(module, clsid, std::move(progId), create), typeName_(std::move(typeName)) {}
  bool UpdateRegistry(bool registering) override;

 private:
  std::string typeName_;
};

}  // namespace zfw
