// Tracks' lines with short names: which paths are asked for at all, and
// which of their components change. The system's answer is a stand-in here;
// the Windows tests ask the real one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import.h"
#include "location_line.h"
#include "scripted_system.h"
#include "system_cp932.h"
#include "temp_folder.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;

namespace {

struct ShortNameCase {
  const char* name;
  std::string url;
  std::optional<std::string> answer;  // what the system says for the path asked for
  std::string line;                   // code page 932
  std::string asked;                  // the path asked for; empty when none may be
  size_t spaces;                      // characters written as a space
};

void PrintTo(const ShortNameCase& testCase, std::ostream* out) { *out << testCase.name; }

class ShortNames : public testing::TestWithParam<ShortNameCase> {};

TEST_P(ShortNames, ReplaceOnlyTheComponentsCodePage932Lacks) {
  const ShortNameCase& c = GetParam();
  ScriptedSystem system(platform::PathStyle::Windows);
  if (!c.asked.empty()) system.AnswerShortPath(c.asked, c.answer);
  size_t spaces = 0;
  EXPECT_EQ(LocationLine(c.url, SystemCp932(), &spaces, system.ShortPaths().get()), c.line);
  EXPECT_EQ(system.Asked(Call::ShortPath),
            c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked});
  EXPECT_EQ(spaces, c.spaces);
}

const std::string kOnJapanese = "\x89\xB9\x8A\x79";                    // 音楽 in code page 932
const std::string kSo = "\x83\x5C";                                    // ソ, whose trail byte is a backslash
const std::optional<std::string> kUnused = "C:\\SHORT~1\\NAME~1.MP3";  // an answer no case may take

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortNames,
    testing::Values(
        ShortNameCase{"OnlyTheFolderCp932Lacks",
                      "file://localhost/C:/Users/taro/Music/iTunes/iTunes%20Media/Music/Bj%C3%B6rk/Post/"
                      "01%20Army%20of%20Me.mp3",
                      "C:\\Users\\taro\\Music\\iTunes\\ITUNES~1\\Music\\BJRK~1\\Post\\01ARMY~1.MP3",
                      "C:\\Users\\taro\\Music\\iTunes\\iTunes Media\\Music\\BJRK~1\\Post\\01 Army of Me.mp3",
                      "C:\\Users\\taro\\Music\\iTunes\\iTunes Media\\Music\\Bj\xC3\xB6rk\\Post\\01 Army of Me.mp3", 0},
        ShortNameCase{"JapaneseComponentsStay",
                      "file:///C:/%E9%9F%B3%E6%A5%BD/Beyonc%C3%A9/%E3%82%BD%20Stra%C3%9Fe.mp3",
                      "C:\\1F2E~1\\BEYONC~1\\_STRA~1.MP3", "C:\\" + kOnJapanese + "\\BEYONC~1\\_STRA~1.MP3",
                      "C:\\\xE9\x9F\xB3\xE6\xA5\xBD\\Beyonc\xC3\xA9\\\xE3\x82\xBD Stra\xC3\x9F"
                      "e.mp3",
                      0},
        ShortNameCase{"CharacterBeyondTheBmp", "file:///D:/Music/%F0%9F%8E%B5%20Theme.mp3", "D:\\Music\\THEME~1.MP3",
                      "D:\\Music\\THEME~1.MP3", "D:\\Music\\\xF0\x9F\x8E\xB5 Theme.mp3", 0},
        ShortNameCase{"CutAtANul", "file:///C:/Bj%C3%B6rk.mp3%00.txt", "C:\\BJRK~1.MP3", "C:\\BJRK~1.MP3",
                      "C:\\Bj\xC3\xB6rk.mp3", 0},
        // The file is missing, or the system has no short names for it.
        ShortNameCase{"NoAnswer", "file:///C:/Music/Bj%C3%B6rk/a.mp3", std::nullopt, "C:\\Music\\Bj rk\\a.mp3",
                      "C:\\Music\\Bj\xC3\xB6rk\\a.mp3", 1},
        // Short names off: the long name comes back.
        ShortNameCase{"ShortNameOutsideCp932", "file:///C:/Music/%C3%A9.mp3", "C:\\Music\\\xC3\xA9.mp3",
                      "C:\\Music\\ .mp3", "C:\\Music\\\xC3\xA9.mp3", 1},
        ShortNameCase{"AnswerOfAnotherDepth", "file:///C:/Music/Bj%C3%B6rk/a.mp3", "C:\\BJRK~1\\a.mp3",
                      "C:\\Music\\Bj rk\\a.mp3", "C:\\Music\\Bj\xC3\xB6rk\\a.mp3", 1},
        // Never asked: network paths, which may block, and paths not on a drive.
        ShortNameCase{"UncPath", "file://localhost//server/share/Bj%C3%B6rk.mp3", kUnused,
                      "\\\\server\\share\\Bj rk.mp3", "", 1},
        ShortNameCase{"UncHost", "file://server/share/Bj%C3%B6rk.mp3", kUnused, "\\\\server\\share\\Bj rk.mp3", "", 1},
        ShortNameCase{"ExtendedLengthForm", "file://localhost//%3F/C:/Bj%C3%B6rk.mp3", kUnused, "\\\\?\\C:\\Bj rk.mp3",
                      "", 1},
        ShortNameCase{"NoDrive", "file:///Users/Bj%C3%B6rk.mp3", kUnused, "\\Users\\Bj rk.mp3", "", 1},
        ShortNameCase{"DriveRelative", "C:Bj%C3%B6rk.mp3", kUnused, "C:Bj rk.mp3", "", 1},
        ShortNameCase{"SlashInAComponent", "file:///C:/a%2FBj%C3%B6rk.mp3", kUnused, "C:\\a/Bj rk.mp3", "", 1},
        ShortNameCase{"NotUtf8", "file:///C:/%FF/Bj%C3%B6rk.mp3", kUnused, "C:\\ \\Bj rk.mp3", "", 2},
        ShortNameCase{"StreamUrl", "http://radio.example/Bj\xC3\xB6rk", kUnused, "http://radio.example/Bj rk", "", 1},
        // Nothing to ask for: every character has a code.
        ShortNameCase{"AllInCp932", "file:///C:/%E9%9F%B3%E6%A5%BD/%E3%82%BD.mp3", kUnused,
                      "C:\\" + kOnJapanese + "\\" + kSo + ".mp3", "", 0}),
    [](const testing::TestParamInfo<ShortNameCase>& info) { return std::string(info.param.name); });

// A Mac's decomposed names, on a disk that may hold them composed: where the
// system finds no file of the name, the composed form of each component
// code page 932 lacks is asked for, and its line written when it is there.
struct ComposedCase {
  const char* name;
  std::string url;
  std::map<std::string, std::string> there;  // path asked for → the system's answer
  std::string line;                          // code page 932
  std::vector<std::string> asked;
  size_t spaces;
};

void PrintTo(const ComposedCase& testCase, std::ostream* out) { *out << testCase.name; }

class ComposedNames : public testing::TestWithParam<ComposedCase> {};

TEST_P(ComposedNames, AreAskedForWhereTheDecomposedAreNotThere) {
  const ComposedCase& c = GetParam();
  ScriptedSystem system(platform::PathStyle::Windows);
  for (const auto& [path, answer] : c.there) system.AnswerShortPath(path, answer);
  size_t spaces = 0;
  EXPECT_EQ(LocationLine(c.url, SystemCp932(), &spaces, system.ShortPaths().get()), c.line);
  EXPECT_EQ(system.Asked(Call::ShortPath), c.asked);
  EXPECT_EQ(spaces, c.spaces);
}

const std::string kDesDecomposed = "\xE3\x83\x86\xE3\x82\x99\xE3\x82\xB9";  // テ, U+3099, ス
const std::string kDes = "\xE3\x83\x87\xE3\x82\xB9";                       // デス
const std::string kDesCp932 = "\x83\x66\x83\x58";
const std::string kBeyonceDecomposed = "Beyonce\xCC\x81", kBeyonce = "Beyonc\xC3\xA9";
const std::string kHanDecomposed = "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", kHan = "\xED\x95\x9C";  // 한
const std::string kCompatibility = "\xEF\xA4\xA9";  // U+F929, which code page 932 holds and NFC changes

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposedNames,
    testing::Values(
        ComposedCase{"VoicedMarkComposedThere",
                     "file:///C:/Music/%E3%83%86%E3%82%99%E3%82%B9/01.mp3",
                     {{"C:\\Music\\" + kDes + "\\01.mp3", "C:\\Music\\FA3F~1\\01.mp3"}},
                     "C:\\Music\\" + kDesCp932 + "\\01.mp3",
                     {"C:\\Music\\" + kDesDecomposed + "\\01.mp3", "C:\\Music\\" + kDes + "\\01.mp3"},
                     0},
        ComposedCase{"AccentComposedThere",
                     "file:///C:/Music/Beyonce%CC%81/01.mp3",
                     {{"C:\\Music\\" + kBeyonce + "\\01.mp3", "C:\\Music\\BEYONC~1\\01.mp3"}},
                     "C:\\Music\\BEYONC~1\\01.mp3",
                     {"C:\\Music\\" + kBeyonceDecomposed + "\\01.mp3", "C:\\Music\\" + kBeyonce + "\\01.mp3"},
                     0},
        ComposedCase{"HangulComposedThere",
                     "file:///C:/Music/%E1%84%92%E1%85%A1%E1%86%AB.mp3",
                     {{"C:\\Music\\" + kHan + ".mp3", "C:\\Music\\D55C~1.MP3"}},
                     "C:\\Music\\D55C~1.MP3",
                     {"C:\\Music\\" + kHanDecomposed + ".mp3", "C:\\Music\\" + kHan + ".mp3"},
                     0},
        ComposedCase{"DecomposedThere",
                     "file:///C:/Music/Beyonce%CC%81/01.mp3",
                     {{"C:\\Music\\" + kBeyonceDecomposed + "\\01.mp3", "C:\\Music\\BEYONC~2\\01.mp3"},
                      {"C:\\Music\\" + kBeyonce + "\\01.mp3", "C:\\Music\\BEYONC~1\\01.mp3"}},
                     "C:\\Music\\BEYONC~2\\01.mp3",
                     {"C:\\Music\\" + kBeyonceDecomposed + "\\01.mp3"},
                     0},
        ComposedCase{"NeitherThere",
                     "file:///C:/Music/Beyonce%CC%81/01.mp3",
                     {},
                     "C:\\Music\\Beyonce \\01.mp3",
                     {"C:\\Music\\" + kBeyonceDecomposed + "\\01.mp3", "C:\\Music\\" + kBeyonce + "\\01.mp3"},
                     1},
        ComposedCase{"ComposedAlreadyAskedOnce",
                     "file:///C:/Music/Beyonc%C3%A9/01.mp3",
                     {},
                     "C:\\Music\\Beyonc \\01.mp3",
                     {"C:\\Music\\" + kBeyonce + "\\01.mp3"},
                     1},
        ComposedCase{"WhatCp932HoldsStaysAsItIs",
                     "file:///C:/%EF%A4%A9/Beyonce%CC%81.mp3",
                     {{"C:\\" + kCompatibility + "\\" + kBeyonce + ".mp3", "C:\\F929~1\\BEYONC~1.MP3"}},
                     "C:\\\xFA\xE0\\BEYONC~1.MP3",
                     {"C:\\" + kCompatibility + "\\" + kBeyonceDecomposed + ".mp3",
                      "C:\\" + kCompatibility + "\\" + kBeyonce + ".mp3"},
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

// A track whose own name code page 932 holds is asked for its folders
// only, which spares the system a look-up of its name; one whose name it
// does not hold, for every component.
TEST(ShortNamesWanted, ForTheFoldersOnlyWhereTheNameNeedsNoShortForm) {
  ScriptedSystem system(platform::PathStyle::Windows);
  system.AnswerShortPath("C:\\Bj\xC3\xB6rk\\01 Army of Me.mp3", "C:\\BJRK~1\\01ARMY~1.MP3");
  system.AnswerShortPath("C:\\Bj\xC3\xB6rk\\01 Caf\xC3\xA9.mp3", "C:\\BJRK~1\\01CAF~1.MP3");
  const std::unique_ptr<platform::ShortPaths> shortPaths = system.ShortPaths();
  size_t spaces = 0;
  EXPECT_EQ(LocationLine("file:///C:/Bj%C3%B6rk/01%20Army%20of%20Me.mp3", SystemCp932(), &spaces, shortPaths.get()),
            "C:\\BJRK~1\\01 Army of Me.mp3");
  EXPECT_EQ(LocationLine("file:///C:/Bj%C3%B6rk/01%20Caf%C3%A9.mp3", SystemCp932(), &spaces, shortPaths.get()),
            "C:\\BJRK~1\\01CAF~1.MP3");
  EXPECT_EQ(system.ShortNamesWanted(), (std::vector<platform::ShortNamesFor>{platform::ShortNamesFor::FoldersOnly,
                                                                             platform::ShortNamesFor::EveryComponent}));
}

// A whole import asks once for each track that may have a short name,
// however many entries name it, and never for one on a share.
TEST(ShortNamesInAnImport, AskedOncePerTrackAndNeverForAShare) {
  TempFolder music;
  const std::filesystem::path itunes = music.path() / "iTunes";
  std::filesystem::create_directory(itunes);
  std::string items = "<key>Playlist Items</key><array>";
  for (const char* id : {"1", "2", "3", "1", "2"})
    items += std::string("<dict><key>Track ID</key><integer>") + id + "</integer></dict>";
  items += "</array>";
  WriteWholeFile(itunes / "iTunes Music Library.xml",
                 "<plist><dict><key>Tracks</key><dict>"
                 "<key>1</key><dict><key>Location</key><string>file://localhost/C:/Bj%C3%B6rk.mp3</string></dict>"
                 "<key>2</key><dict><key>Location</key><string>file://server/share/Bj%C3%B6rk.mp3</string></dict>"
                 "<key>3</key><dict><key>Location</key><string>file://localhost/C:/a.mp3</string></dict>"
                 "</dict><key>Playlists</key><array>"
                 "<dict><key>Name</key><string>One</string>" +
                     items +
                     "</dict>"
                     "<dict><key>Name</key><string>Two</string>" +
                     items +
                     "</dict>"
                     "</array></dict></plist>");
  ScriptedSystem system(platform::PathStyle::Windows);
  system.AnswerShortPath("C:\\Bj\xC3\xB6rk.mp3", "C:\\BJRK~1.MP3");
  const ImportOutcome outcome = Import(
      ThisSystemWith(music.path().u8string(), platform::SystemOutputFiles(), system.ShortPaths()));
  EXPECT_EQ(system.Asked(Call::ShortPath), std::vector<std::string>{"C:\\Bj\xC3\xB6rk.mp3"});
  EXPECT_EQ(outcome.playlists.charactersReplaced, 1u);  // the share's "ö"
  const std::string lines =
      "C:\\BJRK~1.MP3\r\n\\\\server\\share\\Bj rk.mp3\r\nC:\\a.mp3\r\n"
      "C:\\BJRK~1.MP3\r\n\\\\server\\share\\Bj rk.mp3\r\n";
  EXPECT_EQ(ReadWholeFile(itunes / "One.m3u"), lines);
  EXPECT_EQ(ReadWholeFile(itunes / "Two.m3u"), lines);
}

}  // namespace
