// The parser layer's guarantees, which both builds share.
#include "xml/xml_parser.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "marovel_version.h"
#include "memory_input.h"
#include "recording_parser.h"
#include "temp_folder.h"

namespace {

// The tests run the parser that ships, on both builds: the pinned source's,
// its header and its library, never a system's expat.
TEST(Expat, IsThePinnedVersion) {
  // With no ':' the find gives npos, and npos + 1 wraps to 0, so a version without an epoch is
  // kept whole. "1:a.b.c-2" becomes "a.b.c-2" here and "a.b.c" on the next line, where rfind cuts
  // at the last hyphen only.
  std::string upstream = MAROVEL_EXPAT_VERSION;  // [epoch:]upstream-revision
  upstream = upstream.substr(upstream.find(':') + 1);
  upstream = upstream.substr(0, upstream.rfind('-'));
  // The function answers for the library that is linked, the macros below for the header that was
  // compiled against. Checking both catches a header and a library of different releases.
  EXPECT_EQ(XML_ExpatVersion(), "expat_" + upstream);
  EXPECT_EQ(std::to_string(XML_MAJOR_VERSION) + "." + std::to_string(XML_MINOR_VERSION) + "." +
                std::to_string(XML_MICRO_VERSION),
            upstream);
}

// Expat may hand over character data in several pieces, here around the reference, the CDATA
// section and the comment. The parser layer has to collect them and deliver one call when the next
// tag arrives. In the recorded events "<name" is a start tag, ">" an end tag and the rest is text.
TEST(XmlParser, JoinsEachTextNodeIntoOneCall) {
  ASSERT_TRUE(ParseRecording("<a>x&#38;y<![CDATA[<z>]]>&amp;w<!--c-->v</a>"));
  EXPECT_EQ(events, (Events{"<a", "x&y<z>&wv", ">"}));
}

TEST(XmlParser, JoinsTextAcrossEveryChunkBoundary) {
  const std::string location = "file://localhost/C:/R&#38;B/%E3%81%82 &#38; b.mp3";
  const std::string document = "<plist><string>" + location + "</string></plist>";
  // The chunk sizes run from one byte up to the whole document at once, so that reads end inside
  // tags, inside "&#38;" and between ordinary letters. The document goes in as the first argument,
  // which is why the text member of the input stays empty.
  for (size_t chunk = 1; chunk <= document.size(); ++chunk) {
    ASSERT_TRUE(ParseRecording(document, {{}, chunk}));
    // References are resolved but percent escapes are not: "&#38;" arrives as "&", "%E3%81%82" as
    // written. The comparison also needs each call to start with an empty event list.
    ASSERT_EQ(events, (Events{"<plist", "<string", "file://localhost/C:/R&B/%E3%81%82 & b.mp3", ">", ">"}))
        << "chunk " << chunk;
  }
}

// The prefix stays in the name and the xmlns attribute produces no event. The empty key gives a
// start followed directly by an end, while the line break between the elements is text like any
// other and is delivered.
TEST(XmlParser, KeepsNamesAsWrittenAndDeliversNoEmptyText) {
  ASSERT_TRUE(ParseRecording("<x:dict xmlns:x='urn:x'><key></key>\n</x:dict>"));
  EXPECT_EQ(events, (Events{"<x:dict", "<key", ">", "\n", ">"}));
}

TEST(XmlParser, ReadsUtf16WithAByteOrderMark) {
  const std::string utf8 = "<a>\xE3\x81\x82</a>";
  std::string utf16 = "\xFF\xFE";  // "<a>あ</a>" in UTF-16LE
  for (char16_t unit : std::u16string(u"<a>\u3042</a>")) {
    // Low byte first, to agree with the mark FF FE: U+3042 becomes 42 30 and "<" becomes 3C 00.
    // The zero bytes are part of the document, so its length must come from the string and not
    // from a terminator.
    utf16.push_back(static_cast<char>(unit & 0xFF));
    utf16.push_back(static_cast<char>(unit >> 8));
  }
  ASSERT_TRUE(ParseRecording(utf16));
  EXPECT_EQ(events, (Events{"<a", "\xE3\x81\x82", ">"}));
}

// Text past the limit is dropped without failing the parse: of kMaxTextBytes + 10 bytes the last
// 10 are missing, and the end tag still arrives. The limit holds for the joined text, whatever the
// size of the reads.
TEST(XmlParser, CutsOverlongTextToTheLimit) {
  const std::string document = "<a>" + std::string(xml::kMaxTextBytes + 10, 'x') + "</a>";
  ASSERT_TRUE(ParseRecording(document, {{}, 4096}));
  // An ASSERT, since events[1] below may be read only when the text event is there.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].size(), xml::kMaxTextBytes);
}

// The name becomes the last part of the test's name, so it must be unique in the list and made of
// letters and digits.
struct FailingCase {
  const char* name;
  std::string document;
};

// GoogleTest finds this overload through the namespace of the type and prints the name with a
// failure, instead of a dump of the struct's bytes.
void PrintTo(const FailingCase& failing, std::ostream* out) { *out << failing.name; }

class XmlParserFails : public testing::TestWithParam<FailingCase> {};

TEST_P(XmlParserFails, ReportsFailure) { EXPECT_FALSE(ParseRecording(GetParam().document)); }

// Each case breaks one rule: an end tag that does not match the open element, input that stops
// inside a text, no root at all, C3 followed by 28, which is no continuation byte, a second root,
// and a reference to an entity that nothing declares.
INSTANTIATE_TEST_SUITE_P(NotWellFormed, XmlParserFails,
                         testing::Values(FailingCase{"Unclosed", "<a><b></a>"},
                                         FailingCase{"CutOff", "<plist><dict><key>Na"}, FailingCase{"Empty", ""},
                                         FailingCase{"InvalidUtf8", "<a>\xC3\x28</a>"},
                                         FailingCase{"TwoRoots", "<a/><b/>"},
                                         FailingCase{"UndefinedEntity", "<a>&nope;</a>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever a document cut short holds, the parse fails and delivers only what
// the whole document delivers first, never an end the document does not have.
TEST(XmlParser, EveryCutOfALibraryFailsAndKeepsWhatCameBefore) {
  const std::string document = ReadWholeFile(std::filesystem::path(MAROVEL_FIXTURES_DIR) / "missing_tracks" /
                                             "library.xml");
  ASSERT_TRUE(ParseRecording(document));
  // A copy, because every later call to ParseRecording replaces the events.
  const Events whole = events;
  // The offset just past the last "</plist>". The longest cut tried below therefore lacks only the
  // final ">", and cut 0 is the empty document.
  const size_t wellFormedFrom = document.rfind("</plist>") + std::string("</plist>").size();
  for (size_t cut = 0; cut < wellFormedFrom; ++cut) {
    ASSERT_FALSE(ParseRecording(document.substr(0, cut))) << "cut at " << cut;
    // This has to come before std::equal, which takes no end for its second range and would read
    // past `whole` if a cut delivered more events.
    ASSERT_LE(events.size(), whole.size()) << "cut at " << cut;
    // A text that is cut in the middle must not be delivered at all: its shortened form would
    // differ from the event at the same place in `whole`.
    ASSERT_TRUE(std::equal(events.begin(), events.end(), whole.begin())) << "cut at " << cut;
  }
}

struct DocumentCase {
  const char* name;
  std::string document;
  bool parses;
  Events events;  // all of them, or those delivered before the failure
};

void PrintTo(const DocumentCase& document, std::ostream* out) { *out << document.name; }

class XmlDocument : public testing::TestWithParam<DocumentCase> {};

TEST_P(XmlDocument, ParsesAlikeInAnyChunks) {
  // With one byte at a time every longer sequence is split, with three the splits fall at changing
  // places, and 64 KiB fills a whole buffer of the parser. The result and the events must not
  // depend on it, failures included.
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{64 * 1024}}) {
    EXPECT_EQ(ParseRecording(GetParam().document, {{}, chunk}), GetParam().parses) << "chunk " << chunk;
    EXPECT_EQ(events, GetParam().events) << "chunk " << chunk;
  }
}

// Adds no byte order mark, so a caller can test a document without one. U+00E9 becomes E9 00.
std::string Utf16LittleEndian(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// `size` bytes of "x" but for `bytes` at `at`.
std::string TextWith(size_t size, size_t at, const std::string& bytes) {
  std::string text(size, 'x');
  // As many bytes are taken out as are put in, so the length stays `size`, provided that `at` +
  // bytes.size() is not past the end. TextWith(5, 1, "ab") gives "xabxx".
  text.replace(at, bytes.size(), bytes);
  return text;
}

// The parser reads its input in buffers of 64 KiB: these offsets into the
// texts below put a sequence across the end of the first.
const size_t kBufferBytes = 64 * 1024;
// 65536 - 3 - 2 = 65531 in the text, which is 65534 in the document: E3 and 81 are the last two
// bytes of the first buffer and 82 is the first byte of the second.
const size_t kSplitCharacter = kBufferBytes - std::string("<a>").size() - 2;    // E3 81 | 82
// 65536 - 7 - 1 = 65528 in the text, 65535 in the document: only E3 is left in the first buffer,
// and that 81 is followed by a plain "x" shows in the second.
const size_t kSplitInvalid = kBufferBytes - std::string("<a><b/>").size() - 1;  // E3 | 81 78

// A failing case lists the events that must still arrive before the failure. Text counts only once
// a tag ends it: InvalidAcrossBuffers has 65528 good bytes ahead of the bad sequence and delivers
// none of them. ED A0 80 would be U+D800, a surrogate, and F4 90 80 80 would be U+110000, one past
// the last code point. A carriage return written as "&#13;" survives, where a literal one would be
// normalised to a line feed.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlDocument,
    testing::Values(
        DocumentCase{"FourByteCharacter", "<a>\xF0\x9F\x98\x80</a>", true, {"<a", "\xF0\x9F\x98\x80", ">"}},
        DocumentCase{"CharacterReferenceAboveBmp", "<a>&#x1F600;</a>", true, {"<a", "\xF0\x9F\x98\x80", ">"}},
        DocumentCase{"WhiteSpaceReferencesKept", "<a>&#10;&#9;&#13;</a>", true, {"<a", "\n\t\r", ">"}},
        DocumentCase{"ByteOrderMark", "\xEF\xBB\xBF<a>\xE3\x81\x82</a>", true, {"<a", "\xE3\x81\x82", ">"}},
        DocumentCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", false, {}},
        // Bytes that are no UTF-8 in documents of other encodings.
        DocumentCase{"Utf16WithoutByteOrderMark",
                     Utf16LittleEndian(u"<?xml version='1.0' encoding='UTF-16'?><a>\u00E9</a>"),
                     true,
                     {"<a", "\xC3\xA9", ">"}},
        DocumentCase{
            "Latin1Declared", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>", true, {"<a", "\xC3\xA9", ">"}},
        // The DOCTYPEs iTunes and other plist writers write, without an internal subset.
        DocumentCase{"ITunesDoctype",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD "
                     "PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist>x</plist>",
                     true,
                     {"<plist", "x", ">"}},
        DocumentCase{
            "DoctypeWithSystemId", "<!DOCTYPE plist SYSTEM 'plist.dtd'><plist>x</plist>", true, {"<plist", "x", ">"}},
        DocumentCase{"BareDoctype", "<!DOCTYPE plist><plist>x</plist>", true, {"<plist", "x", ">"}},
        // Any internal subset is refused where it opens, before the root: no entity is declared,
        // whatever the subset holds and whatever follows.
        DocumentCase{"EntityDeclared", "<!DOCTYPE plist [<!ENTITY x \"y\">]><plist>&x;</plist>", false, {}},
        DocumentCase{"EntityDeclaredAfterAnExternalId",
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\" [<!ENTITY x \"y\">]><plist>&x;</plist>",
                     false,
                     {}},
        DocumentCase{
            "ExternalEntityDeclared", "<!DOCTYPE plist [<!ENTITY x SYSTEM 'x.txt'>]><plist>&x;</plist>", false, {}},
        DocumentCase{"ParameterEntityDeclared", "<!DOCTYPE plist [<!ENTITY % p 'x'>]><plist>x</plist>", false, {}},
        DocumentCase{
            "InternalSubsetWithoutEntity", "<!DOCTYPE plist [<!ELEMENT plist ANY>]><plist>x</plist>", false, {}},
        DocumentCase{"EmptyInternalSubset", "<!DOCTYPE plist []><plist>x</plist>", false, {}},
        DocumentCase{"InternalSubsetNeverClosed", "<!DOCTYPE plist [<!ELEMENT plist ANY>", false, {}},
        DocumentCase{"BillionLaughs",
                     "<!DOCTYPE a [<!ENTITY l0 'ha'>"
                     "<!ENTITY l1 '&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;'>"
                     "<!ENTITY l2 '&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;'>"
                     "<!ENTITY l3 '&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;'>"
                     "<!ENTITY l4 '&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;'>"
                     "<!ENTITY l5 '&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;'>"
                     "<!ENTITY l6 '&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;'>"
                     "<!ENTITY l7 '&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;'>"
                     "<!ENTITY l8 '&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;'>"
                     "<!ENTITY l9 '&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;'>]>"
                     "<a>&l9;</a>",
                     false,
                     {}},
        DocumentCase{"EmptyElement", "<a><b/></a>", true, {"<a", "<b", ">", ">"}},
        DocumentCase{"WhiteSpaceOutsideTheRoot", "<?xml version='1.0'?>\n<a>x</a>\n", true, {"<a", "x", ">"}},
        DocumentCase{"LeadingWhiteSpace", "\n<a>x</a>", true, {"<a", "x", ">"}},
        DocumentCase{"Overlong", "<a><b>x</b>\xC0\x80</a>", false, {"<a", "<b", "x", ">"}},
        DocumentCase{"Surrogate", "<a><b>x</b>\xED\xA0\x80</a>", false, {"<a", "<b", "x", ">"}},
        DocumentCase{"PastU10FFFF", "<a><b>x</b>\xF4\x90\x80\x80</a>", false, {"<a", "<b", "x", ">"}},
        DocumentCase{"InvalidInUtf8Declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xFF</a>", false, {"<a"}},
        DocumentCase{"CutSequence", "<a><b/>\xE3\x81</a>", false, {"<a", "<b", ">"}},
        DocumentCase{"CutSequenceAtTheEnd", "<a>x</a>\xE3\x81", false, {"<a", "x", ">"}},
        DocumentCase{"TextAfterTheRoot", "<a>x</a>y", false, {"<a", "x", ">"}},
        DocumentCase{"CharacterAcrossBuffers",
                     "<a>" + TextWith(70000, kSplitCharacter, "\xE3\x81\x82") + "</a>",
                     true,
                     {"<a", TextWith(70000, kSplitCharacter, "\xE3\x81\x82"), ">"}},
        DocumentCase{"InvalidAcrossBuffers",
                     "<a><b/>" + TextWith(70000, kSplitInvalid, "\xE3\x81x") + "</a>",
                     false,
                     {"<a", "<b", ">"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlParser, AReadErrorFailsTheParseEvenAtAGoodPlace) {
  MemoryInput input;
  // The document itself is complete and well-formed, so only the error reported by the read can
  // make the parse fail.
  input.failAtEnd = true;
  EXPECT_FALSE(ParseRecording("<a>text</a>", input));
}

TEST(XmlParser, NeverLoadsAnExternalEntity) {
  const std::string secret = testing::TempDir() + "marovel-secret.txt";
  FILE* file = std::fopen(secret.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("SECRET", file);
  std::fclose(file);
  std::string document = "<!DOCTYPE a [<!ENTITY x SYSTEM 'file://" + secret + "'>]><a>[&x;]</a>";
  ParseRecording(document);  // failing or not, nothing of the file may show
  // A search inside each event, not a comparison: loaded text would be joined with the brackets
  // around the reference, as "[SECRET]".
  for (const std::string& event : events) EXPECT_EQ(event.find("SECRET"), std::string::npos);
  std::remove(secret.c_str());
}

// Text is wanted only inside <t>: the handlers switch it as they go.
TEST(XmlParser, DeliversTextOnlyWhileWanted) {
  // The handlers are plain function pointers and can capture nothing, so all they need travels
  // through `context`. The parser pointer is borrowed; the ParserHandle keeps the ownership.
  struct Switching {
    xml::XmlParser* parser;
    Events seen;
  };
  xml::ParserHandle parser = xml::CreateParser();
  ASSERT_TRUE(parser);
  Switching switching{parser.get(), {}};
  parser->context = &switching;
  // Every start tag sets the switch, on for "t" and off for others. Returning 0 lets the parse go
  // on.
  parser->startElement = [](void* context, const char* name) {
    auto& s = *static_cast<Switching*>(context);
    xml::SetTextWanted(*s.parser, std::string_view(name) == "t");
    return 0;
  };
  // Switches off at any end tag without counting depth, which suits this document, as its <t>
  // elements have no children. The text collected so far must be delivered before this handler
  // runs, or "yes&!" would be lost.
  parser->endElement = [](void* context) {
    xml::SetTextWanted(*static_cast<Switching*>(context)->parser, false);
    return 0;
  };
  parser->characters = [](void* context, const char* text, size_t length) {
    static_cast<Switching*>(context)->seen.emplace_back(text, length);
    return 0;
  };
  // Reads of three bytes split the tags and the reference, so the switch must work on parsed
  // positions and not on reads. The "no" before, between and inside <b> is dropped.
  MemoryInput input{"<a>no<t>yes&#38;<![CDATA[!]]></t>no<b>no</b><t>again</t></a>", 3};
  ASSERT_TRUE(xml::Parse(parser.get(), MemoryInput::Read, &input));
  EXPECT_EQ(switching.seen, (Events{"yes&!", "again"}));
}

// Any result but 0 is a refusal.
int StopAtFirst(void*, const char*) { return 1; }

// The document is well-formed, so the failure can come only from the handler's refusal at <a>.
TEST(XmlParser, AHandlerThatRefusesStopsTheParse) {
  xml::ParserHandle parser = xml::CreateParser();
  ASSERT_TRUE(parser);
  parser->startElement = StopAtFirst;
  MemoryInput input{"<a><b/></a>"};
  EXPECT_FALSE(xml::Parse(parser.get(), MemoryInput::Read, &input));
}

}  // namespace
