// Type-library text: a library that parses can be asked for its interfaces,
// and the text after a NUL byte of the input replaces methods of its first
// interface as a differences file does.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/com/type_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  std::string error;
  const auto library = ParseTypeLibrary(input.substr(0, split), &error);
  if (!library) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const CoclassInfo& c : library->coclasses) {
    if (const InterfaceInfo* itf = library->FindInterface(c.defaultInterface)) library->SourceOf(*itf);
  }
  if (library->interfaces.empty() || split == std::string_view::npos) return 0;
  InterfaceInfo itf = library->interfaces.front();
  const InterfaceInfo before = itf;
  if (!ReplaceMethods(&itf, input.substr(split + 1), &error) && itf.methods.size() != before.methods.size())
    std::abort();
  for (const MethodInfo& m : itf.methods) itf.FindByName(m.name);
  return 0;
}
