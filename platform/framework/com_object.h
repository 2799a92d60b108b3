// A plain component object that implements one interface and counts itself
// into its module while it lives.
#pragma once

#include "platform/com/single_interface_object.h"
#include "platform/framework/control_module.h"

namespace zfw {

template <class Interface, const IID& InterfaceId>
class ComObject : public SingleInterfaceObject<Interface, InterfaceId> {
 public:
  explicit ComObject(OleControlModule& module) : module_(module) { module_.ObjectCreated(); }
  ~ComObject() override { module_.ObjectDestroyed(); }

 private:
  OleControlModule& module_;
};

}  // namespace zfw
