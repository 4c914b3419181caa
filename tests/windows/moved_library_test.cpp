// Libraries moved from another computer, copied into the prefix's own My
// Music\iTunes with the folder of their music beside them, as a user copies
// them: each line is opened as a host on Japanese Windows opens it
// (ansi_host.h). Part of the ANSI host test, under a Japanese system locale.
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ansi_host.h"
#include "file_url.h"
#include "import.h"
#include "one_playlist_library.h"
#include "temp_folder.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;

namespace fs = std::filesystem;

namespace {

using ansi_host::ExpectNamesOf;
using ansi_host::LinesOf;
using ansi_host::ReadThroughAnsi;

struct Track {
  std::wstring path;   // under the media folder
  bool localhostForm;  // file://localhost/ rather than file:/// in front
};

// My Music's iTunes folder, new for each test and removed after it; the
// other tests that use My Music wait for this one (RESOURCE_LOCK).
class MovedLibrary : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 932u) << "the ANSI code page must be 932: run this test through ctest";
    const std::optional<std::string> myMusic = platform::MyMusicFolder(nullptr);
    ASSERT_TRUE(myMusic);
    music_ = fs::u8path(*myMusic);
    fs::remove_all(itunes());
    fs::create_directories(itunes());
  }
  void TearDown() override { fs::remove_all(itunes()); }

  fs::path itunes() const { return music_ / "iTunes"; }

  // A track file, holding its own path.
  static fs::path MakeTrack(const fs::path& file) {
    fs::create_directories(file.parent_path());
    WriteWholeFile(file, file.u8string());
    return file;
  }

  // The locations of `tracks` under the media folder whose URL goes on after
  // its host as `mediaPath` (from its first "/", without its last).
  static std::vector<std::string> LocationsOf(const std::vector<Track>& tracks, const std::string& mediaPath) {
    std::vector<std::string> locations;
    for (const Track& track : tracks) {
      locations.push_back((track.localhostForm ? "file://localhost" : "file://") + mediaPath + "/" +
                          UrlPathOf(fs::path(track.path).u8string()));
    }
    return locations;
  }

  ImportOutcome Import(const std::string& library) const {
    WriteWholeFile(itunes() / "iTunes Library.xml", library);
    return marovel::Import(ThisSystemWith(music_.u8string()));
  }

  std::string Playlist() const { return ReadWholeFile(itunes() / "All.m3u"); }

  // Every line of the tracks opens the file at its place under `now`, from
  // the track `first` on.
  void ExpectEachLineOpens(const std::vector<Track>& tracks, const fs::path& now, size_t first = 0) const {
    const std::vector<std::string> lines = LinesOf(Playlist());
    ASSERT_GE(lines.size(), tracks.size());
    for (size_t at = first; at < tracks.size(); ++at) {
      const fs::path file = now / tracks[at].path;
      SCOPED_TRACE(file.u8string());
      EXPECT_EQ(ReadThroughAnsi(lines[at]), file.u8string());
      ExpectNamesOf(lines[at], file);
    }
  }

 private:
  fs::path music_;
};

// Names as a Mac writes them, decomposed: each accent and each voiced mark a
// character of its own, which code page 932 lacks.
const std::vector<Track> kMacTracks = {
    {L"Music\\Bjo\u0308rk\\Post\\01 Army of Me.mp3", false},
    {L"Music\\\u30AB\u3099\u30FC\u30EB\u30B9\u3099\\02 \u30AB\u3099\u30E9\u30B9.m4a", true},  // ガールズ, ガラス
    {L"Music\\Beyonce\u0301\\B'Day\\03 De\u0301ja\u0300 Vu.mp3", false},
    {L"Music\\\u97F3\u697D\\04 \u66F2.mp3", true},  // 音楽, 曲: all in code page 932
    {L"Music\\Plain\\05 Plain.mp3", false},
};

TEST_F(MovedLibrary, FromAMacEveryLineOpensBesideTheLibrary) {
  for (const Track& track : kMacTracks) MakeTrack(itunes() / "iTunes Media" / track.path);
  std::vector<std::string> locations = LocationsOf(kMacTracks, "/Users/taro/Music/iTunes/iTunes%20Media");
  locations.push_back("file:///Volumes/Backup/x.mp3");
  const ImportOutcome outcome = Import(
      OnePlaylistLibrary(locations, "file:///Users/taro/Music/iTunes/iTunes%20Media/"));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, kMacTracks.size());
  ExpectEachLineOpens(kMacTracks, itunes() / "iTunes Media");
  EXPECT_EQ(LinesOf(Playlist()).back(), "\\Volumes\\Backup\\x.mp3");  // outside the media folder: as ever
}

const std::vector<Track> kWindowsTracks = {
    {L"Music\\Bj\u00F6rk\\Post\\01 Army of Me.mp3", true},
    {L"Music\\Sigur R\u00F3s\\()\\01 Untitled.mp3", true},
    {L"Music\\\u30BD\u8868\u793A\\02 Theme.mp3", false},  // ソ and 表 end in 0x5C
    {L"Music\\Plain\\03 Plain.mp3", true},
};

TEST_F(MovedLibrary, FromDriveDEveryLineOpensBesideTheLibrary) {
  for (const Track& track : kWindowsTracks) MakeTrack(itunes() / "iTunes Media" / track.path);
  std::vector<std::string> locations = LocationsOf(kWindowsTracks, "/D:/iTunes/iTunes%20Media");
  locations.push_back("file://localhost/D:/Other/x.mp3");
  const ImportOutcome outcome = Import(OnePlaylistLibrary(locations, "file://localhost/D:/iTunes/iTunes%20Media/"));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, kWindowsTracks.size());
  ExpectEachLineOpens(kWindowsTracks, itunes() / "iTunes Media");
  EXPECT_EQ(LinesOf(Playlist()).back(), "D:\\Other\\x.mp3");
}

// --- The shapes real moved libraries have -------------------------------------

const std::string kMacMediaPath = "/Users/taro/Music/iTunes/iTunes%20Media";
const std::string kMacMedia = "file://" + kMacMediaPath + "/";

// As iTunes 12.3 on a Mac and 12.9 and 12.10 on Windows write it: after the
// playlists, the library's last key.
TEST_F(MovedLibrary, WithItsMediaFolderLastEveryLineOpens) {
  for (const Track& track : kMacTracks) MakeTrack(itunes() / "iTunes Media" / track.path);
  const ImportOutcome outcome = Import(
      OnePlaylistLibrary(LocationsOf(kMacTracks, kMacMediaPath), kMacMedia, MusicFolderAt::Last));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, kMacTracks.size());
  ExpectEachLineOpens(kMacTracks, itunes() / "iTunes Media");
}

TEST_F(MovedLibrary, WithItsFirstTracksNotCopiedTheOthersOpen) {
  for (size_t at = 2; at < kWindowsTracks.size(); ++at) MakeTrack(itunes() / "iTunes Media" / kWindowsTracks[at].path);
  const ImportOutcome outcome = Import(OnePlaylistLibrary(LocationsOf(kWindowsTracks, "/D:/iTunes/iTunes%20Media"),
                                                          "file://localhost/D:/iTunes/iTunes%20Media/"));
  EXPECT_EQ(outcome.tracksMoved, kWindowsTracks.size());
  ExpectEachLineOpens(kWindowsTracks, itunes() / "iTunes Media", 2);
}

// Music copied without its podcasts, which iTunes 11 numbers first: the
// copy is found by the tracks after them, and each line of those opens.
TEST_F(MovedLibrary, CopiedWithoutItsFirstFoldersTheOthersOpen) {
  std::vector<Track> tracks;
  for (int show = 1; show <= 7; ++show) {
    for (int episode = 1; episode <= 7; ++episode)
      tracks.push_back({L"Podcasts\\Show " + std::to_wstring(show) + L"\\" + std::to_wstring(episode) + L".mp3", true});
  }
  const size_t podcasts = tracks.size();
  tracks.insert(tracks.end(), kWindowsTracks.begin(), kWindowsTracks.end());
  for (size_t at = podcasts; at < tracks.size(); ++at) MakeTrack(itunes() / "iTunes Media" / tracks[at].path);
  const ImportOutcome outcome = Import(OnePlaylistLibrary(LocationsOf(tracks, "/D:/iTunes/iTunes%20Media"),
                                                          "file://localhost/D:/iTunes/iTunes%20Media/"));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, tracks.size());
  ExpectEachLineOpens(tracks, itunes() / "iTunes Media", podcasts);
}

TEST_F(MovedLibrary, AnEmptyITunesMediaBesideTheMusicInITunesMusicIsPassedOver) {
  fs::create_directories(itunes() / "iTunes Media");
  for (const Track& track : kWindowsTracks) MakeTrack(itunes() / "iTunes Music" / track.path);
  const ImportOutcome outcome = Import(OnePlaylistLibrary(LocationsOf(kWindowsTracks, "/D:/iTunes/iTunes%20Music"),
                                                          "file://localhost/D:/iTunes/iTunes%20Music/"));
  EXPECT_EQ(outcome.tracksMoved, kWindowsTracks.size());
  ExpectEachLineOpens(kWindowsTracks, itunes() / "iTunes Music");
}

// "José" in the media folder, "JOSÉ" in the tracks: one folder to Windows.
TEST_F(MovedLibrary, ItsTracksUnderTheMediaFolderInAnotherLetterCaseOpen) {
  for (const Track& track : kWindowsTracks) MakeTrack(itunes() / "iTunes Media" / track.path);
  const ImportOutcome outcome = Import(
      OnePlaylistLibrary(LocationsOf(kWindowsTracks, "/D:/Users/JOS%C3%89/Music/iTunes/iTunes%20Media"),
                         "file://localhost/D:/Users/Jos%C3%A9/Music/iTunes/iTunes%20Media/"));
  EXPECT_EQ(outcome.tracksMoved, kWindowsTracks.size());
  ExpectEachLineOpens(kWindowsTracks, itunes() / "iTunes Media");
}

// A Mac's tracks written decomposed, and the copy holding every name
// composed: kMacTracks and a Korean one, as they are there.
const std::vector<Track> kMacTracksComposed = {
    {L"Music\\Bj\u00F6rk\\Post\\01 Army of Me.mp3", false},
    {L"Music\\\u30AC\u30FC\u30EB\u30BA\\02 \u30AC\u30E9\u30B9.m4a", true},  // ガールズ, ガラス
    {L"Music\\Beyonc\u00E9\\B'Day\\03 D\u00E9j\u00E0 Vu.mp3", false},
    {L"Music\\\u97F3\u697D\\04 \u66F2.mp3", true},
    {L"Music\\Plain\\05 Plain.mp3", false},
    {L"Music\\\uC5F0\uC8FC\\06 \uD55C.mp3", false},  // 연주, 한
};

TEST_F(MovedLibrary, FromAMacCopiedWithItsNamesComposedEveryLineOpens) {
  std::vector<Track> decomposed = kMacTracks;
  // 연주 and 한 as a Mac writes them: each syllable its jamo.
  decomposed.push_back({L"Music\\\u110B\u1167\u11AB\u110C\u116E\\06 \u1112\u1161\u11AB.mp3", false});
  for (const Track& track : kMacTracksComposed) MakeTrack(itunes() / "iTunes Media" / track.path);
  const ImportOutcome outcome = Import(OnePlaylistLibrary(
      LocationsOf(decomposed, kMacMediaPath), "file:///Users/taro/Music/iTunes/iTunes%20Media/", MusicFolderAt::Last));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, decomposed.size());
  EXPECT_EQ(outcome.playlists.charactersReplaced, 0u);
  ExpectEachLineOpens(kMacTracksComposed, itunes() / "iTunes Media");
}

// The music where the library says, and a copy of it beside the library:
// the lines are what they were without the media folder, byte for byte, and
// each opens the file where the library says.
TEST_F(MovedLibrary, AMediaFolderStillThereChangesNoByte) {
  TempFolder elsewhere;
  const fs::path there = elsewhere.path() / "iTunes Media";
  for (const Track& track : kWindowsTracks) {
    MakeTrack(there / track.path);
    MakeTrack(itunes() / "iTunes Media" / track.path);
  }
  const std::string media = FileUrlOf(there.u8string());
  const std::vector<std::string> locations = LocationsOf(kWindowsTracks,
                                                         media.substr(std::string("file://localhost").size()));
  const ImportOutcome outcome = Import(OnePlaylistLibrary(locations, media + "/"));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, 0u);
  ExpectEachLineOpens(kWindowsTracks, there);
  const std::string withMediaFolder = Playlist();
  EXPECT_EQ(Import(OnePlaylistLibrary(locations)).tracksMoved, 0u);
  EXPECT_EQ(withMediaFolder, Playlist());
}

}  // namespace
