// Which documents the recovery repairs: UTF-8 ones only, told from their
// first bytes.
#include "xml/encoding_sniff.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_text.h"

namespace {

using namespace std::string_literals;
using xml::DocumentEncoding;

struct HeadCase {
  const char* name;
  std::string head;
  // Whether `head` is all there is. A start that could still become a declaration or a mark is
  // NotYetKnown while more may come, and Utf8 once nothing can.
  bool inputEnded;
  DocumentEncoding expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.name; }

class EncodingOfHeadCases : public testing::TestWithParam<HeadCase> {};

TEST_P(EncodingOfHeadCases, Are) {
  // 64 is the bound on the wait for a declaration's end. The 23 bytes of DeclarationNotYetClosed
  // are below it, so the answer stays open; the 79 of DeclarationLongerThanTheBound are past it,
  // so UTF-8 is settled on with the input still running.
  EXPECT_EQ(xml::EncodingOfHead(GetParam().head, 64, GetParam().inputEnded), GetParam().expected);
}

constexpr auto Utf8 = DocumentEncoding::Utf8;
constexpr auto Other = DocumentEncoding::Other;
constexpr auto NotYetKnown = DocumentEncoding::NotYetKnown;

// The s suffix keeps the zero bytes in the UTF-16 heads: as a plain literal, "<\0?\0" would end at
// its first zero and arrive as the single byte "<".
INSTANTIATE_TEST_SUITE_P(
    Heads, EncodingOfHeadCases,
    testing::Values(
        HeadCase{"Utf16LeMark", "\xFF\xFE<\0"s, false, Other}, HeadCase{"Utf16BeMark", "\xFE\xFF\0<"s, false, Other},
        HeadCase{"Utf16LeWithoutMark", "<\0?\0"s, false, Other},
        HeadCase{"Utf16BeOrUtf32WithoutMark", "\0\0\0<"s, false, Other},
        HeadCase{"DeclaredShiftJis", "<?xml version='1.0' encoding='Shift_JIS'?>", false, Other},
        HeadCase{"DeclaredUtf8InAnyCase", "<?xml version=\"1.0\" encoding=\"uTf-8\"?>", false, Utf8},
        HeadCase{"SpacesAroundTheEquals", "<?xml version='1.0' encoding = \"latin1\" ?>", false, Other},
        HeadCase{"DeclarationWithoutEncoding", "<?xml version=\"1.0\"?><plist>", false, Utf8},
        HeadCase{"NoDeclaration", "<plist version=\"1.0\">", false, Utf8},
        HeadCase{"ProcessingInstructionIsNoDeclaration", "<?xml-model encoding='x'?>", false, Utf8},
        HeadCase{"Utf8MarkThenDeclaration", "\xEF\xBB\xBF<?xml encoding='windows-1252'?>", false, Other},
        HeadCase{"DeclarationNotYetClosed", "<?xml version='1.0' enc", false, NotYetKnown},
        HeadCase{"DeclarationCutByTheEnd", "<?xml version='1.0' enc", true, Utf8},
        HeadCase{"DeclarationLongerThanTheBound", "<?xml version='1.0'" + std::string(60, ' '), false, Utf8},
        HeadCase{"PartOfTheOpening", "<?x", false, NotYetKnown},
        HeadCase{"PartOfTheMark", "\xEF\xBB", false, NotYetKnown}, HeadCase{"OneByte", "<", false, NotYetKnown},
        HeadCase{"OneByteAtTheEnd", "<", true, Utf8}, HeadCase{"Empty", "", true, Utf8}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
