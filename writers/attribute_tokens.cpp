/*
 * Cuts a delimited text into tokens and converts single tokens to numbers; the functions share no
 * state, and a token without a number gives 0.
 */
#include "writers/attribute_tokens.h"

#include <climits>

#include "platform/com/c_locale.h"
#include "writers/writer_text.h"

std::vector<std::string> SplitAttributeText(std::string_view text, char delimiter) {
  std::vector<std::string> tokens;
  for (;;) {
    size_t end = text.find(delimiter);
    tokens.emplace_back(CutUtf8(text.substr(0, end), kMaxAttributeTokenBytes));
    if (end == std::string_view::npos) return tokens;
    text.remove_prefix(end + 1);
  }
}

int IntegerTokenValue(std::string_view token) {
  size_t i = token.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string_view::npos) return 0;
  bool negative = token[i] == '-';
  if (token[i] == '-' || token[i] == '+') ++i;
  long long value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = value * 10 + (token[i] - '0');
    // One past INT_MAX must still pass, being the magnitude of INT_MIN. Stopping at the first
    // larger value keeps a long run of digits from overflowing value; the clamping below then
    // settles the result.
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double RealTokenValue(std::string_view token) {
  double value = 0.0;
  return ScanDoubleC(token, &value) > 0 ? value : 0.0;
}
