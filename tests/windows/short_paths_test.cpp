// Short names by folder: what an import learns of its tracks' folders gives
// each track the answer it would get alone, and asks the file system once
// for each folder.
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A library's folders as they lie on a disk: artists holding albums holding
// tracks, with and without characters code page 932 lacks and short names,
// and what has gone: tracks, an album, an artist, an album that is a file.
// Every track path is asked for twice, in the order a library lists them,
// and in other spellings: in another letter case, and in forms the system
// changes (".", a trailing dot, a doubled separator).
class LibraryFolders {
 public:
  LibraryFolders() {
    const std::vector<std::wstring> artists = {L"Bj\u00F6rk", L"Sigur R\u00F3s", L"\u97F3\u697D", L"PLAIN",
                                               L"Caf\u00E9 gone"};
    const std::vector<std::wstring> albums = {L"Post", L"D\u00E9j\u00E0 Vu", L"ALBUM1", L"Stra\u00DFe gone",
                                              L"Album file.mp3"};
    const std::vector<std::wstring> names = {L"01 Army of Me.mp3", L"02 Stra\u00DFe.mp3", L"A.MP3",
                                             L"04 \U0001F3B5 Theme.mp3", L"05 Caf\u00E9 gone.mp3"};
    for (const std::wstring& artist : artists) {
      for (const std::wstring& album : albums) {
        const fs::path folder = root_.path() / artist / album;
        const bool gone = IsGone(artist) || IsGone(album);
        if (!IsGone(artist)) fs::create_directories(folder.parent_path());
        if (!gone && album == L"Album file.mp3") WriteWholeFile(folder, "x");
        if (!gone && album != L"Album file.mp3") fs::create_directory(folder);
        for (const std::wstring& name : names) {
          if (!gone && !IsGone(name) && album != L"Album file.mp3") WriteWholeFile(folder / name, "x");
          tracks_.push_back(folder / name);
        }
      }
    }
    const fs::path post = root_.path() / L"Bj\u00F6rk" / L"Post";
    for (const wchar_t* spelling : {L"BJ\u00D6RK\\POST\\01 ARMY OF ME.MP3", L"Bj\u00F6rk\\.\\Post\\A.MP3",
                                    L"Bj\u00F6rk\\Post.\\A.MP3", L"Bj\u00F6rk\\\\Post\\A.MP3"})
      tracks_.push_back(root_.path().native() + L"\\" + std::wstring(spelling));
    const std::vector<fs::path> once = tracks_;
    tracks_.insert(tracks_.end(), once.begin(), once.end());
  }

  const fs::path& Root() const { return root_.path(); }
  const std::vector<fs::path>& Tracks() const { return tracks_; }

 private:
  static bool IsGone(const std::wstring& name) { return name.find(L"gone") != std::wstring::npos; }

  TempFolder root_;
  std::vector<fs::path> tracks_;
};

class ShortPathsByFolder : public testing::TestWithParam<size_t> {};

// What the track alone gets, its own name as it is written.
std::optional<std::string> WithNameAsWritten(const std::optional<std::string>& alone, const std::string& track) {
  if (!alone) return std::nullopt;
  return alone->substr(0, alone->rfind('\\')) + track.substr(track.rfind('\\'));
}

// Whatever the table may hold, from nothing to all of it, each answer is the
// one the track alone gets: for every component, and for the folders only.
TEST_P(ShortPathsByFolder, GiveWhatEachTrackAloneGets) {
  const LibraryFolders library;
  platform::KnownDrives drives, drivesAlone;
  platform::KnownFolders folders(GetParam());
  size_t answered = 0;
  for (const fs::path& track : library.Tracks()) {
    const std::string path = track.u8string();
    const std::optional<std::string> alone = platform::ShortPathOf(path, drivesAlone);
    EXPECT_EQ(platform::ShortPathOf(path, drives, folders, platform::ShortNamesFor::EveryComponent), alone) << path;
    EXPECT_EQ(platform::ShortPathOf(path, drives, folders, platform::ShortNamesFor::FoldersOnly),
              WithNameAsWritten(alone, path))
        << path;
    answered += alone.has_value();
  }
  EXPECT_GE(answered, 2 * 4 * 3 * 4u);  // the tracks there, twice: no test of nothing but misses
  EXPECT_LE(folders.Bytes(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Bounds, ShortPathsByFolder,
                         testing::Values(platform::KnownFolders::kDefaultBound, size_t{0}, size_t{1000}),
                         [](const testing::TestParamInfo<size_t>& info) {
                           return "Bound" + std::to_string(info.param);
                         });

// Each folder is looked up once an import however many tracks it holds, a
// missing one too, and each track's own name once; nothing below a folder
// that is not there.
TEST(ShortPathsByFolder, LookEachFolderUpOnce) {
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
  // The root's own folders, then the artists and what is in the three there.
  for (const fs::path& part : root.path().relative_path()) folderCount += !part.empty();
  folderCount += 4 + 3 * 3;
  const size_t tracksThere = 3 * 2 * 10;
  platform::KnownDrives drives;
  platform::KnownFolders folders;
  size_t answered = 0;
  for (const fs::path& track : tracks)
    answered += platform::ShortPathOf(track.u8string(), drives, folders, platform::ShortNamesFor::EveryComponent)
                    .has_value();
  EXPECT_EQ(answered, tracksThere);
  EXPECT_EQ(folders.lookups, folderCount + tracksThere);
}

}  // namespace
