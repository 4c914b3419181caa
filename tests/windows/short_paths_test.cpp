// Short names by folder: what an import learns of its tracks' folders gives
// each track the line it would get asked for alone, however the library
// spells the folders, and asks the file system once for each folder.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "answered_short_paths.h"
#include "location_line.h"
#include "platform/platform.h"
#include "platform/win32/short_paths.h"
#include "system_cp932.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// `path` after its drive in the system's upper or lower case.
std::wstring InCase(const std::wstring& path, DWORD mapping) {
  std::wstring mapped = path;
  const int length = static_cast<int>(path.size()) - 3;
  LCMapStringEx(LOCALE_NAME_INVARIANT, mapping, path.data() + 3, length, mapped.data() + 3, length, nullptr, nullptr,
                0);
  return mapped;
}

// The last component of the short form of `path`, which is there.
std::wstring ShortNameOf(const fs::path& path) {
  wchar_t shortPath[MAX_PATH];
  const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring() : fs::path(shortPath).filename().native();
}

// A library's folders as they lie on a disk: artists holding albums holding
// tracks, with and without characters code page 932 lacks and short names,
// letters of several scripts that have case, and what has gone: tracks, an
// album, an artist, an album that is a file. Every track path is asked for
// as the disk spells it, in upper and in lower case (its whole path, the
// temporary folder's too), with an artist's short name written for its long
// one, and in forms the system changes (".", a trailing dot, a doubled
// separator); the whole list twice, the second time backwards, so that a
// folder is met first in one spelling, then in another.
class LibraryFolders {
 public:
  LibraryFolders() {
    const std::vector<std::wstring> artists = {
        L"Bj\u00F6rk",  L"Sigur R\u00F3s",           L"\u97F3\u697D",      L"PLAIN", L"Caf\u00E9 gone",
        L"\u00C9clair", L"\uFF2A\uFF41\uFF5A\uFF5A", L"\u03A9\u03B4\u03AE"};
    const std::vector<std::wstring> albums = {L"Post", L"D\u00E9j\u00E0 Vu", L"ALBUM1", L"Stra\u00DFe gone",
                                              L"Album file.mp3"};
    const std::vector<std::wstring> names = {L"01 Army of Me.mp3", L"02 Stra\u00DFe.mp3", L"A.MP3",
                                             L"04 \U0001F3B5 Theme.mp3", L"05 Caf\u00E9 gone.mp3"};
    std::vector<fs::path> asWritten;
    for (const std::wstring& artist : artists) {
      for (const std::wstring& album : albums) {
        const fs::path folder = root_.path() / artist / album;
        const bool gone = IsGone(artist) || IsGone(album);
        if (!IsGone(artist)) fs::create_directories(folder.parent_path());
        if (!gone && album == L"Album file.mp3") WriteWholeFile(folder, "x");
        if (!gone && album != L"Album file.mp3") fs::create_directory(folder);
        for (const std::wstring& name : names) {
          if (!gone && !IsGone(name) && album != L"Album file.mp3") WriteWholeFile(folder / name, "x");
          asWritten.push_back(folder / name);
        }
      }
    }
    for (const fs::path& track : asWritten) {
      tracks_.push_back(track);
      tracks_.push_back(InCase(track.native(), LCMAP_UPPERCASE));
      tracks_.push_back(InCase(track.native(), LCMAP_LOWERCASE));
      const fs::path artist = track.parent_path().parent_path();
      const std::wstring shortName = fs::exists(artist) ? ShortNameOf(artist) : std::wstring();
      if (!shortName.empty() && shortName != artist.filename().native())
        tracks_.push_back(root_.path() / shortName / track.parent_path().filename() / track.filename());
    }
    const fs::path post = root_.path() / L"Bj\u00F6rk" / L"Post";
    for (const wchar_t* spelling :
         {L"Bj\u00F6rk\\.\\Post\\A.MP3", L"Bj\u00F6rk\\Post.\\A.MP3", L"Bj\u00F6rk\\\\Post\\A.MP3"})
      tracks_.push_back(root_.path().native() + L"\\" + std::wstring(spelling));
    const std::vector<fs::path> once = tracks_;
    tracks_.insert(tracks_.end(), once.rbegin(), once.rend());
  }

  const fs::path& Root() const { return root_.path(); }
  const std::vector<fs::path>& Tracks() const { return tracks_; }

 private:
  static bool IsGone(const std::wstring& name) { return name.find(L"gone") != std::wstring::npos; }

  TempFolder root_;
  std::vector<fs::path> tracks_;
};

// What a line gets from the system: asked for alone, or through an import's
// table.
struct Lines {
  std::string line;
  size_t replaced = 0;
};
Lines LineOf(const std::string& path, platform::ShortPaths* shortPaths) {
  Lines lines;
  lines.line = LocationLine(path, SystemCp932(), &lines.replaced, shortPaths);
  return lines;
}

class ShortPathsByFolder : public testing::TestWithParam<size_t> {};

// Whatever the table may hold, from nothing to all of it, each track's line
// is the one it gets asked for alone, and a line it gets with short names.
TEST_P(ShortPathsByFolder, GiveTheLineEachTrackAloneGets) {
  const LibraryFolders library;
  platform::KnownDrives drives, drivesAlone;
  platform::KnownFolders folders(GetParam());
  AnsweredShortPaths byFolder([&](const std::string& path, platform::ShortNamesFor wanted) {
    return platform::ShortPathOf(path, drives, folders, wanted);
  });
  AnsweredShortPaths alone([&](const std::string& path, platform::ShortNamesFor) {
    return platform::ShortPathOf(path, drivesAlone);
  });
  size_t shortened = 0;
  for (const fs::path& track : library.Tracks()) {
    const std::string path = track.u8string();
    const Lines expected = LineOf(path, &alone);
    const Lines got = LineOf(path, &byFolder);
    EXPECT_EQ(got.line, expected.line) << path;
    EXPECT_EQ(got.replaced, expected.replaced) << path;
    shortened += expected.line != LineOf(path, {}).line;
  }
  // The tracks whose lines take short names, in every spelling, twice: no
  // test of nothing but misses.
  EXPECT_GE(shortened, 2 * 3 * 3 * 3u);
  EXPECT_LE(folders.Bytes(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Bounds, ShortPathsByFolder,
                         testing::Values(platform::KnownFolders::kDefaultBound, size_t{0}, size_t{1000}),
                         [](const testing::TestParamInfo<size_t>& info) {
                           return "Bound" + std::to_string(info.param);
                         });

// Each folder is looked up once an import however many tracks it holds and
// in however many letter cases they spell it, a missing one too, and each
// track's own name once it is asked for; nothing below a folder that is not
// there.
TEST(ShortPathsByFolder, LookEachFolderUpOnceInAnyCase) {
  TempFolder root;
  std::vector<fs::path> tracks;
  size_t folderCount = 0;
  for (const std::wstring artist : {L"Bj\u00F6rk", L"Sigur R\u00F3s", L"Mot\u00F6rhead", L"Caf\u00E9 gone"}) {
    for (const std::wstring album : {L"Post", L"D\u00E9j\u00E0 Vu", L"Stra\u00DFe gone"}) {
      const fs::path folder = root.path() / artist / album;
      const bool gone = (artist + album).find(L"gone") != std::wstring::npos;
      if (!gone) fs::create_directories(folder);
      for (int number = 1; number <= 10; ++number) {
        tracks.push_back(folder / (std::to_wstring(number) + L" Caf\u00E9.mp3"));
        if (!gone) WriteWholeFile(tracks.back(), "x");
      }
    }
  }
  const std::vector<fs::path> asWritten = tracks;
  for (const fs::path& track : asWritten) {
    tracks.push_back(InCase(track.native(), LCMAP_UPPERCASE));
    tracks.push_back(InCase(track.native(), LCMAP_LOWERCASE));
  }
  // The root's own folders, then the artists and what is in the three there.
  for (const fs::path& part : root.path().relative_path()) folderCount += !part.empty();
  folderCount += 4 + 3 * 3;
  const size_t tracksThere = 3 * 2 * 10;
  platform::KnownDrives drives;
  platform::KnownFolders folders;
  size_t answered = 0;
  for (const fs::path& track : tracks)
    answered +=
        platform::ShortPathOf(track.u8string(), drives, folders, platform::ShortNamesFor::EveryComponent).has_value();
  EXPECT_EQ(answered, 3 * tracksThere);
  EXPECT_EQ(folders.lookups, folderCount + 3 * tracksThere);
}

}  // namespace
