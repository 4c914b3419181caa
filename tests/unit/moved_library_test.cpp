// Whole imports of libraries moved from another computer, on this system's
// own files: the same decision on both builds, in each one's own paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "file_url.h"
#include "import.h"
#include "import_parts.h"
#include "one_playlist_library.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// A media folder no machine running these tests has: on Windows it has no
// drive, on POSIX no such user.
const std::string kMacMedia = "file:///Users/marovel-nobody/Music/iTunes/iTunes%20Media/";
const std::string kDriveDMedia = "file://localhost/D:/Marovel%20Old%20Drive/iTunes%20Media/";

// The URL iTunes on this system records for a local path.
std::string UrlOf(const fs::path& path) {
  if (platform::SystemPathStyle() == platform::PathStyle::Windows) return FileUrlOf(path.u8string());
  return "file://" + UrlPathOf(path.u8string());  // file:///tmp/...
}

// `names` joined onto `folder` as this system joins them.
std::string PathIn(const fs::path& folder, const std::vector<std::string>& names) {
  std::string path = folder.u8string();
  for (const std::string& name : names) path = platform::JoinPath(path, name);
  return path;
}

std::string LineOf(const std::string& utf8Path) {
  std::string line;
  text::AppendUtf8AsCp932(line, utf8Path, SystemCp932());
  return line + "\r\n";
}

// A music folder whose iTunes folder holds a library and, beside it, the
// folders and files a test makes.
class Music {
 public:
  Music() { fs::create_directory(itunes()); }

  fs::path itunes() const { return folder_.path() / "iTunes"; }
  fs::path root() const { return folder_.path(); }

  void MakeFile(const std::vector<std::string>& names) const {
    const fs::path file = fs::u8path(PathIn(itunes(), names));
    fs::create_directories(file.parent_path());
    WriteWholeFile(file, "track");
  }

  ImportOutcome Import(const std::string& library) const {
    WriteWholeFile(itunes() / "iTunes Library.xml", library);
    return ::Import(PartsOnThisSystem(folder_.path().u8string()));
  }

  Files Playlists() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(itunes())) {
      if (entry.path().extension() == ".m3u") files[entry.path().filename().u8string()] = ReadWholeFile(entry.path());
    }
    return files;
  }

 private:
  TempFolder folder_;
};

struct MovedCase {
  const char* name;
  std::string musicFolder;
};

void PrintTo(const MovedCase& testCase, std::ostream* out) { *out << testCase.name; }

class MovedLibrary : public testing::TestWithParam<MovedCase> {};

// Each track under the media folder is written at its place in the "iTunes
// Media" folder beside the library, once the first of them is found there;
// the others stay as they were.
TEST_P(MovedLibrary, WritesTheTracksUnderItsMediaFolderWhereTheyAreNow) {
  const std::string& media = GetParam().musicFolder;
  Music music;
  music.MakeFile({"iTunes Media", "Music", "Artist", "Album", "01 One.mp3"});
  music.MakeFile({"iTunes Media", "Music", "\xE9\x9F\xB3\xE6\xA5\xBD", "02 Two.mp3"});  // 音楽
  // The host part of the media folder's own form or the other one.
  const std::string otherForm = media.rfind("file:///", 0) == 0 ? "file://localhost/" + media.substr(8)
                                                                : "file:///" + media.substr(17);
  const ImportOutcome outcome = music.Import(OnePlaylistLibrary(
      {media + "Music/Artist/Album/01%20One.mp3", otherForm + "Music/%E9%9F%B3%E6%A5%BD/02%20Two.mp3",
       media + "Music/Artist/Album/03%20Not%20Copied.mp3", "file://localhost/C:/Elsewhere/04%20Four.mp3",
       "http://radio.example/live.mp3"},
      media));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, 3u);
  const fs::path now = music.itunes();
  EXPECT_EQ(
      music.Playlists(),
      (Files{{"All.m3u", LineOf(PathIn(now, {"iTunes Media", "Music", "Artist", "Album", "01 One.mp3"})) +
                             LineOf(PathIn(now, {"iTunes Media", "Music", "\xE9\x9F\xB3\xE6\xA5\xBD", "02 Two.mp3"})) +
                             LineOf(PathIn(now, {"iTunes Media", "Music", "Artist", "Album", "03 Not Copied.mp3"})) +
                             "C:\\Elsewhere\\04 Four.mp3\r\nhttp://radio.example/live.mp3\r\n"}}));
}

INSTANTIATE_TEST_SUITE_P(From, MovedLibrary,
                         testing::Values(MovedCase{"AMac", kMacMedia}, MovedCase{"DriveD", kDriveDMedia}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the same library gives without its media folder: what it gives when
// nothing was moved.
Files WithoutMediaFolder(const std::vector<std::string>& locations) {
  Music music;
  EXPECT_EQ(music.Import(OnePlaylistLibrary(locations)).tracksMoved, 0u);
  return music.Playlists();
}

// A copy of the music beside the library changes nothing while the media
// folder is still where it was.
TEST(MovedLibrary, AMediaFolderStillThereKeepsEveryLine) {
  Music music;
  music.MakeFile({"iTunes Media", "Music", "01 One.mp3"});
  const fs::path there = music.root() / "Elsewhere" / "iTunes Media";
  fs::create_directories(there / "Music");
  WriteWholeFile(there / "Music" / "01 One.mp3", "track");
  const std::string media = UrlOf(there) + "/";
  const std::vector<std::string> locations = {media + "Music/01%20One.mp3", kMacMedia + "Music/02%20Two.mp3"};
  const ImportOutcome outcome = music.Import(OnePlaylistLibrary(locations, media));
  EXPECT_EQ(outcome.tracksMoved, 0u);
  EXPECT_EQ(music.Playlists(), WithoutMediaFolder(locations));
}

// As when the music is on a drive that is unplugged today: the first track
// under the media folder is not beside the library, so none is written there.
TEST(MovedLibrary, AFirstTrackNotBesideTheLibraryKeepsEveryLine) {
  Music music;
  music.MakeFile({"iTunes Media", "Music", "02 Two.mp3"});
  const std::vector<std::string> locations = {kDriveDMedia + "Music/01%20One.mp3", kDriveDMedia + "Music/02%20Two.mp3"};
  const ImportOutcome outcome = music.Import(OnePlaylistLibrary(locations, kDriveDMedia));
  EXPECT_EQ(outcome.tracksMoved, 0u);
  EXPECT_EQ(music.Playlists(), WithoutMediaFolder(locations));
}

// The system's files, each question counted.
class CountedFiles final : public library::FileQueries {
 public:
  std::optional<platform::FileTime> LastWriteTime(const std::string& path) override {
    ++asked;
    return library::SystemFileQueries().LastWriteTime(path);
  }
  std::optional<platform::FileTime> FolderLastWriteTime(const std::string& path) override {
    ++asked;
    return library::SystemFileQueries().FolderLastWriteTime(path);
  }
  std::optional<std::string> ReadWhole(const std::string& path, size_t limit) override {
    ++asked;
    return library::SystemFileQueries().ReadWhole(path, limit);
  }

  size_t asked = 0;
};

TEST(MovedLibrary, AsksAHandfulOfQuestionsHoweverManyTracks) {
  Music music;
  std::vector<std::string> locations;
  for (int track = 0; track < 2000; ++track) {
    const std::string name = std::to_string(track) + ".mp3";
    music.MakeFile({"iTunes Media", name});
    locations.push_back(kMacMedia + name);
  }
  WriteWholeFile(music.itunes() / "iTunes Library.xml", OnePlaylistLibrary(locations, kMacMedia));
  CountedFiles files;
  const ImportOutcome outcome = Import(
      {music.root().u8string(), {}, files, platform::SystemOutputFiles(), SystemCp932(), SystemShortPaths()});
  EXPECT_EQ(outcome.tracksMoved, locations.size());
  // The two library names of the search; the old place (POSIX only), "iTunes
  // Media" and the first track; and whether an Apple Music library is there.
  EXPECT_LE(files.asked, 6u);
}

}  // namespace
