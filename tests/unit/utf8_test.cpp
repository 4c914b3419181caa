/*
 * Checks reading UTF-8 one character at a time, writing code points as UTF-8, converting UTF-16 to
 * it, and telling valid strings from invalid ones. Reading runs from a table of cases; the other
 * tests hold their inputs inline. U+FFFD ties them together: reading reports it for bytes that
 * form no character, and writing puts EF BF BD for a value that is none.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_text.h"

namespace {

using namespace std::string_literals;

// `truncated` tells input that ends inside a sequence from input broken by a wrong byte: E3 81 at
// the end sets it, E3 81 followed by "z" does not, though both give U+FFFD with length 2.
struct ReadCase {
  const char* name;
  std::string bytes;
  char32_t codePoint;
  size_t length;
  bool truncated;
};

void PrintTo(const ReadCase& testCase, std::ostream* out) { *out << testCase.name; }

class ReadUtf8Test : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadUtf8Test, TakesOneCharacterOrOneMaximalInvalidSubpart) {
  const ReadCase& c = GetParam();
  ExactBytes bytes(c.bytes);
  const text::Utf8Character read = text::ReadUtf8(bytes.View());
  EXPECT_EQ(read.codePoint, c.codePoint);
  EXPECT_EQ(read.length, c.length);
  EXPECT_EQ(read.truncated, c.truncated);
}

// After E0 the next byte must be at least A0, after ED at most 9F and after F4 at most 8F. The
// second byte in those cases is outside its range, so the lead alone is the invalid part and the
// length is 1, not 3 or 4.
INSTANTIATE_TEST_SUITE_P(Sequences, ReadUtf8Test,
                         testing::Values(ReadCase{"Ascii", "a", 'a', 1, false}, ReadCase{"Nul", "\0x"s, 0, 1, false},
                                         ReadCase{"TwoBytes", "\xC3\xA9", 0xE9, 2, false},
                                         ReadCase{"ThreeBytes", "\xE3\x81\x82", 0x3042, 3, false},
                                         ReadCase{"FourBytes", "\xF0\x9F\x98\x8E", 0x1F60E, 4, false},
                                         ReadCase{"LoneContinuation", "\x80z", 0xFFFD, 1, false},
                                         ReadCase{"OverlongLead", "\xC0\xAF", 0xFFFD, 1, false},
                                         ReadCase{"OverlongThree", "\xE0\x80\x80", 0xFFFD, 1, false},
                                         ReadCase{"EncodedSurrogate", "\xED\xA0\x80", 0xFFFD, 1, false},
                                         ReadCase{"BeyondUnicode", "\xF4\x90\x80\x80", 0xFFFD, 1, false},
                                         ReadCase{"LeadF5", "\xF5\x80", 0xFFFD, 1, false},
                                         ReadCase{"CutByAscii", "\xE3\x81z", 0xFFFD, 2, false},
                                         ReadCase{"EndsInsideThree", "\xE3\x81", 0xFFFD, 2, true},
                                         ReadCase{"EndsAfterLead", "\xF0", 0xFFFD, 1, true}),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(Utf8Test, WritesEveryLengthAndReplacesWhatIsNoCharacter) {
  std::string out;
  for (char32_t c : {U'a', U'\u00E9', U'\u3042', U'\U0001F60E', char32_t{0xD800}, char32_t{0x110000}})
    text::AppendUtf8(out, c);
  EXPECT_EQ(Hex(out), Hex("a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x8E\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST(Utf8Test, JoinsSurrogatePairsAndReplacesLoneHalves) {
  EXPECT_EQ(Hex(text::Utf8OfUtf16(u"a\xD83D\xDE0E")), Hex("a\xF0\x9F\x98\x8E"));
  // Low half before high half makes no pair, so each becomes a U+FFFD of its own.
  EXPECT_EQ(Hex(text::Utf8OfUtf16(std::u16string{0xDE0E, 0xD83D})), Hex("\xEF\xBF\xBD\xEF\xBF\xBD"));
  EXPECT_EQ(Hex(text::Utf8OfUtf16Le("C\0:\0\x5C\0"s)), Hex("C:\\"));
  // Three bytes are one and a half UTF-16 units: an odd length gives an empty result, not "C".
  EXPECT_EQ(text::Utf8OfUtf16Le("C\0:"s), "");
}

TEST(Utf8Test, IsValidWithoutAnInvalidSubpartOrACutSequence) {
  EXPECT_TRUE(text::IsValidUtf8(""));
  // A U+FFFD written as such is a character like any other.
  EXPECT_TRUE(text::IsValidUtf8("C:\\Bj\xC3\xB6rk\xE3\x81\x82\xF0\x9F\x8E\xB5\xEF\xBF\xBD"));
  for (const char* invalid : {"a\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE3\x81z", "x\xF0\x9F\x8E"}) {
    EXPECT_FALSE(text::IsValidUtf8(invalid)) << Hex(invalid);
  }
}

}  // namespace
