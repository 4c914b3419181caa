// The media folder read from the end of a library file, where some versions
// of iTunes 12 write it last.
#include "walker/music_folder_at_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "temp_folder.h"

namespace {

// Checks what walker::MusicFolderAtEnd makes of the tail of a library: the URL when the media
// folder pair is the last thing in the outermost dictionary, and nothing when other content
// follows, the nesting is deeper or the tail is cut. Each table row holds a tail and the URL
// expected, and the parameterized test hands the tail straight to the function, with no file
// involved. A second test reads sample libraries from disk and passes their last walker::kEndBytes
// bytes, or skips where they are absent.
struct EndCase {
  const char* name;
  std::string end;
  std::optional<std::string> url;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing row shows its name
// rather than a dump of the struct's bytes.
void PrintTo(const EndCase& testCase, std::ostream* out) { *out << testCase.name; }

class MusicFolderAtEnd : public testing::TestWithParam<EndCase> {};

TEST_P(MusicFolderAtEnd, IsTheKeyThatClosesTheLibrary) {
  // The expected side is an optional, so a row with nullopt fails on any URL returned, an empty
  // one included.
  EXPECT_EQ(walker::MusicFolderAtEnd(GetParam().end), GetParam().url);
}

// Holds closing tags whose opening tags lie before the tail, as a read that starts in mid-file
// gives them.
const std::string kBefore = "<key>Name</key><string>Voice Memos</string>\n\t\t</dict>\n\t</array>\n\t";
const std::string kKey = "<key>Music Folder</key><string>file://localhost/C:/Users/Adam/Music/iTunes/iTunes%20Media/</string>";
// Closes exactly two levels, the outermost dictionary and the plist. InsideATrack puts two more
// closing tags in front, which makes the same key belong to a deeper dictionary.
const std::string kClose = "\n</dict>\n</plist>\n";
// The URL as it stands in kKey, with %20 left undecoded: a URL is expected back, not a path.
const std::string kUrl = "file://localhost/C:/Users/Adam/Music/iTunes/iTunes%20Media/";

INSTANTIATE_TEST_SUITE_P(
    Ends, MusicFolderAtEnd,
    testing::Values(
        EndCase{"AsITunesWritesIt", kBefore + kKey + kClose, kUrl},
        EndCase{"CutInTheMiddleOfAnElementBefore", "ing>Voice</string></dict></array>" + kKey + kClose, kUrl},
        EndCase{"WithoutWhiteSpace", kKey + "</dict></plist>", kUrl},
        EndCase{"WithCrLfAndPadding", kKey + "\r\n</dict>\r\n</plist>\r\n" + std::string(3, '\0'), kUrl},
        EndCase{"ReferencesRead",
                "<key>Music Folder</key><string>file:///Users/a&amp;b/&#x4D;usic/</string></dict></plist>",
                "file:///Users/a&b/Music/"},
        EndCase{"InPieces",
                "<key>Music <![CDATA[Folder]]></key><string>file:///<![CDATA[Us]]>ers/</string></dict></plist>",
                "file:///Users/"},
        EndCase{"ADamagedByteReadAsElsewhere", "<key>Music Folder</key><string>file:///\xFF/</string></dict></plist>",
                "file:///\xEF\xBF\xBD/"},
        EndCase{"AnotherKeyLast", kKey + "<key>Other</key><string>x</string>" + kClose, std::nullopt},
        EndCase{"NotAString", "<key>Music Folder</key><integer>1</integer>" + kClose, std::nullopt},
        EndCase{"AnEmptyString", "<key>Music Folder</key><string></string>" + kClose, std::nullopt},
        EndCase{"InsideATrack", kKey + "</dict></dict>" + kClose, std::nullopt},
        EndCase{"InsideAnArray", kKey + "</array></dict></plist>", std::nullopt},
        EndCase{"TextAfter", kKey + "\n</dict>x\n</plist>", std::nullopt},
        EndCase{"AnElementAfter", kKey + "<true/></dict></plist>", std::nullopt},
        EndCase{"CutOffBeforeItsEnd", kKey + "\n</dict>", std::nullopt},
        EndCase{"CutOffInTheURL", "<key>Music Folder</key><string>file:///Us", std::nullopt},
        EndCase{"AKeyOfAnotherName", "<key>Music Folders</key><string>file:///x/</string>" + kClose, std::nullopt},
        EndCase{"NoKey", "</array></dict></plist>", std::nullopt},
        EndCase{"Nothing", "", std::nullopt},
        EndCase{"AnEntityDeclared", "<key>Music Folder</key><!DOCTYPE x [<!ENTITY e 'y'>]><string>&e;</string>" + kClose,
                std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The two real libraries whose media folder is their last key.
TEST(MusicFolderAtEnd, OfRealLibraries) {
  const std::filesystem::path samples = MAROVEL_SAMPLES_DIR;
  const struct {
    const char* file;
    const char* url;
  } libraries[] = {
      {"itunes-12.10-windows.xml", "file://localhost/C:/Users/Adam/Music/iTunes/iTunes%20Media/"},
      {"itunes-12.3-mac.xml", "file:///Users/jettairlines/Music/iTunes/iTunes%20Media/"},
  };
  for (const auto& library : libraries) {
    const std::filesystem::path path = samples / library.file;
    // The skip leaves the whole test at the first file not found, so the entry after it is not
    // tried either.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample libraries beside the project";
    const std::string bytes = ReadWholeFile(path);
    // Needs a sample of at least kEndBytes bytes: for a shorter one the unsigned subtraction wraps
    // round and substr throws std::out_of_range.
    EXPECT_EQ(walker::MusicFolderAtEnd(std::string_view(bytes).substr(bytes.size() - walker::kEndBytes)),
              library.url)
        << library.file;
  }
}

}  // namespace
