/*
 * Checks the conversion of UTF-8 and UTF-16 text to code page 932, first case by case against
 * fixed bytes, then by comparing different routes to the same result. The conversions take their
 * codes from the table SystemCp932() gives, while the table tests build small ones from encoders
 * defined here. Between the two lie tests of the UTF-8 reading alone, which show how many
 * replacement units a malformed sequence yields and so how many spaces the conversion writes. Most
 * results are compared as hex text, so that a failure shows the differing bytes or units.
 */
#include "text/cp932.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "byte_text.h"
#include "cp932_reference.h"
#include "system_cp932.h"
#include "text/percent_decode.h"
#include "text/utf8.h"

namespace {

using namespace std::string_literals;

// The separator goes before every unit but the first, which tellp() tells by the stream still
// being empty. Units are not padded, so 0x0080 prints as "80"; the spaces keep {6, 1} apart from
// {0x61}. The cast makes the stream print a number, and an empty view gives an empty string.
std::string UnitsHex(std::u16string_view units) {
  std::ostringstream hex;
  hex << std::hex << std::uppercase;
  for (char16_t unit : units) hex << (hex.tellp() > 0 ? " " : "") << static_cast<int>(unit);
  return hex.str();
}

// --- UTF-8 to code page 932: the values Windows gives -------------------

struct ConversionCase {
  // Also becomes the suffix of the test's name, so GoogleTest needs it to be unique within its
  // instantiation and made of letters, digits and underscores.
  const char* name;
  std::string utf8;
  std::string cp932;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints. Without it, a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const ConversionCase& testCase, std::ostream* out) { *out << testCase.name; }

class Utf8ToCp932Cases : public testing::TestWithParam<ConversionCase> {};

TEST_P(Utf8ToCp932Cases, ConvertAsWindowsDoes) {
  const ExactBytes input(GetParam().utf8);
  EXPECT_EQ(Hex(PluginCp932(input.View(), SystemCp932())), Hex(GetParam().cp932));
}

// The text already in the output ends in the bytes of a UTF-8 byte order mark. They must survive,
// since dropping a leading mark concerns the input alone, and the input's own mark must still go
// although the output is not empty: for EF BB BF 61 the result is the prefix followed by just 'a'.
TEST_P(Utf8ToCp932Cases, AppendGivesTheSameAfterWhatIsThere) {
  const ExactBytes input(GetParam().utf8);
  std::string out = "prefix\xEF\xBB\xBF";
  text::AppendUtf8AsCp932(out, input.View(), SystemCp932());
  EXPECT_EQ(Hex(out), Hex("prefix\xEF\xBB\xBF" + GetParam().cp932));
}

// Both tests above run on each case. A character without a code becomes one space whatever its
// length in UTF-8, so the four-byte emoji gives one, while the encoded surrogate ED A0 80 is three
// malformed bytes and gives three. Literals are split after some escapes because a hex escape
// takes in every hex digit that follows: "\xBF" and "a" in one literal would be a single escape.
// The s suffix keeps what stands behind a NUL in the input, so that EndsAtNul really has something
// to leave out.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToCp932Cases,
    testing::Values(
        ConversionCase{"Empty", "", ""},
        ConversionCase{"Ascii", "C:\\Music\\~Track 01!.mp3", "C:\\Music\\~Track 01!.mp3"},
        ConversionCase{"HiraganaA", "\xE3\x81\x82", "\x82\xA0"},
        ConversionCase{"HalfWidthKatakana", "\xEF\xBD\xB1", "\xB1"}, ConversionCase{"Hangul", "\xED\x95\x9C", " "},
        ConversionCase{"EmojiBetweenLetters", "a\xF0\x9F\x98\x80z", "a z"}, ConversionCase{"Yen", "\xC2\xA5", " "},
        ConversionCase{"Overline", "\xE2\x80\xBE", " "}, ConversionCase{"EmDash", "\xE2\x80\x94", " "},
        ConversionCase{"DoubleVerticalLine", "\xE2\x80\x96", " "}, ConversionCase{"MinusSign", "\xE2\x88\x92", " "},
        ConversionCase{"WaveDash", "\xE3\x80\x9C", " "}, ConversionCase{"Cent", "\xC2\xA2", " "},
        ConversionCase{"Pound", "\xC2\xA3", " "}, ConversionCase{"Not", "\xC2\xAC", " "},
        ConversionCase{"HorizontalBar", "\xE2\x80\x95", "\x81\x5C"},
        ConversionCase{"FullWidthTilde", "\xEF\xBD\x9E", "\x81\x60"},
        ConversionCase{"ParallelTo", "\xE2\x88\xA5", "\x81\x61"},
        ConversionCase{"FullWidthNot", "\xEF\xBF\xA2", "\x81\xCA"},
        ConversionCase{"SmallRomanOneIsTheIbmCode", "\xE2\x85\xB0", "\xFA\x40"},
        ConversionCase{"PrivateUseFirst", "\xEE\x80\x80", "\xF0\x40"}, ConversionCase{"U0080", "\xC2\x80", "\x80"},
        ConversionCase{"UF8F0", "\xEF\xA3\xB0", "\xA0"}, ConversionCase{"UF8F1", "\xEF\xA3\xB1", "\xFD"},
        ConversionCase{"UF8F2", "\xEF\xA3\xB2", "\xFE"}, ConversionCase{"UF8F3", "\xEF\xA3\xB3", "\xFF"},
        ConversionCase{"ReplacementCharacter", "\xEF\xBF\xBD", " "},
        ConversionCase{"LeadingByteOrderMarkDropped",
                       "\xEF\xBB\xBF"
                       "a",
                       "a"},
        ConversionCase{"LeadingReversedMarkDropped",
                       "\xEF\xBF\xBE"
                       "a",
                       "a"},
        ConversionCase{"OnlyTheFirstMarkDropped",
                       "\xEF\xBB\xBF\xEF\xBB\xBF"
                       "a",
                       " a"},
        ConversionCase{"LaterMarkIsASpace",
                       "a\xEF\xBB\xBF"
                       "b",
                       "a b"},
        ConversionCase{"LoneContinuationByte",
                       "a\x80"
                       "b",
                       "a b"},
        ConversionCase{"EncodedSurrogate", "\xED\xA0\x80", "   "}, ConversionCase{"TruncatedAtEnd", "a\xE3\x81", "a "},
        ConversionCase{"EndsAtNul", "ab\0\xE3\x81\x82"s, "ab"}, ConversionCase{"StartsWithNul", "\0ab"s, ""},
        ConversionCase{"MixedPath", "/M\xC3\xBAsica/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x8E\xB5 \xC2\xA5\xE3\x83\xBC.m4a",
                       "/M sica/\x93\xFA\x96\x7B/   \x81\x5B.m4a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Decoding has to come first, since only then do %e3%81%82 form the one character that converts to
// 82 A0. "%2B" becomes a plus and the bare '+' stays one, as this is path decoding and not form
// decoding, where '+' would mean a space.
TEST(Utf8ToCp932, PercentDecodedLocation) {
  std::string decoded = "C:\\a%20b%2Bc+d%e3%81%82.mp3";
  text::PercentDecodeInPlace(decoded);
  EXPECT_EQ(Hex(PluginCp932(decoded, SystemCp932())), Hex("C:\\a b+c+d\x82\xA0"
                                                          ".mp3"));
}

// --- AppendUtf8AsCp932 against the two-step conversion ------------------

// All of the BMP but the surrogates and NUL, in order, as UTF-8.
std::string EveryBmpCharacter() {
  std::string utf8;
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the loop.
  // It starts at 1 because the conversion stops at a NUL, which would cut off all that follows it.
  // With U+0001 in front, U+FEFF is not a leading mark either and is converted like any other
  // character.
  for (uint32_t unit = 1; unit < 0x10000; ++unit) {
    // Surrogates have no UTF-8 form of their own; their encoded bytes would be read as malformed
    // input. Leaving out these 2,048 units gives 63,487 characters.
    if (!text::IsSurrogate(unit)) utf8 += Utf8Of(static_cast<char16_t>(unit));
  }
  return utf8;
}

TEST(AppendUtf8AsCp932, AgreesWithTheTwoStepsOnEveryBmpCharacter) {
  const std::string utf8 = EveryBmpCharacter();
  std::string appended = "x";
  text::AppendUtf8AsCp932(appended, utf8, SystemCp932());
  // Compared as a plain truth value: EXPECT_EQ would print both strings, made from some 188,000
  // bytes of input, on a failure.
  EXPECT_TRUE(appended == "x" + Utf8ToCp932(utf8, SystemCp932()));
}

// Cut at every length, so that every sequence is also seen broken off.
TEST(AppendUtf8AsCp932, AgreesWithTheTwoStepsOnEveryPrefix) {
  // Between them these hold both leading marks, sequences of two, three and four bytes, an encoded
  // surrogate, overlong forms, a value beyond U+10FFFF, stray continuation bytes and a NUL with
  // text behind it.
  const std::vector<std::string> inputs = {
      "\xEF\xBB\xBF/M\xC3\xBAsica/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x8E\xB5\xE2\x85\xB0.mp3",
      "\xEF\xBF\xBE\xF0\x9F\x98\x80"
      "A\xED\xA0\x80\xC0\xAF\xF4\x90\x80\x80\xE0\x80\x80",
      "61\xF1\x80\x80\xE1\x80\xC2"
      "62\x80"
      "63\x80\xBF"
      "64\xFF\xFE\xC2\xA5",
      "tab\there\xEF\xA3\xB0\xC2\x80"
      "end\0after\xE3\x81\x82"s,
  };
  for (const std::string& input : inputs) {
    // The bound is inclusive, so the empty prefix and the whole input are tried too. The four
    // bytes F0 9F 8E B5, for one, are seen cut after one, two and three bytes.
    for (size_t length = 0; length <= input.size(); ++length) {
      const ExactBytes part(std::string_view(input).substr(0, length));
      std::string appended = "kept";
      text::AppendUtf8AsCp932(appended, part.View(), SystemCp932());
      EXPECT_EQ(Hex(appended), Hex("kept" + Utf8ToCp932(part.View(), SystemCp932()))) << "input " << Hex(part.View());
    }
  }
}

// --- UTF-8 read character by character, as the conversion reads it -------

struct DecodeCase {
  const char* name;
  std::string utf8;
  std::u16string units;
};

void PrintTo(const DecodeCase& testCase, std::ostream* out) { *out << testCase.name; }

class DecodeUtf8Cases : public testing::TestWithParam<DecodeCase> {};

// Unlike the conversion, this reading goes on past a NUL: "a\0b" gives three units. Compared as
// hex, so that control characters and U+FFFD stay legible in a failure.
TEST_P(DecodeUtf8Cases, GiveTheseUnits) {
  const ExactBytes input(GetParam().utf8);
  EXPECT_EQ(UnitsHex(Utf16UnitsOf(input.View())), UnitsHex(GetParam().units));
}

// Typed as char16_t so that lists such as {kFffd, u'a'} build a std::u16string unit by unit.
constexpr char16_t kFffd = 0xFFFD;

// The cases sit on the edges of each sequence length: C2 80 is U+0080, and DF BF is 0x1F * 64 +
// 0x3F = U+07FF. Characters beyond the BMP are well formed, yet come out as one U+FFFD and not as
// a surrogate pair, which is why an emoji converts to one space and not two.
INSTANTIATE_TEST_SUITE_P(Valid, DecodeUtf8Cases,
                         testing::Values(DecodeCase{"Empty", "", u""}, DecodeCase{"AsciiWithNul", "a\0b"s, u"a\0b"s},
                                         DecodeCase{"LowestTwoByte", "\xC2\x80", u"\u0080"},
                                         DecodeCase{"HighestTwoByte", "\xDF\xBF", u"\u07FF"},
                                         DecodeCase{"LowestThreeByte", "\xE0\xA0\x80", u"\u0800"},
                                         DecodeCase{"BeforeSurrogates", "\xED\x9F\xBF", u"\uD7FF"},
                                         DecodeCase{"AfterSurrogates", "\xEE\x80\x80", u"\uE000"},
                                         DecodeCase{"HighestThreeByte", "\xEF\xBF\xBF", u"\uFFFF"},
                                         DecodeCase{"LowestFourByteIsOneReplacement",
                                                    "\xF0\x90\x80\x80"
                                                    "a",
                                                    {kFffd, u'a'}},
                                         DecodeCase{"HighestFourByteIsOneReplacement",
                                                    "\xF4\x8F\xBF\xBF"
                                                    "a",
                                                    {kFffd, u'a'}},
                                         DecodeCase{"EmojiIsOneReplacement",
                                                    "a\xF0\x9F\x98\x80"
                                                    "b",
                                                    {u'a', kFffd, u'b'}}),
                         [](const auto& info) { return std::string(info.param.name); });

// One U+FFFD for each maximal subpart, as the Unicode Standard recommends.
INSTANTIATE_TEST_SUITE_P(
    Malformed, DecodeUtf8Cases,
    testing::Values(DecodeCase{"LoneContinuation", "\x80", {kFffd}},
                    DecodeCase{"TwoContinuations", "\x80\xBF", {kFffd, kFffd}},
                    DecodeCase{"EncodedSurrogate", "\xED\xA0\x80", {kFffd, kFffd, kFffd}},
                    DecodeCase{"TruncatedThreeByteAtEnd", "\xE3\x81", {kFffd}},
                    DecodeCase{"TruncatedFourByteThenAscii",
                               "\xF0\x9F\x98"
                               "A",
                               {kFffd, u'A'}},
                    DecodeCase{"TruncatedTwoByteThenAscii",
                               "\xC2"
                               "A",
                               {kFffd, u'A'}},
                    DecodeCase{"LeadAtEnd", "a\xE3", {u'a', kFffd}},
                    DecodeCase{"OverlongTwoByte", "\xC0\xAF", {kFffd, kFffd}},
                    DecodeCase{"OverlongThreeByte", "\xE0\x80\xAF", {kFffd, kFffd, kFffd}},
                    DecodeCase{"OverlongFourByte", "\xF0\x8F\xBF\xBF", {kFffd, kFffd, kFffd, kFffd}},
                    DecodeCase{"BeyondU10FFFF", "\xF4\x90\x80\x80", {kFffd, kFffd, kFffd, kFffd}},
                    DecodeCase{"InvalidLeadBytes", "\xF5\xF8\xFE\xFF", {kFffd, kFffd, kFffd, kFffd}},
                    DecodeCase{"LeadThenLead", "\xE3\xE3\x81\x82", {kFffd, u'\u3042'}},
                    DecodeCase{"UnicodeStandardExample",
                               "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                               {u'a', kFffd, kFffd, kFffd, u'b', kFffd, u'c', kFffd, kFffd, u'd'}}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte that would complete the character lies directly behind the view. A reader that looked
// past the end would give 3042 in place of FFFD.
TEST(DecodeUtf8, StopsAtTheEndOfTheView) {
  const std::string whole = "\xE3\x81\x82";
  EXPECT_EQ(UnitsHex(Utf16UnitsOf(std::string_view(whole).substr(0, 2))), "FFFD");
}

// --- WideToCp932 --------------------------------------------------------

struct WideCase {
  const char* name;
  std::u16string units;
  std::string cp932;
};

void PrintTo(const WideCase& testCase, std::ostream* out) { *out << testCase.name; }

class WideToCp932Cases : public testing::TestWithParam<WideCase> {};

TEST_P(WideToCp932Cases, Convert) {
  EXPECT_EQ(Hex(WideToCp932(GetParam().units, SystemCp932())), Hex(GetParam().cp932));
}

// Here a NUL is an ordinary unit and is kept, where the conversion from UTF-8 ends at it. Only the
// first unit can be dropped as a mark: FEFF FFFE 'a' gives a space and 'a'. Each lone surrogate
// becomes a space of its own.
INSTANTIATE_TEST_SUITE_P(Cases, WideToCp932Cases,
                         testing::Values(WideCase{"Empty", u"", ""}, WideCase{"OnlyAMark", u"\uFEFF", ""},
                                         WideCase{"LeadingMarkDropped", u"\uFEFFa", "a"},
                                         WideCase{"LeadingReversedMarkDropped", u"\uFFFEa", "a"},
                                         WideCase{"SecondMarkKept", u"\uFEFF\uFFFEa", " a"},
                                         WideCase{"LaterMarksAreSpaces", u"a\uFEFFb\uFFFE", "a b "},
                                         WideCase{"Replacement", u"\uFFFD", " "},
                                         WideCase{"LoneSurrogates", {0xD800, u'a', 0xDFFF}, " a "},
                                         WideCase{"Nul", u"a\0b"s, "a\0b"s},
                                         WideCase{"Mixed", u"\u3042A\u00A5\uFF71\u2170",
                                                  "\x82\xA0"
                                                  "A \xB1\xFA\x40"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The table ------------------------------------------------------------

// Two encoders that give other codes: each table holds its own encoder's,
// whichever was built first.
std::string LatinOnlyEncoder(char16_t unit) { return unit < 0x80 ? std::string(1, static_cast<char>(unit)) : ""; }
// An empty string tells the table builder that the unit has no code.
std::string HiraganaAsOneCodeEncoder(char16_t unit) {
  if (unit == u'\u3042') return "\x82\xA0";
  if (unit == u'a') return "\xB1";
  if (unit == u'b') return "\x81\x40\x40";  // more bytes than a code holds
  return "";
}

// Both tables are built before either is looked at, so anything one build left behind for the
// other would show in these checks.
TEST(Cp932Table, HoldsTheCodesOfTheEncoderItIsBuiltFrom) {
  const std::unique_ptr<text::Cp932Table> latin = text::BuildCp932Table(LatinOnlyEncoder);
  const std::unique_ptr<text::Cp932Table> hiragana = text::BuildCp932Table(HiraganaAsOneCodeEncoder);
  EXPECT_EQ(latin->code[u'a'], 'a');
  EXPECT_FALSE(latin->HasCode(u'\u3042'));
  // A two-byte code is held with its first byte in the high half, 82 A0 as 0x82A0, and a one-byte
  // code as its plain value, like 0xB1 below.
  EXPECT_EQ(hiragana->code[u'\u3042'], 0x82A0);
  EXPECT_EQ(hiragana->code[u'a'], 0xB1);
  // An encoder's answer of three bytes does not fit and counts as no code, rather than being cut
  // to its first two.
  EXPECT_FALSE(hiragana->HasCode(u'b'));
  EXPECT_FALSE(latin->HasCode(0xD800));  // half a surrogate pair: never asked for
}

// --- Kept in UTF-8 within code page 932 ----------------------------------

// Every character is kept or becomes the one space the conversion writes for
// it, so a name made of the result converts to the same bytes.
TEST(Utf8WithinCp932, KeepsExactlyWhatTheCodePageHolds) {
  // The tail adds three replacements to those of the BMP: one for the emoji, and one each for C0
  // and AF, which are malformed.
  const std::string utf8 = EveryBmpCharacter() + "\xF0\x9F\x98\x80\xC0\xAF";
  size_t replaced = 0;
  const std::string kept = text::Utf8WithinCp932(utf8, SystemCp932(), &replaced);
  EXPECT_TRUE(PluginCp932(kept, SystemCp932()) == PluginCp932(utf8, SystemCp932()));
  std::string appended;
  // The append returns how many characters it wrote as a space for want of a code, and this must
  // equal the count from the filtering above.
  EXPECT_EQ(text::AppendUtf8AsCp932(appended, utf8, SystemCp932()), replaced);
  // Keeps the comparison of the two counts from passing on two zeros or two equally small numbers.
  EXPECT_GT(replaced, 40000u);
}

// The result is still UTF-8: the hiragana keeps its three bytes, while C3 A9, which has no code,
// turns into a space. The NUL and the 'b' after it are both left out. The count of replacements is
// optional and is not asked for here.
TEST(Utf8WithinCp932, DropsALeadingByteOrderMarkAndStopsAtNul) {
  EXPECT_EQ(text::Utf8WithinCp932("\xEF\xBB\xBF"
                                  "a\xC3\xA9\xE3\x81\x82\0b"s,
                                  SystemCp932()),
            "a \xE3\x81\x82");
}

}  // namespace
