// The attribute text of a shapefile record: one token per table field,
// separated by a delimiter, read in the C locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Tokens longer than this are cut (at a character boundary).
constexpr size_t kMaxAttributeTokenBytes = 255;

// Splits at every delimiter and keeps empty tokens: "a,,b" gives a, "" and b,
// "" gives one empty token.
std::vector<std::string> SplitAttributeText(std::string_view text, char delimiter);

// The integer of the token's leading digits, after blanks and a sign, as
// atoi reads it ("12.7" gives 12, "" gives 0), clamped to the int range.
int IntegerTokenValue(std::string_view token);

// The real number at the token's start as strtod reads it in the C locale;
// 0 when there is none.
double RealTokenValue(std::string_view token);
