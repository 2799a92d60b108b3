// Text helpers of the file writers: keywords compared without regard to
// case, and cuts to byte limits that never split a UTF-8 character.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/com/c_locale.h"

inline std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}
