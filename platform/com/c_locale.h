// Numbers in text, always in the C locale whatever the process locale is.
#pragma once

#include <string>
#include <string_view>

// The whole text (surrounding blanks allowed, a leading '+' allowed) must be
// one number; otherwise false and *value is left alone.
bool ParseDoubleC(std::string_view text, double* value);

// Parses the longest number at the start of text (after blanks) and returns
// the characters it used, 0 when there is none: strtod in the C locale.
size_t ScanDoubleC(std::string_view text, double* value);
// The same for text that ends in a NUL, read in place without a copy.
size_t ScanTerminatedDoubleC(const char* text, double* value);

// Shortest text that reads back as the same value ("1.5", "1e+20", "-0.1").
std::string FormatDoubleC(double value);
std::string FormatFloatC(float value);
// printf("%.*g") in the C locale.
std::string FormatDoubleC(double value, int significantDigits);

// ASCII letters compared without regard to case, as keywords are.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// vsnprintf in the C locale: "%f" always writes a point.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
