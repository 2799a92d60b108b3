/*
 * Allocates each string as one block of length, characters and NUL and hands out a pointer just
 * past the length; freeing and measuring step back by the same four bytes.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <new>

BSTR SysAllocStringLen(const char* text, uint32_t length) {
  char* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + length + 1));
  if (!block) throw std::bad_alloc();
  std::memcpy(block, &length, sizeof length);
  char* chars = block + sizeof(uint32_t);
  // A null text with a length gives that many zero bytes.
  if (text && length)
    std::memcpy(chars, text, length);
  else if (length)
    std::memset(chars, 0, length);
  chars[length] = '\0';
  return chars;
}

BSTR SysAllocString(const char* text) {
  return SysAllocStringLen(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

void SysFreeString(BSTR text) {
  if (text) std::free(text - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t length;
  std::memcpy(&length, text - sizeof(uint32_t), sizeof length);
  return length;
}
