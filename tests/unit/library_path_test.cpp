// The steps every recorded library path goes through: base64 (the XML
// preferences) and the UTF-16LE bytes of the path itself.
#include "library/library_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "library/base64.h"

namespace {

using std::string_literals::operator""s;

struct BytesCase {
  const char* name;
  std::string input;
  // nullopt means the input is refused, which differs from an empty result: no base64 decodes to
  // "", while an empty path is refused.
  std::optional<std::string> expected;
};

void PrintTo(const BytesCase& testCase, std::ostream* out) { *out << testCase.name; }
std::string NameOf(const testing::TestParamInfo<BytesCase>& info) { return info.param.name; }

class PathOfUtf16Le : public testing::TestWithParam<BytesCase> {};

TEST_P(PathOfUtf16Le, IsTheUtf8PathOrNothing) {
  EXPECT_EQ(library::PathOfUtf16Le(GetParam().input), GetParam().expected);
}

// NULs are dropped from the end as two-byte units, not as bytes, and one left before other text
// refuses the path. The surrogate pair is D842 DFB7: 0x10000 + (0x42 << 10) + 0x3B7 gives U+20BB7.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathOfUtf16Le,
    testing::Values(BytesCase{"Plain", "C\0:\0\\\0a\0"s, "C:\\a"}, BytesCase{"NulTerminated", "C\0:\0\0\0"s, "C:"},
                    BytesCase{"SeveralNuls", "C\0\0\0\0\0\0\0"s, "C"},
                    // U+0100 ends in a zero byte but is no NUL unit.
                    BytesCase{"ZeroByteOfAUnit", "a\0\0\1"s, "a\xC4\x80"}, BytesCase{"Japanese", "*Y\xCE\x90"s, "太郎"},
                    BytesCase{"SurrogatePair", "\x42\xD8\xB7\xDF"s, "𠮷"},
                    BytesCase{"OddByteCount", "C\0:\0\0"s, std::nullopt}, BytesCase{"OneByte", "C"s, std::nullopt},
                    BytesCase{"Empty", ""s, std::nullopt}, BytesCase{"OnlyNuls", "\0\0\0\0"s, std::nullopt},
                    BytesCase{"NulInside", "a\0\0\0b\0"s, std::nullopt}),
    NameOf);

class DecodeBase64 : public testing::TestWithParam<BytesCase> {};

TEST_P(DecodeBase64, IsStrictButForWhiteSpace) {
  EXPECT_EQ(library::DecodeBase64(GetParam().input), GetParam().expected);
}

// White space means space, tab, CR and LF; a vertical tab is refused. Padding must complete the
// last group of four, and the bits it leaves over must be zero. In "QQ==" the second Q is 010000,
// whose first two bits finish the byte 01000001 and whose last four are zero. R is 010001, so
// "QR==" is refused. "QUJ=" fails likewise, as J is 001001 and leaves 01.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBase64,
    testing::Values(
        BytesCase{"ThreeBytes", "QUJD", "ABC"}, BytesCase{"TwoBytes", "QUI=", "AB"}, BytesCase{"OneByte", "QQ==", "A"},
        BytesCase{"Nothing", "", ""}, BytesCase{"WholeAlphabet", "+/+/", "\xFB\xFF\xBF"},
        BytesCase{"ZeroBytes", "AAAA", "\0\0\0"s},
        BytesCase{"WhiteSpaceAnywhere", "\n\t\tQU\r\nJD\n\t\tQQ =\t=\n", "ABCA"},
        BytesCase{"OnlyWhiteSpace", " \r\n\t", ""}, BytesCase{"MissingPadding", "QQ", std::nullopt},
        BytesCase{"OneCharacter", "Q", std::nullopt}, BytesCase{"TooMuchPadding", "Q===", std::nullopt},
        BytesCase{"PaddingAlone", "====", std::nullopt}, BytesCase{"PaddingInTheMiddle", "QQ==QUJD", std::nullopt},
        BytesCase{"PaddingAfterAQuantum", "QUJD=", std::nullopt}, BytesCase{"SpareBitsSet", "QR==", std::nullopt},
        BytesCase{"SpareBitsSetAfterTwo", "QUJ=", std::nullopt}, BytesCase{"UrlAlphabet", "-_-_", std::nullopt},
        BytesCase{"OtherWhiteSpace", "QU\vJD", std::nullopt}, BytesCase{"NulInside", "QU\0JD"s, std::nullopt},
        BytesCase{"NonAscii", "QUJ\xC3\xA9", std::nullopt}),
    NameOf);

}  // namespace
