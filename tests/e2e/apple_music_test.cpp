// Users whom the Apple Music app took over, through the real host: the app's
// library made in the music folder as the app leaves it, a folder with its
// Library.musicdb, with real times on both and on the library XML.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host_run.h"
#include "music_folder.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = MAROVEL_FIXTURES_DIR;
using Minutes = std::chrono::minutes;

fs::path AppleMusicLibraryFolder(const MusicFolder& music) {
  return fs::path(music.path()) / "Apple Music" / "Apple Music Library.musiclibrary";
}

// The app's library, last written `folder` after `xmlLastWrite` and, unless
// none, its Library.musicdb `database` after it.
void MakeAppleMusicLibrary(const MusicFolder& music, fs::file_time_type xmlLastWrite, Minutes folder,
                           std::optional<Minutes> database) {
  const fs::path library = AppleMusicLibraryFolder(music);
  fs::create_directories(library);
  if (database) {
    WriteWholeFile(library / "Library.musicdb", "a database of the app's own");
    fs::last_write_time(library / "Library.musicdb", xmlLastWrite + *database);
  }
  fs::last_write_time(library, xmlLastWrite + folder);  // after the file in it was made
}

std::map<std::string, std::string> RockPlaylists() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(kFixtures / "rock" / "expected"))
    files[entry.path().filename().string()] = ReadWholeFile(entry.path());
  return files;
}

std::string WarningLines(const std::vector<int>& numbers) {
  std::string lines;
  for (int number : numbers) lines += WarningLine(number);
  return lines;
}

struct AppleMusicCase {
  const char* name;
  bool withXml;  // the rock library as the library XML
  Minutes folder;
  std::optional<Minutes> database;
  std::vector<int> warnings;
};

void PrintTo(const AppleMusicCase& testCase, std::ostream* out) { *out << testCase.name; }

class AppleMusicLibrary : public testing::TestWithParam<AppleMusicCase> {};

TEST_P(AppleMusicLibrary, InTheMusicFolder) {
  const AppleMusicCase& given = GetParam();
  MusicFolder music;
  const fs::file_time_type xmlLastWrite = fs::file_time_type::clock::now() - std::chrono::hours(24);
  if (given.withXml) music.AddLibrary(kFixtures / "rock" / "library.xml", kNewerLibraryName, xmlLastWrite);
  MakeAppleMusicLibrary(music, xmlLastWrite, given.folder, given.database);

  const HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, ExitStatusAfter(given.warnings));
  EXPECT_EQ(run.errorOutput, WarningLines(given.warnings));
  // Without a library the host names no folder: the plugin writes in none.
  EXPECT_EQ(run.output, given.withXml ? SummaryLine(2, music.itunes().string()) : SummaryLine(0, ""));
  if (given.withXml) {
    EXPECT_EQ(music.Playlists(), RockPlaylists());
  } else {
    EXPECT_TRUE(fs::is_empty(music.itunes()));  // nothing at all, not even the lock file
  }
  // Only asked after: the app's files are as they were.
  EXPECT_EQ(fs::last_write_time(AppleMusicLibraryFolder(music)), xmlLastWrite + given.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppleMusicLibrary,
    testing::Values(AppleMusicCase{"NoXml", false, Minutes(30), Minutes(30), {7}},
                    AppleMusicCase{"NoXmlAndNoLibraryMusicdb", false, Minutes(30), std::nullopt, {7}},
                    AppleMusicCase{"XmlOlderThanLibraryMusicdb", true, Minutes(-30), Minutes(30), {8}},
                    AppleMusicCase{"XmlNewerThanLibraryMusicdb", true, Minutes(30), Minutes(-30), {}},
                    AppleMusicCase{"XmlOlderThanTheFolderWithoutLibraryMusicdb", true, Minutes(30), std::nullopt, {8}},
                    AppleMusicCase{"XmlNewerThanTheFolderWithoutLibraryMusicdb", true, Minutes(-30), std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The library cut inside its second playlist, and a folder in the way of
// its first: message 8 after 4 and 5.
TEST(AppleMusicLibraryAndOtherWarnings, Message8ComesAfter4And5) {
  MusicFolder music;
  std::string library = ReadWholeFile(kFixtures / "rock" / "library.xml");
  library.resize(library.find("<string>Reverse</string>"));
  WriteWholeFile(music.itunes() / kNewerLibraryName, library);
  const fs::file_time_type xmlLastWrite = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(music.itunes() / kNewerLibraryName, xmlLastWrite);
  fs::create_directory(music.itunes() / "Rock.m3u");
  MakeAppleMusicLibrary(music, xmlLastWrite, Minutes(-30), Minutes(30));

  const HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errorOutput, WarningLines({4, 5, 8}));
}

}  // namespace
