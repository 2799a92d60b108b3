// A host of the main control for tests: creates it by class identifier and
// calls it by name, as a late-binding host does.
#pragma once

#include <string>
#include <vector>

#include "control/zarvo_ids.h"
#include "invoke_by_id.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

class ControlHost {
 public:
  ControlHost();
  explicit operator bool() const { return static_cast<bool>(control_); }
  IDispatch* Dispatch() const { return control_.Get(); }
  void Release() { control_.Reset(); }

  // Invokes the method by name; arguments in their natural order. On
  // DISP_E_EXCEPTION *scode (when given) receives the carried code.
  HRESULT Call(const char* name, std::vector<Variant> args = {}, Variant* result = nullptr,
               SCODE* scode = nullptr);
  HRESULT CallId(DISPID id, std::vector<Variant> args, Variant* result = nullptr, SCODE* scode = nullptr);

  // Shortcuts for the common methods.
  int LineCount();

 private:
  ComPtr<IDispatch> control_;
};
