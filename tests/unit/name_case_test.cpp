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

INSTANTIATE_TEST_SUITE_P(
    Ranges, NameUpperCaseOf,
    testing::Values(
        CaseRange{"Ascii", U'a', U'A', 26}, CaseRange{"FullWidthLatin", 0xFF41, 0xFF21, 26},
        CaseRange{"GreekAlphaToRho", 0x03B1, 0x0391, 17}, CaseRange{"GreekSigmaToUpsilonDialytika", 0x03C3, 0x03A3, 9},
        CaseRange{"GreekAlphaTonos", 0x03AC, 0x0386, 1},
        CaseRange{"GreekEpsilonToIotaTonos", 0x03AD, 0x0388, 3}, CaseRange{"GreekOmicronTonos", 0x03CC, 0x038C, 1},
        CaseRange{"GreekUpsilonOmegaTonos", 0x03CD, 0x038E, 2}, CaseRange{"CyrillicBasic", 0x0430, 0x0410, 32},
        CaseRange{"CyrillicExtended", 0x0450, 0x0400, 16}, CaseRange{"SmallRomanNumerals", 0x2170, 0x2160, 16},
        CaseRange{"LatinOneAGraveToODiaeresis", 0x00E0, 0x00C0, 23}, CaseRange{"LatinOneOSlashToThorn", 0x00F8, 0x00D8, 7},
        CaseRange{"YDiaeresis", 0x00FF, 0x0178, 1}, CaseRange{"Armenian", 0x0561, 0x0531, 38},
        CaseRange{"CircledLatin", 0x24D0, 0x24B6, 26},
        CaseRange{"TurnedAToItsCapitalOfThreeBytes", 0x0250, 0x2C6F, 1}),
    [](const auto& info) { return std::string(info.param.script); });

// Beyond the Basic Multilingual Plane too, since Windows compares a name one
// UTF-16 unit at a time; what upper-cases into more than one character; and,
// as Windows' table has it, what upper-cases into another letter's capital.
TEST(NameUpperCase, LeavesWhatHasNoCaseOrNoCapitalOfItsOwnInTheBmp) {
  for (char32_t c :
       {U'0', U'_', U'@', U'[', U'`', U'{', char32_t{0x00D7} /* × */, char32_t{0x00DF} /* ß */,
        char32_t{0x00B5} /* µ */, char32_t{0x0131} /* ı */, char32_t{0x017F} /* ſ */, char32_t{0x01C5} /* ǅ */,
        char32_t{0x03C2} /* ς */, char32_t{0x03D0} /* ϐ */, char32_t{0x1E9B} /* ẛ */,
        char32_t{0x0390} /* ΐ */, char32_t{0x03B0} /* ΰ */, char32_t{0x0460} /* Ѡ */, char32_t{0x3042} /* あ */,
        char32_t{0xFF76} /* ｶ */, char32_t{0xFF40}, char32_t{0xFF5B}, char32_t{0x1F600},
        char32_t{0x10428} /* 𐐨, small Deseret */, char32_t{0x1E943} /* small Adlam */})
    EXPECT_EQ(text::NameUpperCase(c), c) << std::hex << static_cast<uint32_t>(c);
}

TEST(NameUpperCase, OfATextKeepsEveryOtherByte) {
  EXPECT_EQ(text::NameUpperCase("Jazz \xEF\xBD\x81\xCF\x82\xD1\x91 \xE3\x81\x82.m3u"),
            "JAZZ \xEF\xBC\xA1\xCF\x82\xD0\x81 \xE3\x81\x82.M3U");  // ａςё → ＡςЁ, あ kept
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

INSTANTIATE_TEST_SUITE_P(
    Pairs, SameAsNames,
    testing::Values(NamePair{"", "", true}, NamePair{"/C:/Users/Taro", "/c:/users/TARO", true},
                    NamePair{"iTunes Media", "iTunes Media ", false}, NamePair{"iTunes Media", "iTunes Medi", false},
                    NamePair{"\xD0\x9C\xD1\x83\xD0\xB7", "\xD0\xBC\xD0\xA3\xD0\x97", true},  // Муз, мУЗ
                    NamePair{"\xEF\xBD\x81\xCF\x83", "\xEF\xBC\xA1\xCE\xA3", true},          // ａσ, ＡΣ
                    NamePair{"\xCF\x82", "\xCE\xA3", false},                                  // ς, Σ
                    NamePair{"a\xFF", "A\xFF", true}, NamePair{"a\xFF", "a\xFE", false},
                    NamePair{"a\xC3", "a\xC3\xA9", false},
                    NamePair{"\xC3\xA9",
                             "\xC3"
                             "A",
                             false},
                    NamePair{"\xEF\xBF\xBD", "\xEF\xBF\xBD", true},  // U+FFFD itself
                    NamePair{"x\xE3\x81", "X\xE3\x81", true},
                    NamePair{"Jos\xC3\xA9", "JOS\xC3\x89", true},                   // José, JOSÉ
                    NamePair{"\xC9\x90x", "\xE2\xB1\xAFX", true},                  // ɐx, ⱯX: not of one length
                    NamePair{"\xC9\x90", "\xE2\xB1\xAF\xE2\xB1\xAF", false},
                    NamePair{"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", false}));  // 𐐨, 𐐀

}  // namespace
