/*
 * Converts GUIDs to and from their braced text form and defines the interface identifiers that the
 * rest of the program links against. Formatting is one snprintf, while parsing checks the fixed
 * layout first and then reads each hex field by its position. Nothing is kept between calls.
 */
#include "platform/com/guid.h"

#include <cctype>
#include <cstdio>

std::string GuidToString(REFGUID g) {
  // The text takes 38 characters plus the terminating zero, 39 in all, so it is never cut short.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return text;
}

namespace {

// Has no overflow check and gives 0 for empty text; the caller passes at most eight digits at a
// time, which fit easily. "1F" gives 1 * 16 + 15 = 31.
std::optional<uint64_t> ParseHex(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return value;
}

}  // namespace

std::optional<GUID> GuidFromString(std::string_view t) {
  // {01234567-0123-0123-0123-012345678901}
  if (t.size() != 38 || t.front() != '{' || t.back() != '}' || t[9] != '-' || t[14] != '-' || t[19] != '-' ||
      t[24] != '-')
    return std::nullopt;
  auto d1 = ParseHex(t.substr(1, 8));
  auto d2 = ParseHex(t.substr(10, 4));
  auto d3 = ParseHex(t.substr(15, 4));
  if (!d1 || !d2 || !d3) return std::nullopt;
  GUID g;
  g.Data1 = static_cast<uint32_t>(*d1);
  g.Data2 = static_cast<uint16_t>(*d2);
  g.Data3 = static_cast<uint16_t>(*d3);
  // The first two bytes sit at 20 and 22; the dash at 24 is skipped, and the other six follow from
  // 25 in steps of two.
  const size_t bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    auto b = ParseHex(t.substr(bytePos[i], 2));
    if (!b) return std::nullopt;
    g.Data4[i] = static_cast<uint8_t>(*b);
  }
  return g;
}

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
// Our own interface for the framework hooks of a control (drawing, window
// messages, class information); no counterpart exists elsewhere.
const IID IID_IOleControlHooks = {
    0x5A0C7E11, 0x3B2D, 0x4F61, {0x9A, 0x4E, 0x21, 0x7D, 0x58, 0xC3, 0x0B, 0x91}};
