// What a host on Japanese Windows does with the playlists: it reads each line
// as code page 932 and opens it with the ANSI CreateFileA. Real track files
// on drive C, in folders and under names code page 932 cannot hold, are
// imported and every line is opened so. Runs under a Japanese system locale
// (see CMakeLists.txt), so that the ANSI code page is 932.
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_url.h"
#include "import.h"
#include "import_parts.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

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

std::string Utf8Of(const std::wstring& wide) { return fs::path(wide).u8string(); }

std::vector<std::wstring> ComponentsOf(const std::wstring& path) {
  std::vector<std::wstring> components;
  for (size_t start = 0;;) {
    const size_t end = path.find(L'\\', start);
    components.push_back(path.substr(start, end - start));
    if (end == std::wstring::npos) return components;
    start = end + 1;
  }
}

// Whether code page 932 holds every unit of `text` as itself.
bool HasCp932Form(const std::wstring& text) {
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr,
                                         0, nullptr, &usedDefault);
  return length > 0 && !usedDefault;
}

std::wstring WideOfCp932(const std::string& bytes) {
  std::wstring wide(bytes.size(), L'\0');
  const int length = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(length));
  return wide;
}

std::string Cp932Of(const std::wstring& text) {
  std::string bytes(text.size() * 2, '\0');
  bytes.resize(
      static_cast<size_t>(WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                              bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr)));
  return bytes;
}

std::wstring AlternateNameOf(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  return found.cAlternateFileName;
}

// The bytes of the file the host opens for `line`; none when it opens none.
std::optional<std::string> ReadThroughAnsi(const std::string& line) {
  HANDLE file = CreateFileA(line.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes(4096, '\0');
  DWORD read = 0;
  const BOOL done = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  if (!done) return std::nullopt;
  bytes.resize(read);
  return bytes;
}

std::vector<std::string> LinesOf(const std::string& playlist) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < playlist.size();) {
    const size_t end = playlist.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(playlist.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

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

  const ImportOutcome outcome = Import(PartsOnThisSystem(music.path().u8string()));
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
    // Each component code page 932 holds is kept; each other one is the
    // short name the folder listing gives for it.
    const std::vector<std::wstring> written = ComponentsOf(WideOfCp932(line));
    const std::vector<std::wstring> components = ComponentsOf(file.native());
    ASSERT_EQ(written.size(), components.size());
    std::wstring upToHere;
    for (size_t component = 0; component < components.size(); ++component) {
      upToHere += (component > 0 ? L"\\" : L"") + components[component];
      if (HasCp932Form(components[component])) {
        EXPECT_EQ(Utf8Of(written[component]), Utf8Of(components[component]));
      } else {
        EXPECT_EQ(Utf8Of(written[component]), Utf8Of(AlternateNameOf(upToHere)));
        EXPECT_FALSE(written[component].empty());
      }
    }
  }
  EXPECT_EQ(lines.back(), "\\\\server\\share\\Bj rk.mp3");
}

}  // namespace
