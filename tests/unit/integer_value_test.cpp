// Track IDs read from the library's text, as atoi reads them but never past
// the 32-bit limits.
#include "walker/integer_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct IntegerCase {
  std::string text;
  int32_t expected;
};

// PrintToString quotes and escapes the text, so tabs, newlines and a NUL can be read in a failure
// message.
void PrintTo(const IntegerCase& testCase, std::ostream* out) { *out << testing::PrintToString(testCase.text); }

class IntegerValueOf : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerValueOf, ReadsLikeAtoiWithoutOverflow) {
  EXPECT_EQ(walker::IntegerValue(GetParam().text), GetParam().expected);
}

// White space and one sign may precede the digits, and the first other character ends the number:
// "12 34" gives 12, but "- 3" gives 0 as a space follows the sign. 2147483648 is one too many for
// int32_t and gives INT32_MAX. The last case passes its length of 3 because the string would
// otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P(Cases, IntegerValueOf,
                         testing::Values(IntegerCase{"91", 91}, IntegerCase{"  \t\n-17x", -17}, IntegerCase{"+5", 5},
                                         IntegerCase{"", 0}, IntegerCase{"abc", 0}, IntegerCase{"- 3", 0},
                                         IntegerCase{"12 34", 12}, IntegerCase{"2147483647", 2147483647},
                                         IntegerCase{"2147483648", INT32_MAX}, IntegerCase{"-2147483648", INT32_MIN},
                                         IntegerCase{"-99999999999999999999", INT32_MIN},
                                         IntegerCase{"99999999999999999999", INT32_MAX},
                                         IntegerCase{std::string("7\0"
                                                                 "8",
                                                                 3),
                                                     7}));

}  // namespace
