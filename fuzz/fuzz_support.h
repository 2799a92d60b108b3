// What the fuzz targets share: the build's registry, message boxes that
// are counted instead of shown, a scratch folder of the process, and
// automation objects created by class identifier and called by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "invoke_by_id.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace fuzz {

// Names the build's registry (unless ZCOM_REGISTRY already names one) and
// sends message boxes to a counter. Called once, from LLVMFuzzerInitialize.
void Prepare();
// Message boxes shown since Prepare.
int64_t MessageBoxCount();

// The folder made for this process, removed when it ends.
const std::string& ScratchFolder();
// Writes data to name inside the scratch folder; returns the path.
std::string WriteScratch(std::string_view name, const uint8_t* data, size_t size);

// An automation object as a late-binding host holds it.
class Automation {
 public:
  explicit Automation(REFCLSID clsid);
  explicit operator bool() const { return static_cast<bool>(object_); }
  IDispatch* Get() const { return object_.Get(); }

  // Invokes the method by name; arguments in their natural order.
  HRESULT Call(const char* name, std::vector<Variant> args = {}, Variant* result = nullptr);
  HRESULT CallId(DISPID id, std::vector<Variant> args, Variant* result = nullptr);

 private:
  ComPtr<IDispatch> object_;
};

}  // namespace fuzz
