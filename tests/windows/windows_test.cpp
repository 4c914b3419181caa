// What only the Windows build has: the Win32 platform seam and what the
// XmlLite engine does beyond what XmlLite itself guarantees.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "memory_input.h"
#include "platform/platform.h"
#include "recording_parser.h"
#include "temp_folder.h"
#include "xml/xml_parser.h"

namespace fs = std::filesystem;

namespace {

// --- The platform seam ---------------------------------------------------

std::string AllByteValues() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    bytes += "\r\n\x1A\n\r";
  }
  return bytes;
}

TEST(InputFile, ReadsEveryByteAsItIs) {
  TempFolder folder;
  const fs::path path = folder.path() / "library.xml";
  const std::string bytes = AllByteValues();  // 0x1A would end a text-mode read, CR LF shrink
  WriteWholeFile(path, bytes);
  platform::InputFile file;
  ASSERT_TRUE(file.Open(path.u8string()));
  std::string read;
  char buffer[100];
  platform::InputFile::ReadResult result;
  do {
    size_t delivered = 0;
    result = file.Read(buffer, sizeof buffer, &delivered);
    read.append(buffer, delivered);
  } while (result == platform::InputFile::ReadResult::More);
  EXPECT_EQ(result, platform::InputFile::ReadResult::End);
  EXPECT_EQ(read, bytes);
}

TEST(InputFile, OpensNoFolderAndNoMissingFile) {
  TempFolder folder;
  fs::create_directory(folder.path() / "iTunes Music Library.xml");
  platform::InputFile asFolder;
  EXPECT_FALSE(asFolder.Open((folder.path() / "iTunes Music Library.xml").u8string()));
  platform::InputFile missing;
  EXPECT_FALSE(missing.Open((folder.path() / "missing.xml").u8string()));
}

// "ソ表示.m3u": in code page 932 the trail bytes of ソ and 表 are 0x5C, the
// path separator; the name reaches the system as UTF-16.
const std::string kKatakanaName = "\u30BD\u8868\u793A.m3u";
const std::wstring kKatakanaWideName = L"\u30BD\u8868\u793A.m3u";

std::unique_ptr<platform::OutputFile> Create(const TempFolder& folder, std::string_view name) {
  return platform::SystemOutputFiles().Create(folder.path().u8string(), name);
}

TEST(OutputFile, NamesTheFileInUtf16AndWritesExactly) {
  TempFolder folder;
  auto file = Create(folder, kKatakanaName);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write("C:\\a.mp3\r\n"));
  ASSERT_TRUE(file->Write(std::string(300000, 'x')));  // more than one WriteFile would take here
  ASSERT_TRUE(file->Close());
  EXPECT_EQ(ReadWholeFile(folder.path() / kKatakanaWideName), "C:\\a.mp3\r\n" + std::string(300000, 'x'));
}

TEST(OutputFile, ReplacesALongerFile) {
  TempFolder folder;
  WriteWholeFile(folder.path() / "Rock.m3u", "an earlier, longer playlist\r\n");
  auto file = Create(folder, "Rock.m3u");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write("new\r\n"));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ(ReadWholeFile(folder.path() / "Rock.m3u"), "new\r\n");
}

TEST(OutputFile, IsNotSharedWhileOpen) {
  TempFolder folder;
  auto file = Create(folder, "Rock.m3u");
  ASSERT_TRUE(file);
  HANDLE other = CreateFileW((folder.path() / "Rock.m3u").c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  EXPECT_TRUE(file->Close());
}

TEST(OutputFile, TakesPathsPastMaxPath) {
  TempFolder folder;
  const std::string name = std::string(250, 'n') + ".m3u";  // a long name in a folder: past 260 units
  ASSERT_GE(folder.path().native().size() + 1 + name.size(), static_cast<size_t>(MAX_PATH));
  auto file = Create(folder, name);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write("x\r\n"));
  ASSERT_TRUE(file->Close());
  size_t found = 0;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    found += entry.path().filename().native() == std::wstring(name.begin(), name.end());
  }
  EXPECT_EQ(found, 1u);
}

TEST(OutputFile, FailsWhereAFolderIsInTheWay) {
  TempFolder folder;
  fs::create_directory(folder.path() / "Rock.m3u");
  EXPECT_FALSE(Create(folder, "Rock.m3u"));
}

TEST(JoinPath, PutsOneBackslashBetween) {
  EXPECT_EQ(platform::JoinPath("C:\\Music", "iTunes"), "C:\\Music\\iTunes");
  EXPECT_EQ(platform::JoinPath("C:\\", "iTunes"), "C:\\iTunes");
}

TEST(MyMusicFolder, IsAnExistingFolder) {
  const std::optional<std::string> music = platform::MyMusicFolder(nullptr);
  ASSERT_TRUE(music.has_value());
  EXPECT_TRUE(fs::is_directory(fs::u8path(*music)));
}

struct UnitCase {
  const char* name;
  char16_t unit;
  std::string cp932;
};

class SystemCp932 : public testing::TestWithParam<UnitCase> {};

TEST_P(SystemCp932, GivesTheStrictCode) { EXPECT_EQ(platform::SystemCp932OfUnit(GetParam().unit), GetParam().cp932); }

INSTANTIATE_TEST_SUITE_P(
    Units, SystemCp932,
    testing::Values(UnitCase{"Ascii", u'A', "A"}, UnitCase{"Nul", 0, std::string(1, '\0')},
                    UnitCase{"Hiragana", 0x3042, "\x82\xA0"}, UnitCase{"HalfwidthKatakana", 0xFF71, "\xB1"},
                    UnitCase{"NecIbmExtension", 0x2170, "\xFA\x40"},
                    UnitCase{"YenIsNoBackslash", 0x00A5, ""}, UnitCase{"WaveDashHasNoCode", 0x301C, ""},
                    UnitCase{"LatinWithAccent", 0x00E9, ""}, UnitCase{"HighSurrogate", 0xD800, ""},
                    UnitCase{"LowSurrogate", 0xDFFF, ""}, UnitCase{"SingleByte80", 0x0080, "\x80"},
                    UnitCase{"SingleByteA0", 0xF8F0, "\xA0"}, UnitCase{"SingleByteFF", 0xF8F3, "\xFF"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The XmlLite engine --------------------------------------------------

xml::ParserHandle NewParser() {
  xml::ParserHandle parser = xml::CreateParser();
  EXPECT_TRUE(parser);
  return parser;
}

bool RunningUnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Wine's XmlLite fails an assertion, which ends the process, where the input
// ends inside "<?xml" or just after the XML declaration.
bool WineCannotTake(const std::string& document, size_t cut) {
  return (cut >= 3 && cut <= 5) || cut == document.find("?>") + 2;
}

// Whatever the engine makes of a document cut short, it fails the parse and
// delivers only what the whole document delivers first, never an end the
// document does not have.
TEST(XmlLiteEngine, EveryCutOfALibraryFailsAndKeepsWhatCameBefore) {
  const std::string document = ReadWholeFile(fs::path(MAROVEL_FIXTURES_DIR) / "missing_tracks" / "library.xml");
  xml::ParserHandle parser = NewParser();
  ASSERT_TRUE(ParseRecording(parser.get(), document));
  const Events whole = events;
  const size_t wellFormedFrom = document.rfind("</plist>") + std::string("</plist>").size();
  const bool underWine = RunningUnderWine();
  for (size_t cut = 0; cut < wellFormedFrom; ++cut) {
    if (underWine && WineCannotTake(document, cut)) continue;
    ASSERT_FALSE(ParseRecording(parser.get(), document.substr(0, cut))) << "cut at " << cut;
    ASSERT_LE(events.size(), whole.size()) << "cut at " << cut;
    ASSERT_TRUE(std::equal(events.begin(), events.end(), whole.begin())) << "cut at " << cut;
  }
}

struct DocumentCase {
  const char* name;
  std::string document;
  bool parses;
  Events events;                    // all of them, or those delivered before the failure
  const char* wineDiffers = nullptr;  // how Wine's XmlLite differs from Windows' here
};

class XmlLiteDocument : public testing::TestWithParam<DocumentCase> {};

TEST_P(XmlLiteDocument, ParsesAsExpatDoes) {
  if (GetParam().wineDiffers && RunningUnderWine()) GTEST_SKIP() << GetParam().wineDiffers;
  xml::ParserHandle parser = NewParser();
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{64 * 1024}}) {
    EXPECT_EQ(ParseRecording(parser.get(), GetParam().document, {{}, chunk}), GetParam().parses) << "chunk " << chunk;
    EXPECT_EQ(events, GetParam().events) << "chunk " << chunk;
  }
}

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
  text.replace(at, bytes.size(), bytes);
  return text;
}

// The engine reads its input in buffers of 64 KiB: these offsets into the
// texts below put a sequence across the end of the first.
const size_t kBufferBytes = 64 * 1024;
const size_t kSplitCharacter = kBufferBytes - std::string("<a>").size() - 2;     // E3 81 | 82
const size_t kSplitInvalid = kBufferBytes - std::string("<a><b/>").size() - 1;  // E3 | 81 78

INSTANTIATE_TEST_SUITE_P(
    Documents, XmlLiteDocument,
    testing::Values(
        DocumentCase{"FourByteCharacter", "<a>\xF0\x9F\x98\x80</a>", true, {"<a", "\xF0\x9F\x98\x80", ">"}},
        DocumentCase{"ByteOrderMark", "\xEF\xBB\xBF<a>\xE3\x81\x82</a>", true, {"<a", "\xE3\x81\x82", ">"}},
        // Bytes that are no UTF-8 in documents of other encodings.
        DocumentCase{"Utf16WithoutByteOrderMark",
                     Utf16LittleEndian(u"<?xml version='1.0' encoding='UTF-16'?><a>\u00E9</a>"), true,
                     {"<a", "\xC3\xA9", ">"}},
        DocumentCase{"Latin1Declared", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>", true,
                     {"<a", "\xC3\xA9", ">"}, "Wine's XmlLite reads no encoding but UTF-8 and UTF-16"},
        DocumentCase{"EmptyElement", "<a><b/></a>", true, {"<a", "<b", ">", ">"}},
        DocumentCase{"WhiteSpaceOutsideTheRoot", "<?xml version='1.0'?>\n<a>x</a>\n", true, {"<a", "x", ">"}},
        DocumentCase{"LeadingWhiteSpace", "\n<a>x</a>", true, {"<a", "x", ">"},
                     "Wine's XmlLite takes a document that starts with white space for an empty one"},
        DocumentCase{"Overlong", "<a><b>x</b>\xC0\x80</a>", false, {"<a", "<b", "x", ">"}},
        DocumentCase{"Surrogate", "<a><b>x</b>\xED\xA0\x80</a>", false, {"<a", "<b", "x", ">"}},
        DocumentCase{"PastU10FFFF", "<a><b>x</b>\xF4\x90\x80\x80</a>", false, {"<a", "<b", "x", ">"}},
        DocumentCase{"InvalidInUtf8Declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xFF</a>", false, {"<a"}},
        DocumentCase{"CutSequence", "<a><b/>\xE3\x81</a>", false, {"<a", "<b", ">"}},
        DocumentCase{"CutSequenceAtTheEnd", "<a>x</a>\xE3\x81", false, {"<a", "x", ">"}},
        DocumentCase{"TextAfterTheRoot", "<a>x</a>y", false, {"<a", "x", ">"}},
        DocumentCase{"CharacterAcrossBuffers", "<a>" + TextWith(70000, kSplitCharacter, "\xE3\x81\x82") + "</a>",
                     true, {"<a", TextWith(70000, kSplitCharacter, "\xE3\x81\x82"), ">"}},
        DocumentCase{"InvalidAcrossBuffers", "<a><b/>" + TextWith(70000, kSplitInvalid, "\xE3\x81x") + "</a>",
                     false, {"<a", "<b", ">"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
