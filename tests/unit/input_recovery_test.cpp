/*
 * Checks the filter that turns a damaged XML byte stream into one a parser accepts, and the
 * adapter that puts it between a byte source and the parser. A table of cases runs first: each
 * input goes through the filter whole, cut at each position and byte by byte, and has to give the
 * same output. The adapter is then compared with that filter output under many chunk sizes, and at
 * last real parses run through it. The filter keeps state between calls, so each run builds a new
 * one, feeds it in order and ends with Finish, which settles what was held back.
 */
#include "xml/input_recovery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "byte_text.h"
#include "memory_input.h"
#include "recording_parser.h"
#include "xml/xml_parser.h"

namespace {

using namespace std::string_literals;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD, raw
// A bad reference is replaced by another reference and a bad raw byte by the raw character, so
// expected outputs must pick the right one of the two.
const std::string RRef = "&#xFFFD;";   // U+FFFD, where a reference was

// Each piece is fed from an allocation of its own size, so that the address
// sanitizer sees any read past it.
void FeedExactly(xml::RecoveryFilter& filter, std::string_view piece, std::string& out) {
  ExactBytes bytes(piece);
  filter.Feed(bytes.View(), out);
}

// The reference result: nothing is cut, so a difference from it in the other two helpers comes
// from state carried between calls.
std::string RecoverWhole(std::string_view input) {
  xml::RecoveryFilter filter;
  std::string out;
  FeedExactly(filter, input, out);
  filter.Finish(out);
  return out;
}

std::string RecoverInTwo(std::string_view input, size_t split) {
  xml::RecoveryFilter filter;
  std::string out;
  FeedExactly(filter, input.substr(0, split), out);
  FeedExactly(filter, input.substr(split), out);
  filter.Finish(out);
  return out;
}

// The hardest split: each sequence, reference and declaration longer than one byte is cut at all
// its inner positions in one run.
std::string RecoverByteByByte(std::string_view input) {
  xml::RecoveryFilter filter;
  std::string out;
  for (size_t at = 0; at < input.size(); ++at) {
    FeedExactly(filter, input.substr(at, 1), out);
    // An empty piece must change nothing. Were it taken for the end of input, a sequence still
    // waiting for its next byte would be replaced too early.
    filter.Feed({}, out);
  }
  filter.Finish(out);
  return out;
}

// Call it as a statement of its own: a failed ASSERT returns from this helper only, not from the
// test that called it.
void ExpectSameForEverySplit(const std::string& input, const std::string& expected) {
  // The whole input goes first, so a plainly wrong output shows here before any split is tried.
  // Hex keeps control and invalid bytes readable in the failure message.
  ASSERT_EQ(Hex(RecoverWhole(input)), Hex(expected));
  // Both ends are included: split 0 and split input.size() each feed one empty piece, before or
  // after all the data.
  for (size_t split = 0; split <= input.size(); ++split)
    ASSERT_EQ(Hex(RecoverInTwo(input, split)), Hex(expected)) << "split at " << split;
  ASSERT_EQ(Hex(RecoverByteByByte(input)), Hex(expected)) << "byte by byte";
}

// One row of the tables below. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores and must be unique within its table. Input and output are
// std::string because many hold NULs; such literals need the s suffix, or they would end at the
// first NUL.
struct RecoveryCase {
  const char* name;
  std::string input;
  std::string expected;
};

// GoogleTest finds this by argument lookup, and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const RecoveryCase& c, std::ostream* out) { *out << c.name; }

class RecoveryFilterTest : public testing::TestWithParam<RecoveryCase> {};

TEST_P(RecoveryFilterTest, GivesTheSameOutputForEverySplit) {
  ExpectSameForEverySplit(GetParam().input, GetParam().expected);
}

auto CaseName = [](const testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.name); };

// One replacement stands for each longest prefix of a valid sequence, not for each byte. F0 9F 98
// before "<" could still have become a character, so it gives one. E0 cannot be followed by 80, so
// E0 80 80 gives three, and so does the encoded surrogate ED A0 80.
INSTANTIATE_TEST_SUITE_P(InvalidUtf8, RecoveryFilterTest,
                         testing::Values(RecoveryCase{"BadByteInText",
                                                      "<a>x\xFF"
                                                      "y</a>",
                                                      "<a>x" + R + "y</a>"},
                                         RecoveryCase{"CutByAscii",
                                                      "\xE3\x81"
                                                      "z",
                                                      R + "z"},
                                         RecoveryCase{"EachMaximalSubpartOnce", "\xF0\x9F\x98<\xE0\x80\x80",
                                                      R + "<" + R + R + R},
                                         RecoveryCase{"EncodedSurrogate", "\xED\xA0\x80", R + R + R},
                                         RecoveryCase{"LoneContinuations", "\x80\xBF", R + R},
                                         RecoveryCase{"CutAtTheEnd", "a\xF0\x9F\x98", "a" + R},
                                         RecoveryCase{"BetweenValidCharacters", "\xE3\x81\x82\xC0\xE3\x81\x82",
                                                      "\xE3\x81\x82" + R + "\xE3\x81\x82"},
                                         RecoveryCase{"ReplacementAsWritten", "\xEF\xBF\xBD", R}),
                         CaseName);

// Well-formed UTF-8 that XML 1.0 forbids is replaced as well: most control characters, U+FFFE and
// U+FFFF. The kept rows guard the borders: tab, line breaks, DEL, U+0085, U+E000, U+FFFC and
// U+10FFFF must come out untouched.
INSTANTIATE_TEST_SUITE_P(
    ForbiddenCharacters, RecoveryFilterTest,
    testing::Values(RecoveryCase{"ControlsFromExporters", "<a>\x04\x05</a>", "<a>" + R + R + "</a>"},
                    RecoveryCase{"EscapeAndUnitSeparator", "\x1B\x1F", R + R},
                    RecoveryCase{"NulInside", "ab\0c"s, "ab" + R + "c"},
                    RecoveryCase{"NonCharacters", "\xEF\xBF\xBE\xEF\xBF\xBF", R + R},
                    RecoveryCase{"AllowedControlsKept", "\t\n\r\x7F\xC2\x85", "\t\n\r\x7F\xC2\x85"},
                    RecoveryCase{"InLongAsciiRuns",
                                 "<key>Name</key><string>abcdefgh\x1F !~\x7F&amp;ijklmnop\x80qrstuvwxyz",
                                 "<key>Name</key><string>abcdefgh" + R + " !~\x7F&amp;ijklmnop" + R + "qrstuvwxyz"},
                    RecoveryCase{"EdgesOfUnicodeKept", "\xEE\x80\x80\xEF\xBF\xBC\xF4\x8F\xBF\xBF",
                                 "\xEE\x80\x80\xEF\xBF\xBC\xF4\x8F\xBF\xBF"}),
    CaseName);

// A high surrogate has to be held until what follows is known. 55357 is D83D and 56846 is DE0E, so
// the pair gives 10000 + (3D << 10) + 20E = 1F60E, all in hex; with anything else after it, the
// high one is replaced alone. Only complete references count: without its semicolon, "&#55357"
// stays as text and the low one after it is left alone. References of up to 16 bytes are
// rewritten, as "&#x00000000D83D;" is; one zero more and the reference passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    References, RecoveryFilterTest,
    testing::Values(
        RecoveryCase{"PairInDecimal", "<a>&#55357;&#56846;</a>", "<a>&#x1F60E;</a>"},
        RecoveryCase{"PairInHex", "&#xD83D;&#xde0e;", "&#x1F60E;"},
        RecoveryCase{"PairWithLeadingZeros", "&#x0D83D;&#0056846;", "&#x1F60E;"},
        RecoveryCase{"PairInAttribute", "<a b='&#xDBFF;&#xDFFF;'/>", "<a b='&#x10FFFF;'/>"},
        RecoveryCase{"LoneHigh", "&#55357;x", RRef + "x"}, RecoveryCase{"LoneHighAtTheEnd", "a&#55357;", "a" + RRef},
        RecoveryCase{"LoneLow", "&#56846;", RRef},
        RecoveryCase{"HighThenPair", "&#xD83D;&#xD83D;&#xDE0E;", RRef + "&#x1F60E;"},
        RecoveryCase{"LowThenHigh", "&#xDE0E;&#xD83D;", RRef + RRef},
        RecoveryCase{"PairSplitBySpace", "&#xD83D; &#xDE0E;", RRef + " " + RRef},
        RecoveryCase{"HighThenOtherReference", "&#xD83D;&#38;&amp;", RRef + "&#38;&amp;"},
        RecoveryCase{"HighThenBadByte", "&#xD83D;\xFF", RRef + R},
        RecoveryCase{"HighThenNulPadding", "&#xD83D;\0\0"s, RRef},
        RecoveryCase{"ForbiddenCharacters", "&#0;&#x1;&#31;&#xFFFE;&#65535;", RRef + RRef + RRef + RRef + RRef},
        RecoveryCase{"BeyondUnicode", "&#x110000;&#99999999999;", RRef + RRef},
        RecoveryCase{"AllowedKept", "&#38;&#x3042;&#9;&#xA;&#13;&#x10FFFF;&#xFFFD;&#x20;",
                     "&#38;&#x3042;&#9;&#xA;&#13;&#x10FFFF;&#xFFFD;&#x20;"},
        RecoveryCase{"NotReferencesKept", "&#;&#x;&#X41;&#12&#xG;&amp;&#0", "&#;&#x;&#X41;&#12&#xG;&amp;&#0"},
        RecoveryCase{"UnfinishedHighKept", "&#55357&#56846;", "&#55357" + RRef},
        RecoveryCase{"LongestRewritten", "&#x00000000D83D;", RRef},
        RecoveryCase{"LongerPassesUnchanged", "&#x000000000D83D;&#000000000000000;",
                     "&#x000000000D83D;&#000000000000000;"}),
    CaseName);

// NULs at the end of the input are padding and vanish, but whether a NUL is at the end shows only
// later. They are therefore held until another byte comes, and then each gives one replacement:
// two before "<b/>" give two. An unfinished reference flushed at the end still counts as something
// that follows.
INSTANTIATE_TEST_SUITE_P(
    NulPadding, RecoveryFilterTest,
    testing::Values(RecoveryCase{"DroppedAtTheEnd", "<a/>\0\0\0"s, "<a/>"},
                    RecoveryCase{"DroppedAfterNewline", "<a/>\n\0\0"s, "<a/>\n"},
                    RecoveryCase{"ReplacedWhenMoreFollows", "<a/>\0\0<b/>"s, "<a/>" + R + R + "<b/>"},
                    RecoveryCase{"ReplacedBeforeBadByte", "ab\0\xFF"s, "ab" + R + R},
                    RecoveryCase{"ReplacedBeforeUnfinishedReference", "ab\0\0&#38"s, "ab" + R + R + "&#38"}),
    CaseName);

// Holds four things the filter would change in UTF-8: the bytes 82 A0, a control character, a
// reference to 0 and a closing NUL. All of them must survive, since the declaration names another
// encoding.
const std::string kShiftJisDocument = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x82\xA0\x01&#0;</a>\0"s;

// Repair is meant for UTF-8 only; in other encodings the same bytes may be sound text, so such
// documents pass unchanged, closing NULs included. UTF-16 is known by its mark or by a zero byte
// beside the first character. A declared encoding counts even after a UTF-8 mark, while
// "<?xml-model" is no declaration. EF BB alone could still become a mark, so it can be replaced
// only at the end.
INSTANTIATE_TEST_SUITE_P(
    Encodings, RecoveryFilterTest,
    testing::Values(
        RecoveryCase{"Utf16LeWithMark", "\xFF\xFE<\0a\0>\0\x01\0\0\0"s, "\xFF\xFE<\0a\0>\0\x01\0\0\0"s},
        RecoveryCase{"Utf16BeWithMark", "\xFE\xFF\0<\0a\0\0"s, "\xFE\xFF\0<\0a\0\0"s},
        RecoveryCase{"Utf16LeWithoutMark", "<\0?\0x\0\0\0"s, "<\0?\0x\0\0\0"s},
        RecoveryCase{"Utf16BeWithoutMark", "\0<\0?\0\0"s, "\0<\0?\0\0"s},
        RecoveryCase{"DeclaredShiftJis", kShiftJisDocument, kShiftJisDocument},
        RecoveryCase{"DeclaredLatin1", "<?xml version='1.0' encoding = 'ISO-8859-1'?>\xE9\x01",
                     "<?xml version='1.0' encoding = 'ISO-8859-1'?>\xE9\x01"},
        RecoveryCase{"DeclaredAfterUtf8Mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?>\x80",
                     "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?>\x80"},
        RecoveryCase{"DeclaredUtf8InAnyCase", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\x01</a>",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>" + R + "</a>"},
        RecoveryCase{"Utf8MarkAndDeclaration", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\xFF",
                     "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + R},
        RecoveryCase{"DeclarationWithoutEncoding", "<?xml version=\"1.0\"?>\x01", "<?xml version=\"1.0\"?>" + R},
        RecoveryCase{"NoDeclaration", "<plist>\x01</plist>", "<plist>" + R + "</plist>"},
        RecoveryCase{"ProcessingInstructionIsNoDeclaration", "<?xml-model encoding='latin1'?>\x01",
                     "<?xml-model encoding='latin1'?>" + R},
        // Expat reads such a declaration whole, which the recovery does not.
        RecoveryCase{"EncodingPastTheDeclarationBound",
                     "<?xml version=\"1.0\"" + std::string(300, ' ') + "encoding=\"Shift_JIS\"?>\x01",
                     "<?xml version=\"1.0\"" + std::string(300, ' ') + "encoding=\"Shift_JIS\"?>\x01"},
        RecoveryCase{"Utf16LeWithoutMarkFromALineBreak", "\n\0<\0a\0/\0>\0\x01\0"s, "\n\0<\0a\0/\0>\0\x01\0"s},
        RecoveryCase{"Empty", "", ""}, RecoveryCase{"OneByte", "<", "<"}, RecoveryCase{"CutUtf8Mark", "\xEF\xBB", R}),
    CaseName);

// A clean library, as iTunes writes one: Japanese names, references, tabs.
const std::string kCleanLibrary =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n\t<key>Tracks</key>\n\t<dict>\n\t\t<key>1</key>\n\t\t<dict>\n"
    "\t\t\t<key>Name</key><string>\xE6\x98\x9F\xE3\x81\xAE\xE6\xB5\x81\xE3\x82\x8C &#38; \xF0\x9F\x98\x8E</string>\n"
    "\t\t\t<key>Location</key><string>file://localhost/C:/R&#38;B/%E3%81%82&#x3042;.mp3</string>\n"
    "\t\t</dict>\n\t</dict>\r\n</dict>\n</plist>\n";

TEST(RecoveryFilter, PassesCleanInputThroughByteForByte) {
  ExpectSameForEverySplit(kCleanLibrary, kCleanLibrary);
  xml::RecoveryFilter filter;
  std::string out;
  filter.Feed(kCleanLibrary, out);
  // Equal bytes would also come from a document left alone, like the Shift_JIS one above. This
  // shows that the filter was repairing and found nothing to change.
  EXPECT_TRUE(filter.Repairs());
}

TEST(RecoveryFilter, PassesTheCleanFixturesThroughByteForByte) {
  for (const char* name : {"japanese", "rock", "unsafe_names", "japanese_utf16"}) {
    // Binary mode matters on Windows, where text mode would turn CR LF into LF before the filter
    // saw it.
    std::ifstream file(std::string(MAROVEL_FIXTURES_DIR) + "/" + name + "/library.xml", std::ios::binary);
    const std::string library{std::istreambuf_iterator<char>(file), {}};
    // A file that could not be opened reads as empty, and an empty input would pass the
    // comparisons below.
    ASSERT_FALSE(library.empty()) << name;
    EXPECT_TRUE(RecoverWhole(library) == library) << name;
    EXPECT_TRUE(RecoverInTwo(library, library.size() / 3) == library) << name;
  }
}

// What the adapter hands on, read through it until the end.
struct Delivery {
  std::string bytes;
  bool ended = false;
  bool failed = false;
  bool overran = false;  // some call delivered more than it was asked for
};

// Plays the parser's part, asking for at most `wanted` bytes per call until the end or a failure.
// If neither comes within the bound on calls, both flags stay false and the caller's check fails.
Delivery ReadThrough(std::string_view input, size_t sourceChunk, size_t wanted, bool failAtEnd = false) {
  MemoryInput source{input, sourceChunk, failAtEnd};
  xml::InputRecovery recovery(MemoryInput::Read, &source);
  Delivery delivery;
  std::string buffer(wanted, '\0');
  // Bounds the loop, so an adapter that never ends cannot hang the test. One bad byte grows to
  // three, so with `wanted` at 1 it takes three calls; four per input byte, and a few over, leave
  // room for the end.
  for (size_t calls = 0; calls <= 4 * input.size() + 4; ++calls) {
    size_t delivered = 0;
    const xml::InputStatus status = xml::InputRecovery::Read(buffer.data(), wanted, &delivered, &recovery);
    if (status == xml::InputStatus::Failed) {
      delivery.failed = true;
      break;
    }
    delivery.overran |= delivered > wanted;
    // Appended before the status is looked at, so bytes that arrive together with End are kept.
    // The min keeps a call that claims too much from making this read past the buffer.
    delivery.bytes.append(buffer.data(), std::min(delivered, wanted));
    if (status == xml::InputStatus::End) {
      delivery.ended = true;
      break;
    }
  }
  return delivery;
}

// Grows threefold in places, holds back references and NULs.
const std::string kDamagedDocument = "<a>\xFF\xFE\x01\x02\x03&#55357;&#56846;\xE3\x81\x82\0&#0;x\xC3</a>\n\0\0\0\0"s;

TEST(InputRecovery, HandsOnTheFilterOutputInPiecesNoLargerThanAsked) {
  // Taken from the filter itself, whose output the tables above check; what is tested here is only
  // how the adapter cuts and carries it.
  const std::string expected = RecoverWhole(kDamagedDocument);
  for (size_t sourceChunk : {1, 2, 3, 7, 1000}) {
    // With 1 or 2 bytes wanted, a three-byte replacement does not fit in one call, so the adapter
    // has to keep the rest for the next.
    for (size_t wanted : {1, 2, 3, 5, 4096}) {
      const Delivery delivery = ReadThrough(kDamagedDocument, sourceChunk, wanted);
      EXPECT_TRUE(delivery.ended) << sourceChunk << "/" << wanted;
      EXPECT_FALSE(delivery.overran) << sourceChunk << "/" << wanted;
      EXPECT_EQ(Hex(delivery.bytes), Hex(expected)) << sourceChunk << "/" << wanted;
    }
  }
}

TEST(InputRecovery, ReportsAFailedRead) {
  for (size_t sourceChunk : {1, 1000}) EXPECT_TRUE(ReadThrough(kDamagedDocument, sourceChunk, 4, true).failed);
}

bool ParseRecovered(std::string_view document, size_t sourceChunk) {
  xml::ParserHandle parser = xml::CreateParser();
  if (!parser) return false;
  // The list is shared with ParseRecording and with earlier rounds, whose events would otherwise
  // stand ahead of this parse's own.
  events.clear();
  parser->startElement = RecordStart;
  parser->endElement = RecordEnd;
  parser->characters = RecordText;
  parser->context = &events;
  MemoryInput source{document, sourceChunk};
  xml::InputRecovery recovery(MemoryInput::Read, &source);
  return xml::Parse(parser.get(), xml::InputRecovery::Read, &recovery);
}

TEST(InputRecovery, LetsTheParserReadADamagedLibrary) {
  // The text literal is broken after \x04 and \xFF because the B and C that follow are hex digits
  // and would be read as part of the escape.
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist><dict><key>Name</key>"
      "<string>A\x04"
      "B\xFF"
      "C&#55357;&#56846;&#0;</string><key>Loc\xC3</key><string>x\0y</string>"
      "</dict></plist>\n\0\0\0"s;
  ASSERT_FALSE(ParseRecording(document));  // as the parser alone sees it
  for (size_t sourceChunk : {1, 5, 100000}) {
    ASSERT_TRUE(ParseRecovered(document, sourceChunk)) << sourceChunk;
    // The reference to 0 becomes a reference to U+FFFD, which the parser resolves to the same
    // character as a raw replacement. The NUL in "x\0y" is replaced because more follows, while
    // the three after the last line break are dropped; kept, they would be content after the root
    // element and fail the parse.
    EXPECT_EQ(events,
              (Events{"<plist", "<dict", "<key", "Name", ">", "<string", "A" + R + "B" + R + "C\xF0\x9F\x98\x8E" + R,
                      ">", "<key", "Loc" + R, ">", "<string", "x" + R + "y", ">", ">", ">"}))
        << sourceChunk;
  }
}

// Recovery mends characters, not markup. Dropping the closing NULs still leaves the elements open,
// the reference without a semicolon is passed on as it came, and the joined surrogate pair is
// still a reference.
TEST(InputRecovery, LeavesStructureErrorsToFail) {
  EXPECT_FALSE(ParseRecovered("<plist><dict></plist>", 100));
  EXPECT_FALSE(ParseRecovered("<plist><dict>\0\0\0"s, 100));
  EXPECT_FALSE(ParseRecovered("<a b='&#55357'/>", 100));
  EXPECT_FALSE(ParseRecovered("<a&#xD83D;&#xDE0E;/>", 100));  // a reference has no place in a name
}

}  // namespace
