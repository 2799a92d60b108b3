/*
 * Checks how an attribute text is split at its separator and how a token is read as an integer or
 * a real.
 */
#include "writers/attribute_tokens.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

using ::testing::ElementsAre;

TEST(AttributeTokens, SplitKeepsEmptyTokensAndCutsLongOnesBetweenCharacters) {
  EXPECT_THAT(SplitAttributeText("a,,b", ','), ElementsAre("a", "", "b"));
  EXPECT_THAT(SplitAttributeText("", ','), ElementsAre(""));
  EXPECT_THAT(SplitAttributeText("1.5,", ','), ElementsAre("1.5", ""));
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "é";  // 400 bytes
  std::vector<std::string> tokens = SplitAttributeText(accents + ",x", ',');
  ASSERT_EQ(tokens.size(), 2u);
  // Each é takes two bytes, so 254 bytes are 127 whole characters. The rest of the token is
  // dropped and does not become a token of its own.
  EXPECT_EQ(tokens[0], accents.substr(0, 254));
  EXPECT_EQ(tokens[1], "x");
}

TEST(AttributeTokens, NumbersAreReadFromTheTokensStart) {
  struct Case {
    const char* token;
    int integer;
    double real;
  };
  // Reading stops at the first character that does not fit: "-3e2" is -3 as an integer but -300 as
  // a real. Integers out of range stop at INT_MAX or INT_MIN.
  const Case cases[] = {
      {"12.7", 12, 12.7},
      {"", 0, 0},
      {"  -3e2", -3, -300},
      {"+8 apples", 8, 8},
      {"x1", 0, 0},
      {"-", 0, 0},
      {"99999999999", INT_MAX, 99999999999.0},
      {"-99999999999", INT_MIN, -99999999999.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(IntegerTokenValue(c.token), c.integer);
    EXPECT_EQ(RealTokenValue(c.token), c.real);
  }
}
