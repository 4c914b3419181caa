// Letter case as Windows ignores it in file names.
#include "text/name_case.h"

#include <gtest/gtest.h>

namespace {

// A run of letters whose small and capital forms lie at a fixed distance, so that the letter at
// place i of one maps to place i of the other.
struct CaseRange {
  const char* script;
  char32_t lower, upper;  // first of each
  int count;
};

void PrintTo(const CaseRange& range, std::ostream* out) { *out << range.script; }

class NameUpperCaseOf : public testing::TestWithParam<CaseRange> {};

// The capital is checked as well, because mapping a name that is already in upper case must not
// change it.
TEST_P(NameUpperCaseOf, MapsEachSmallLetterAndKeepsTheCapital) {
  const CaseRange& range = GetParam();
  for (int i = 0; i < range.count; ++i) {
    EXPECT_EQ(text::NameUpperCase(range.lower + i), range.upper + i) << std::hex << range.lower + i;
    EXPECT_EQ(text::NameUpperCase(range.upper + i), range.upper + i) << std::hex << range.upper + i;
  }
}

// Greek is split where the distance breaks. Alpha to rho ends at 0x03C1, which maps to 0x03A1; the
// final sigma 0x03C2 would then land on 0x03A2, but shares the capital 0x03A3 with the plain sigma
// 0x03C3.
INSTANTIATE_TEST_SUITE_P(
    Ranges, NameUpperCaseOf,
    testing::Values(
        CaseRange{"Ascii", U'a', U'A', 26}, CaseRange{"FullWidthLatin", 0xFF41, 0xFF21, 26},
        CaseRange{"GreekAlphaToRho", 0x03B1, 0x0391, 17}, CaseRange{"GreekSigmaToUpsilonDialytika", 0x03C3, 0x03A3, 9},
        CaseRange{"GreekFinalSigma", 0x03C2, 0x03A3, 1}, CaseRange{"GreekAlphaTonos", 0x03AC, 0x0386, 1},
        CaseRange{"GreekEpsilonToIotaTonos", 0x03AD, 0x0388, 3}, CaseRange{"GreekOmicronTonos", 0x03CC, 0x038C, 1},
        CaseRange{"GreekUpsilonOmegaTonos", 0x03CD, 0x038E, 2}, CaseRange{"CyrillicBasic", 0x0430, 0x0410, 32},
        CaseRange{"CyrillicExtended", 0x0450, 0x0400, 16}, CaseRange{"SmallRomanNumerals", 0x2170, 0x2160, 16}),
    [](const auto& info) { return std::string(info.param.script); });

// Many of these sit right beside a range and would catch a bound that is off by one: @ and [
// around A to Z, 0xFF40 and 0xFF5B around the full-width small letters, 0x03B0 just before alpha.
TEST(NameUpperCase, LeavesWhatHasNoCaseOrIsBeyondTheseScripts) {
  for (char32_t c :
       {U'0', U'_', U'@', U'[', U'`', U'{', char32_t{0x00E9} /* é */, char32_t{0x00DF} /* ß */,
        char32_t{0x0390} /* ΐ */, char32_t{0x03B0} /* ΰ */, char32_t{0x0460} /* Ѡ */, char32_t{0x3042} /* あ */,
        char32_t{0xFF76} /* ｶ */, char32_t{0xFF40}, char32_t{0xFF5B}, char32_t{0x1F600}})
    EXPECT_EQ(text::NameUpperCase(c), c) << std::hex << static_cast<uint32_t>(c);
}

TEST(NameUpperCase, OfATextKeepsEveryOtherByte) {
  EXPECT_EQ(text::NameUpperCase("Jazz \xEF\xBD\x81\xCF\x82\xD1\x91 \xE3\x81\x82.m3u"),
            "JAZZ \xEF\xBC\xA1\xCE\xA3\xD0\x81 \xE3\x81\x82.M3U");  // ａςё → ＡΣЁ, あ kept
  // The length is given because the text holds a NUL. The literal is split because a b right after
  // \xFF would be read as another hex digit.
  EXPECT_EQ(text::NameUpperCase(std::string("a\xFF"
                                            "b\0c",
                                            5)),
            std::string("A\xFF"
                        "B\0C",
                        5));
  EXPECT_EQ(text::NameUpperCase(""), "");
}

struct NamePair {
  const char* a;
  const char* b;
  bool same;
};

void PrintTo(const NamePair& pair, std::ostream* out) { *out << pair.a << " | " << pair.b; }

// Each pair is tested in both orders and against the upper-case forms, so the direct comparison
// can't drift away from NameUpperCase.
class SameAsNames : public testing::TestWithParam<NamePair> {};

// As the upper-case forms compare, both ways round, without making them.
TEST_P(SameAsNames, AsTheUpperCaseFormsCompare) {
  const NamePair& pair = GetParam();
  EXPECT_EQ(text::SameAsNames(pair.a, pair.b), pair.same);
  EXPECT_EQ(text::SameAsNames(pair.b, pair.a), pair.same);
  EXPECT_EQ(text::NameUpperCase(pair.a) == text::NameUpperCase(pair.b), pair.same);
}

// Broken UTF-8 is compared by its bytes: FF and FE differ though neither is a character, and a
// lone C3 is not the same as the whole é.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SameAsNames,
    testing::Values(NamePair{"", "", true}, NamePair{"/C:/Users/Taro", "/c:/users/TARO", true},
                    NamePair{"iTunes Media", "iTunes Media ", false}, NamePair{"iTunes Media", "iTunes Medi", false},
                    NamePair{"\xD0\x9C\xD1\x83\xD0\xB7", "\xD0\xBC\xD0\xA3\xD0\x97", true},  // Муз, мУЗ
                    NamePair{"\xEF\xBD\x81\xCF\x82", "\xEF\xBC\xA1\xCE\xA3", true},          // ａς, ＡΣ
                    NamePair{"a\xFF", "A\xFF", true}, NamePair{"a\xFF", "a\xFE", false},
                    NamePair{"a\xC3", "a\xC3\xA9", false},
                    NamePair{"\xC3\xA9",
                             "\xC3"
                             "A",
                             false},
                    NamePair{"\xEF\xBF\xBD", "\xEF\xBF\xBD", true},  // U+FFFD itself
                    NamePair{"x\xE3\x81", "X\xE3\x81", true}));

}  // namespace
