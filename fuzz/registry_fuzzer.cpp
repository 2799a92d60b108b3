// The registry file: whatever it holds, loading answers entries or a reason,
// and a file that loads is written back and loads to the same entries.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/com/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratch("registry", data, size);
  zcom::Registry::Entries entries;
  std::string error;
  if (FAILED(zcom::Registry::Load(path, &entries, &error))) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::shared_ptr<const zcom::Registry::Entries> current;
  if (FAILED(zcom::Registry::Current(path, &current, &error)) || *current != entries) std::abort();
  return 0;
}
