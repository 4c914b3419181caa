/*
 * Runs one table of inputs and expected texts through the in-place percent decoder twice. The
 * first test decodes a string copied out of an ExactBytes view; the second decodes a copy of the
 * row's text and checks that it still sits in the same buffer with the same capacity. Between them
 * the rows hold that broken escapes stay as they are and that decoded text is not decoded again.
 */
#include "text/percent_decode.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_text.h"

namespace {

struct DecodeCase {
  const char* name;
  std::string location;
  std::string decoded;
};

void PrintTo(const DecodeCase& testCase, std::ostream* out) { *out << testCase.name; }

class PercentDecodeCases : public testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecodeCases, Decode) {
  const ExactBytes input(GetParam().location);
  std::string decoded(input.View());
  text::PercentDecodeInPlace(decoded);
  EXPECT_EQ(decoded, GetParam().decoded);
}

TEST_P(PercentDecodeCases, DecodeInPlaceWithinTheSameBuffer) {
  std::string location = GetParam().location;
  const char* const buffer = location.data();
  const size_t capacity = location.capacity();
  text::PercentDecodeInPlace(location);
  EXPECT_EQ(location, GetParam().decoded);
  EXPECT_EQ(location.data(), buffer);
  EXPECT_EQ(location.capacity(), capacity);
}

// "%2541" becomes "%41": "%25" gives "%", and the scan goes on behind it. In "%%41" the first "%"
// has no two hex digits after it and stays, then "%41" gives "A". The Nul row passes a length of
// 3, since a plain literal would end at its zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecodeCases,
    testing::Values(DecodeCase{"Empty", "", ""},
                    DecodeCase{"NoEscapes", "file://localhost/C:/Music/a.mp3", "file://localhost/C:/Music/a.mp3"},
                    DecodeCase{"Space", "%20", " "}, DecodeCase{"LowerCaseUtf8", "%e3%81%82", "\xE3\x81\x82"},
                    DecodeCase{"UpperCaseUtf8", "%E3%81%82", "\xE3\x81\x82"},
                    DecodeCase{"MixedCaseDigits", "%aB%Cd", "\xAB\xCD"}, DecodeCase{"EncodedPlus", "%2B", "+"},
                    DecodeCase{"PlusStaysPlus", "+", "+"}, DecodeCase{"EncodedPercentNotDecodedTwice", "%2541", "%41"},
                    DecodeCase{"Nul", "a%00b", std::string("a\0b", 3)}, DecodeCase{"LonePercent", "%", "%"},
                    DecodeCase{"OneDigit", "%4", "%4"}, DecodeCase{"NotHex", "%zz", "%zz"},
                    DecodeCase{"SecondDigitNotHex", "%4g", "%4g"}, DecodeCase{"FirstDigitNotHex", "%g4", "%g4"},
                    DecodeCase{"EndsWithPercent", "a%20b%", "a b%"},
                    DecodeCase{"EndsWithPercentAndOneDigit", "a%20b%A", "a b%A"},
                    DecodeCase{"PercentBeforeEscape", "%%41", "%A"},
                    DecodeCase{"Mixed", "C:\\a%20b%2Bc+d%e3%81%82.mp3", "C:\\a b+c+d\xE3\x81\x82.mp3"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
