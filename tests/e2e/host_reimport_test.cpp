// Importing again through the real host and plugin: no playlist that had a
// file is left without one, an unchanged library writes nothing, the record
// reads back whatever the names, and a library without playlists removes
// nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host_run.h"
#include "music_folder.h"
#include "nine_track_library.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string Line(int track) { return LinesOf({track}); }

using Files = std::map<std::string, std::string>;

class Library {
 public:
  Library() = default;
  explicit Library(const fs::path& parent) : music({}, parent) {}
  void Set(const std::vector<Playlist>& playlists) const { SetText(LibraryOf(playlists)); }
  void SetText(const std::string& text) const { WriteWholeFile(music.libraryPath(), text); }
  std::string Summary(size_t written, size_t unchanged, size_t removed) const {
    return SummaryLine(written, music.itunes().string(), unchanged, removed);
  }

  MusicFolder music;
};

TEST(HostReimport, ARenamedPlaylistWhoseNewFileCannotBeWrittenKeepsItsOldOne) {
  Library library;
  library.Set({{"Summer", "4444444444444444", {1}}, {"Rock", "1111111111111111", {2}}});
  ASSERT_EQ(library.music.Import().errorOutput, "");
  library.Set({{"Summer 2026", "4444444444444444", {1}}, {"Rock", "1111111111111111", {2}}});
  fs::create_directory(library.music.itunes() / "Summer 2026.m3u");  // a folder in the way
  HostRun failed = library.music.Import();
  EXPECT_EQ(failed.errorOutput, WarningLine(5));
  EXPECT_EQ(failed.output, library.Summary(0, 2, 0));  // the host counts the files left as they were
  EXPECT_EQ(library.music.Playlists(), (Files{{"Summer.m3u", Line(1)}, {"Rock.m3u", Line(2)}}));

  fs::remove(library.music.itunes() / "Summer 2026.m3u");
  HostRun written = library.music.Import();
  EXPECT_EQ(written.errorOutput, "");
  EXPECT_EQ(written.output, library.Summary(1, 1, 1));
  EXPECT_EQ(library.music.Playlists(), (Files{{"Summer 2026.m3u", Line(1)}, {"Rock.m3u", Line(2)}}));
}

TEST(HostReimport, PlaylistsWithoutAnIdStayInTheirFilesWhenNothingChanged) {
  Library library;
  library.Set({{"Rock", "1111111111111111", {1}}, {"Rock", "2222222222222222", {2}}});
  ASSERT_EQ(library.music.Import().errorOutput, "");
  library.Set({{"Rock", "2222222222222222", {2}}, {"Rock", "", {3}}, {"Rock", "", {4}}});
  ASSERT_EQ(library.music.Import().output, library.Summary(2, 1, 1));
  const Files files = {{"Rock (2).m3u", Line(2)}, {"Rock (3).m3u", Line(3)}, {"Rock (4).m3u", Line(4)}};
  EXPECT_EQ(library.music.Playlists(), files);
  HostRun again = library.music.Import();
  EXPECT_EQ(again.errorOutput, "");
  EXPECT_EQ(again.output, library.Summary(0, 3, 0));
  EXPECT_EQ(library.music.Playlists(), files);
}

// A name longer than any file system takes has no file, and no record line
// the reader would refuse: the next import still knows the plugin's files.
TEST(HostReimport, APlaylistNameOver64KiBLeavesTheRecordReadable) {
  Library library;
  const std::string longName(70'000, 'n');
  library.Set(
      {{longName, "4444444444444444", {1}}, {"Rock", "1111111111111111", {2}}, {"Jazz", "2222222222222222", {3}}});
  EXPECT_EQ(library.music.Import().errorOutput, WarningLine(5));
  library.Set({{longName, "4444444444444444", {1}}, {"Rock", "1111111111111111", {2}}});
  HostRun again = library.music.Import();
  EXPECT_EQ(again.errorOutput, WarningLine(5));
  EXPECT_EQ(again.output, library.Summary(0, 1, 1));
  EXPECT_EQ(library.music.Playlists(), (Files{{"Rock.m3u", Line(2)}}));
}

TEST(HostReimport, ALibraryWithoutAPlaylistsArrayRemovesNothing) {
  Library library;
  library.Set({{"Rock", "1111111111111111", {2}}, {"Jazz", "2222222222222222", {3}}});
  ASSERT_EQ(library.music.Import().errorOutput, "");
  const std::string whole = LibraryOf({});
  library.SetText(whole.substr(0, whole.find("<key>Playlists</key>")) + "</dict></plist>\n");
  HostRun reset = library.music.Import();
  EXPECT_EQ(reset.errorOutput, "");
  EXPECT_EQ(reset.output, library.Summary(0, 2, 0));
  EXPECT_EQ(library.music.Playlists(), (Files{{"Rock.m3u", Line(2)}, {"Jazz.m3u", Line(3)}}));
  // Every playlist deleted: the array is there, empty.
  library.Set({});
  EXPECT_EQ(library.music.Import().output, library.Summary(0, 0, 2));
  EXPECT_EQ(library.music.Playlists(), Files{});
}

// An import killed at any moment: the next one, whatever the library then
// holds, removes every file an earlier one wrote that the library no longer
// has. Thousands of renamed playlists, so that a kill lands among the moves;
// the moments are drawn from a fixed seed, so a failure replays.
TEST(KilledReimport, LeavesNoFileTheNextImportCannotRemove) {
  constexpr int kPlaylists = 3000;
  constexpr int kKills = 8;
  const auto libraryOf = [](const char* prefix, int count) {
    std::vector<Playlist> playlists;
    for (int at = 0; at < count; ++at)
      playlists.push_back({prefix + std::to_string(at), "7" + std::to_string(100000 + at), {1 + at % 9}});
    return playlists;
  };
  // In memory where it can be: thousands of new files on a disk cost
  // seconds of flushing that say nothing about the plugin.
  const fs::path memoryDisk = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  // How long a whole renamed import takes here, to draw the kills within it.
  long wholeMicroseconds = 0;
  {
    Library timed(memoryDisk);
    timed.Set(libraryOf("P", kPlaylists));
    ASSERT_EQ(timed.music.Import().errorOutput, "");
    timed.Set(libraryOf("R", kPlaylists));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(timed.music.Import().errorOutput, "");
    wholeMicroseconds = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  }
  std::mt19937 random(20270103);
  for (int kill = 0; kill < kKills; ++kill) {
    const long after = std::uniform_int_distribution<long>(0, wholeMicroseconds)(random);
    Library library(memoryDisk);
    library.Set(libraryOf("P", kPlaylists));
    ASSERT_EQ(library.music.Import().errorOutput, "");
    library.Set(libraryOf("R", kPlaylists));
    RunHost({{"--music-dir", library.music.path()}, -1, -1, -1, after});
    // The first hundred renamed again, every other one deleted.
    std::vector<Playlist> kept = libraryOf("S", 100);
    library.Set(kept);
    const HostRun next = library.music.Import();
    EXPECT_EQ(next.errorOutput, "") << "killed after " << after << " us";
    Files expected;
    for (const Playlist& playlist : kept) expected[playlist.name + ".m3u"] = LinesOf(playlist.tracks);
    const Files left = library.music.Playlists();
    EXPECT_EQ(left.size(), expected.size()) << "killed after " << after << " us";
    EXPECT_TRUE(left == expected) << "killed after " << after << " us";
  }
}

}  // namespace
