/*
 * Converts between numbers and text independently of the process locale, by two routes:
 * std::from_chars and std::to_chars, which ignore locales, and strtod_l and vsnprintf, which run
 * under one cached "C" locale. ScanDoubleC copies its view only to end it with a NUL and leaves
 * the parsing to ScanTerminatedDoubleC.
 */
#include "platform/com/c_locale.h"

#include <locale.h>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

locale_t CLocale() {
  // Created on the first call and kept until the process ends.
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

}  // namespace

bool ParseDoubleC(std::string_view text, double* value) {
  text = Trim(text);
  // std::from_chars does not accept a leading '+', so it is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double parsed;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Leftover text fails too: "1.5x" stops at the x.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *value = parsed;
  return true;
}

size_t ScanDoubleC(std::string_view text, double* value) {
  return ScanTerminatedDoubleC(std::string(text).c_str(), value);
}

size_t ScanTerminatedDoubleC(const char* text, double* value) {
  char* end = nullptr;
  const double parsed = strtod_l(text, &end, CLocale());
  const size_t used = static_cast<size_t>(end - text);
  if (used == 0) return 0;
  *value = parsed;
  return used;
}

std::string FormatDoubleC(double value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, ec == std::errc() ? end : text);
}

std::string FormatFloatC(float value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, ec == std::errc() ? end : text);
}

std::string FormatDoubleC(double value, int significantDigits) {
  char text[64];
  // A large significantDigits can outgrow the buffer; the result is then an empty string.
  auto [end, ec] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, significantDigits);
  return std::string(text, ec == std::errc() ? end : text);
}

std::string FormatC(const char* format, ...) {
  // uselocale switches the calling thread only, and previous has to be put back before returning.
  locale_t previous = uselocale(CLocale());
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  uselocale(previous);
  return text;
}
