// Host scripts: every line parses to a statement or to an error that names
// it, and every statement of a script that parsed is read back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<host::ParseError> errors;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const host::Script script(text, &errors);
  for (size_t i = 0; errors.empty() && i < script.StatementCount(); ++i) script.StatementAt(i);
  for (const host::ParseError& e : errors)
    if (e.line < 1 || e.message.empty()) {
      std::fprintf(stderr, "line %d: an error without a message\n", e.line);
      std::abort();
    }
  return 0;
}
