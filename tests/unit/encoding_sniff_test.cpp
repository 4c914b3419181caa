// Which documents the recovery repairs: those expat reads as UTF-8 only,
// told from their first bytes as expat tells them.
#include "xml/encoding_sniff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "byte_text.h"
#include "memory_input.h"
#include "xml/input_recovery.h"
#include "xml/xml_parser.h"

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
        HeadCase{"DeclarationCutByTheEnd", "<?xml version='1.0' enc", true, Other},
        HeadCase{"DeclarationLongerThanTheBound", "<?xml version='1.0'" + std::string(60, ' '), false, Other},
        HeadCase{"Utf16LeWithoutMarkFromALineBreak", "\n\0<\0"s, false, Other},
        HeadCase{"DeclaredUtf8ButRefused", "<?xml version='2.0' encoding='UTF-8'?>", false, Other},
        HeadCase{"PartOfTheOpening", "<?x", false, NotYetKnown},
        HeadCase{"PartOfTheMark", "\xEF\xBB", false, NotYetKnown}, HeadCase{"OneByte", "<", false, NotYetKnown},
        HeadCase{"OneByteAtTheEnd", "<", true, Utf8}, HeadCase{"Empty", "", true, Utf8}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Held to expat's own reading ----------------------------------------------

// Whether expat, given no encoding, parses `document` whole and reads its
// element's text as `text`.
bool ExpatReads(const std::string& document, std::string_view text) {
  struct Read {
    std::string text;
  } read;
  const xml::ParserHandle parser = xml::CreateParser();
  parser->context = &read;
  parser->characters = [](void* context, const char* bytes, size_t length) {
    static_cast<Read*>(context)->text.append(bytes, length);
    return 0;
  };
  MemoryInput input{document};
  return xml::Parse(parser.get(), MemoryInput::Read, &input) && read.text == text;
}

// Whether the recovery repairs `document`, fed in pieces of `piece` bytes.
bool Repairs(std::string_view document, size_t piece) {
  xml::RecoveryFilter filter;
  std::string out;
  for (size_t at = 0; at < document.size(); at += piece) filter.Feed(document.substr(at, piece), out);
  filter.Finish(out);
  return filter.Repairs();
}

// Heads of every shape an XML declaration's reading turns on, mostly a
// declaration expat takes with one piece changed at random: marks and
// NULs, the opening, the pseudo-attributes in and out of order, their
// names, quotes and white space, names of encodings, long runs of white
// space, and the ending.
std::string RandomHead(std::mt19937& random) {
  using namespace std::string_literals;
  const auto pick = [&random](const std::vector<std::string>& pieces) { return pieces[random() % pieces.size()]; };
  // The usual piece, or now and then one of the others.
  const auto mostly = [&](const std::vector<std::string>& pieces) {
    return random() % 8 ? pieces.front() : pick(pieces);
  };
  std::string head = mostly({"", "\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE", " ", "\n", "\xEF\xBB", "\0"s, "a"});
  head += mostly({"<?xml", "<?XML", "<?xml-model", "<a/><?xml"});
  const std::vector<std::string> spaces = {" ", "\t", "\r\n ", "", std::string(130, ' ')};
  const std::vector<std::string> equals = {"=", " = ", "\t=\n", ""};
  const auto attribute = [&](const std::string& name, const std::string& value) {
    const std::string quote = pick({"\"", "'"});
    const std::string close = random() % 16 ? quote : pick({"\"", "'", ""});
    return mostly(spaces) + mostly({name, "Encoding", "x", "version", "encoding"}) + mostly(equals) + quote + value +
           close;
  };
  if (random() % 8) head += attribute("version", mostly({"1.0", "1.1", "2.0", "1.", "", "1.0a"}));
  if (random() % 4) {
    head += attribute("encoding", pick({"UTF-8", "utf-8", "Utf-8", "UTF8", "US-ASCII", "us-ascii", "ISO-8859-1",
                                        "iso-8859-1", "latin1", "UTF-16", "UTF-16LE", "utf-16be", "Shift_JIS",
                                        "windows-1252", "1UTF-8", "UTF-8 ", "", "\xC3\xA9"}));
  }
  if (random() % 4 == 0) head += attribute("standalone", mostly({"yes", "no", "maybe"}));
  if (random() % 8 == 0) head += attribute("version", "1.0");
  head += pick({"", " ", std::string(random() % 300, ' ')});
  head += mostly({"?>", "?", ""});
  return head;
}

// The recovery (and so the pre-filter after it) is at work only where
// expat reads the document as UTF-8, and wherever it does, but for a
// declaration whose end lies beyond the bytes the recovery looks at: that
// one passes as it is. Expat's reading shows in the text of an element
// after the head, "é" in UTF-8; where expat refuses the head itself, with
// an element of no text after it, either answer comes to the same.
TEST(EncodingOfHead, RepairsOnlyWhatExpatReadsAsUtf8) {
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    const std::string head = RandomHead(random);
    const std::string document = head + "<a>\xC3\xA9</a>";
    SCOPED_TRACE(Hex(head));
    const bool repairs = Repairs(document, 1 + random() % 9);
    ASSERT_EQ(repairs, Repairs(document, document.size())) << "the same in pieces";
    if (!ExpatReads(head + "<a/>", "")) continue;
    const bool utf8 = ExpatReads(document, "\xC3\xA9");
    const size_t bom = head.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    const size_t end = head.find("?>");
    const bool declaration = head.compare(bom, 5, "<?xml") == 0 && head.size() > bom + 5 &&
                             std::string_view(" \t\r\n?").find(head[bom + 5]) != std::string_view::npos;
    if (declaration && (end == std::string::npos || end + 2 > xml::RecoveryFilter::kMaxDeclarationBytes)) {
      ASSERT_FALSE(repairs);
    } else {
      ASSERT_EQ(repairs, utf8);
    }
  }
}

}  // namespace
