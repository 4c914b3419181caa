// Importing again through the real host and plugin: no playlist that had a
// file is left without one, an unchanged library writes nothing, the record
// reads back whatever the names, and a library without playlists removes
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
