// What a host on Japanese Windows does with the playlists: it reads each line
// as code page 932 and opens it with the ANSI CreateFileA. Real track files
// on drive C, in folders and under names code page 932 cannot hold, are
// imported and every line is opened so. Runs under a Japanese system locale
// (see CMakeLists.txt), so that the ANSI code page is 932.
#include "ansi_host.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_url.h"
#include "import.h"
#include "temp_folder.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;

namespace fs = std::filesystem;

namespace {

using ansi_host::Cp932Of;
using ansi_host::ExpectNamesOf;
using ansi_host::LinesOf;
using ansi_host::ReadThroughAnsi;

struct Track {
  std::wstring path;  // under the music folder's Tracks folder
  bool exists;
};

const Track kTracks[] = {
    {L"Bj\u00F6rk\\Post\\01 Army of Me.mp3", true},
    {L"Beyonc\u00E9\\B'Day\\02 D\u00E9j\u00E0 Vu.mp3", true},
    {L"Mot\u00F6rhead\\Ace of Spades\\03 Stra\u00DFe.mp3", true},
    {L"\u97F3\u697D\\x\u00B2\\04 Caf\u00E9.mp3", true},      // 音楽 has codes, x² has not
    {L"\u30BD\u8868\u793A\\05 \U0001F3B5 Theme.mp3", true},  // ソ and 表 end in 0x5C; an emoji
    {L"Plain\\06 Plain.mp3", true},
    {L"Sigur R\u00F3s\\07 Missing.mp3", false},
};

TEST(AnsiHost, OpensEveryLineOfATrackThatExists) {
  ASSERT_EQ(GetACP(), 932u) << "the ANSI code page must be 932: run this test through ctest";
  TempFolder music;
  ASSERT_EQ(music.path().root_name(), L"C:");
  const fs::path tracks = music.path() / "Tracks";
  std::string library = "<plist><dict><key>Tracks</key><dict>";
  std::string entries;
  for (size_t at = 0; at < std::size(kTracks); ++at) {
    const fs::path file = tracks / kTracks[at].path;
    if (kTracks[at].exists) {
      fs::create_directories(file.parent_path());
      WriteWholeFile(file, file.u8string());  // each file says which it is
    }
    const std::string id = std::to_string(at + 1);
    library += "<key>" + id + "</key><dict><key>Location</key><string>" + FileUrlOf(file.u8string()) +
               "</string></dict>";
    entries += "<dict><key>Track ID</key><integer>" + id + "</integer></dict>";
  }
  library += "<key>99</key><dict><key>Location</key><string>file://server/share/Bj%C3%B6rk.mp3</string></dict>";
  entries += "<dict><key>Track ID</key><integer>99</integer></dict>";
  library +=
      "</dict><key>Playlists</key><array><dict><key>Name</key><string>All</string>"
      "<key>Playlist Items</key><array>" +
      entries + "</array></dict></array></dict></plist>";
  fs::create_directory(music.path() / "iTunes");
  WriteWholeFile(music.path() / "iTunes" / "iTunes Music Library.xml", library);

  const ImportOutcome outcome = Import(ThisSystemWith(music.path().u8string()));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.playlists.charactersReplaced, 2u);  // "ó" of the missing file, "ö" on the share
  const std::vector<std::string> lines = LinesOf(ReadWholeFile(music.path() / "iTunes" / "All.m3u"));
  ASSERT_EQ(lines.size(), std::size(kTracks) + 1);

  for (size_t at = 0; at < std::size(kTracks); ++at) {
    const fs::path file = tracks / kTracks[at].path;
    const std::string& line = lines[at];
    SCOPED_TRACE(file.u8string());
    if (!kTracks[at].exists) {
      EXPECT_EQ(line, Cp932Of(tracks.native()) + "\\Sigur R s\\07 Missing.mp3");
      EXPECT_FALSE(ReadThroughAnsi(line).has_value());
      continue;
    }
    EXPECT_EQ(ReadThroughAnsi(line), file.u8string());
    ExpectNamesOf(line, file);
  }
  EXPECT_EQ(lines.back(), "\\\\server\\share\\Bj rk.mp3");
}

}  // namespace
