// The whole job, through the real host and plugin, on fixture libraries:
// every .m3u file is compared byte for byte with the expected one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "host_run.h"
#include "marovel_version.h"
#include "music_folder.h"
#include "platform/platform.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = MAROVEL_FIXTURES_DIR;
const fs::path kSamples = MAROVEL_SAMPLES_DIR;

std::map<std::string, std::string> ExpectedPlaylists(const fs::path& caseFolder) {
  std::map<std::string, std::string> files;
  if (fs::exists(caseFolder / "expected")) {
    for (const auto& entry : fs::directory_iterator(caseFolder / "expected"))
      files[entry.path().filename().string()] = ReadWholeFile(entry.path());
  }
  return files;
}

// Every fixture folder: library.xml, the files expected/ holds, and the
// numbers of the warnings it must give in expected-warnings (none without it).
std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kFixtures)) {
    if (fs::exists(entry.path() / "library.xml")) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<int> ExpectedWarnings(const fs::path& caseFolder) {
  std::vector<int> warnings;
  std::ifstream numbers(caseFolder / "expected-warnings");
  for (int number; numbers >> number;) warnings.push_back(number);
  return warnings;
}

std::string LinesOf(const std::vector<int>& warnings) {
  std::string lines;
  for (int number : warnings) lines += WarningLine(number);
  return lines;
}

class FixtureImport : public testing::TestWithParam<std::string> {};

TEST_P(FixtureImport, WritesExactlyTheExpectedPlaylists) {
  const fs::path caseFolder = kFixtures / GetParam();
  MusicFolder music(caseFolder / "library.xml");
  HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, ExitStatusAfter(ExpectedWarnings(caseFolder)));
  EXPECT_EQ(run.errorOutput, LinesOf(ExpectedWarnings(caseFolder)));
  const auto expected = ExpectedPlaylists(caseFolder);
  EXPECT_EQ(music.Playlists(), expected);
  EXPECT_EQ(run.output, SummaryLine(expected.size(), music.itunes().string()));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureImport, testing::ValuesIn(FixtureNames()),
                         [](const auto& info) { return info.param; });

// The music folder the user's settings name is not there: the plugin's to
// say. (One named on the command line is the host's: see HostCommandLine.)
TEST(ImportFailures, NoMusicFolderShowsMessage1) {
  TempFolder home;
  ::setenv("XDG_MUSIC_DIR", (home.path() / "absent").c_str(), 1);
  HostRun run = RunHost({{}, -1});
  ::unsetenv("XDG_MUSIC_DIR");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errorOutput, WarningLine(1));
  EXPECT_EQ(run.output, SummaryLine(0, ""));
}

// The summary names no folder then, as on Windows: none was read or written.
// The host names the folder the plugin looked in, which message 6 does not.
TEST(ImportFailures, NoLibraryFileShowsMessage6AndWritesNothing) {
  MusicFolder music;
  HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errorOutput, WarningLine(6) + "marovel-host: no library file in '" + music.itunes().string() + "'\n");
  EXPECT_EQ(run.output, SummaryLine(0, ""));
  EXPECT_TRUE(music.Playlists().empty());
  EXPECT_EQ(run.output, SummaryLine(0, ""));  // no library, so no folder written in
}

// Nor one that is not there.
TEST(ImportFailures, MusicFolderWithoutAnITunesFolderShowsMessage6AndNamesNoFolder) {
  TempFolder empty;
  HostRun run = RunHost({{"--music-dir", empty.path().string()}, -1});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errorOutput,
            WarningLine(6) + "marovel-host: no library file in '" + (empty.path() / "iTunes").string() + "'\n");
  EXPECT_EQ(run.output, SummaryLine(0, ""));
  EXPECT_TRUE(fs::is_empty(empty.path()));
}

TEST(ImportFailures, UnreadableLibraryFileShowsMessage3) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  MusicFolder music(kFixtures / "rock" / "library.xml");
  fs::permissions(music.libraryPath(), fs::perms::all, fs::perm_options::remove);
  HostRun run = music.Import();
  EXPECT_EQ(run.errorOutput, WarningLine(3));
  EXPECT_TRUE(music.Playlists().empty());
}

// Which of the two names is read: the only one there, else the one written
// last, and "iTunes Library.xml" when both were written at one time.
struct LibraryNamesCase {
  const char* name;
  const char* asITunesLibrary;       // the fixture under "iTunes Library.xml", or none
  const char* asITunesMusicLibrary;  // under "iTunes Music Library.xml", or none
  int secondsITunesLibraryIsNewer;
  const char* expected;  // the fixture whose playlists are written
};

void PrintTo(const LibraryNamesCase& testCase, std::ostream* out) { *out << testCase.name; }

class LibraryNames : public testing::TestWithParam<LibraryNamesCase> {};

TEST_P(LibraryNames, ReadTheLibraryWrittenLast) {
  const LibraryNamesCase& names = GetParam();
  MusicFolder music;
  const fs::file_time_type anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  if (names.asITunesLibrary) {
    music.AddLibrary(kFixtures / names.asITunesLibrary / "library.xml", kNewerLibraryName,
                     anHourAgo + std::chrono::seconds(names.secondsITunesLibraryIsNewer));
  }
  if (names.asITunesMusicLibrary)
    music.AddLibrary(kFixtures / names.asITunesMusicLibrary / "library.xml", kLibraryName, anHourAgo);
  HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errorOutput, "");
  EXPECT_EQ(music.Playlists(), ExpectedPlaylists(kFixtures / names.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryNames,
                         testing::Values(LibraryNamesCase{"OnlyITunesLibrary", "rock", nullptr, 0, "rock"},
                                         LibraryNamesCase{"ITunesLibraryNewer", "rock", "playlist_items", 60, "rock"},
                                         LibraryNamesCase{"ITunesMusicLibraryNewer", "rock", "playlist_items", -60,
                                                          "playlist_items"},
                                         LibraryNamesCase{"WrittenAtOneTime", "rock", "playlist_items", 0, "rock"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImportFailures, UncreatablePlaylistShowsMessage5AndLosesNothingElse) {
  MusicFolder music(kFixtures / "rock" / "library.xml");
  fs::create_directory(music.itunes() / "Rock.m3u");  // in the way of one playlist
  HostRun run = music.Import();
  EXPECT_EQ(run.errorOutput, WarningLine(5));
  EXPECT_EQ(music.Playlists(), (std::map<std::string, std::string>{{"Reverse.m3u", "D:\\x+y.mp3\r\nC:\\a b.mp3\r\n"}}));
}

TEST(ImportFailures, ReadOnlyFolderShowsMessage5) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  MusicFolder music(kFixtures / "rock" / "library.xml");
  fs::permissions(music.itunes(), fs::perms::owner_write, fs::perm_options::remove);
  HostRun run = music.Import();
  EXPECT_EQ(run.errorOutput, WarningLine(5));
  EXPECT_TRUE(music.Playlists().empty());
}

TEST(ImportFailures, WritesRefusedPartWayShowMessage5AndKeepTheEarlierFiles) {
  MusicFolder music(kFixtures / "rock" / "library.xml");
  const std::string earlier = "C:\\an earlier import.mp3\r\n";
  WriteWholeFile(music.itunes() / "Rock.m3u", earlier);
  HostRun run = music.Import(/*fileSizeLimit=*/4);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errorOutput, WarningLine(5));
  // No playlist was skipped, none is left half written, and no temporary
  // file is left: Rock keeps its earlier file byte for byte, Reverse had none.
  EXPECT_EQ(music.Playlists(), (std::map<std::string, std::string>{{"Rock.m3u", earlier}}));
}

TEST(ImportFailures, AReadOnlyEarlierFileShowsMessage5AndIsKept) {
  // rename() would replace it; the plugin refuses, as Windows does. Even
  // for root, who may write to it.
  MusicFolder music(kFixtures / "rock" / "library.xml");
  const std::string earlier = "C:\\read only.mp3\r\n";
  WriteWholeFile(music.itunes() / "Rock.m3u", earlier);
  fs::permissions(music.itunes() / "Rock.m3u", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  HostRun run = music.Import();
  EXPECT_EQ(run.errorOutput, WarningLine(5));
  EXPECT_EQ(music.Playlists(), (std::map<std::string, std::string>{{"Reverse.m3u", "D:\\x+y.mp3\r\nC:\\a b.mp3\r\n"},
                                                                   {"Rock.m3u", earlier}}));
}

TEST(Import, ADeletedPlaylistsReadOnlyFileIsKept) {
  // unlink() would remove it; the plugin leaves it to its user, as Windows
  // does. Even for root.
  MusicFolder music(kFixtures / "rock" / "library.xml");
  ASSERT_EQ(music.Import().errorOutput, "");
  const std::map<std::string, std::string> earlier = music.Playlists();
  fs::permissions(music.itunes() / "Reverse.m3u", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string library = ReadWholeFile(music.libraryPath());
  library.erase(library.find("<dict>\n\t\t\t<key>Name</key><string>Reverse</string>"));
  WriteWholeFile(music.libraryPath(), library + "</array></dict></plist>\n");
  const HostRun run = music.Import();
  EXPECT_EQ(run.errorOutput, "");
  // The host counts from the folder before and after: the file kept is
  // one more unchanged, and none was removed.
  EXPECT_EQ(run.output, SummaryLine(0, music.itunes().string(), 2, 0));
  EXPECT_EQ(music.Playlists(), earlier);
}

// A library that needs more memory than the host is given (an address-space
// limit on it): message 9, the host goes on (nothing was thrown into it) and
// exits 3, and every earlier file is there byte for byte, with no temporary one.
struct OutOfMemoryCase {
  const char* name;
  void (*writeLibrary)(std::ostream& library);
  long addressSpaceBytes;
};

void PrintTo(const OutOfMemoryCase& testCase, std::ostream* out) { *out << testCase.name; }

// 200 tracks with locations of nearly 1 MiB each, all in one changed
// playlist: more than the host has room for under the limit.
void WriteLongLocations(std::ostream& library) {
  const std::string location = "file://localhost/C:/" + std::string(1000000, 'm');
  library << "<plist><dict><key>Tracks</key><dict>";
  for (int track = 1; track <= 200; ++track) {
    library << "<key>" << track << "</key><dict><key>Track ID</key><integer>" << track
            << "</integer><key>Location</key><string>" << location << track << "</string></dict>";
  }
  library << "</dict><key>Playlists</key><array><dict><key>Name</key><string>Rock</string>"
             "<key>Playlist Items</key><array>";
  for (int track = 1; track <= 200; ++track) library << "<dict><key>Track ID</key><integer>" << track << "</integer></dict>";
  library << "</array></dict></array></dict></plist>";
}

// One tag of 100 MB, which expat holds whole: within its budget, past what
// the system gives the host under the limit.
void WriteOneHugeTag(std::ostream& library) { library << "<plist><dict a='" << std::string(100 << 20, 'a') << "'/></plist>"; }

class MemoryRunningOut : public testing::TestWithParam<OutOfMemoryCase> {};

TEST_P(MemoryRunningOut, ShowsMessage9AndKeepsTheEarlierFiles) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit in a limited address space";
#endif
  MusicFolder music(kFixtures / "rock" / "library.xml");
  ASSERT_EQ(music.Import().errorOutput, "");
  const std::map<std::string, std::string> earlier = music.Playlists();
  {
    std::ofstream library(music.libraryPath(), std::ios::binary | std::ios::trunc);
    GetParam().writeLibrary(library);
  }
  const HostRun run = RunHost({{"--music-dir", music.path()}, -1, GetParam().addressSpaceBytes});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.errorOutput, WarningLine(9));
  EXPECT_EQ(music.Playlists(), earlier);
}

INSTANTIATE_TEST_SUITE_P(ImportFailures, MemoryRunningOut,
                         testing::Values(OutOfMemoryCase{"InTheImport", WriteLongLocations, long{150} << 20},
                                         OutOfMemoryCase{"InTheParser", WriteOneHugeTag, long{64} << 20}),
                         [](const testing::TestParamInfo<OutOfMemoryCase>& info) { return info.param.name; });

// Near its memory limit the host itself runs out, in its listing of a
// folder of 20,000 playlist files, before or after an import that showed
// message 9: it says so, and exits 3; never killed by what it threw. The
// limits span where the host's own allocations meet the limit, which moves
// with the build and the system; at each the host either finishes or says
// what ran out.
TEST(HostMemory, RunningOutTheHostSaysWhatRanOutAndExits3) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit in a limited address space";
#endif
  MusicFolder music;
  {
    std::ofstream library(music.libraryPath(), std::ios::binary);
    library << "<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key>"
               "<string>file://localhost/C:/one.mp3</string></dict></dict><key>Playlists</key><array>";
    for (int playlist = 0; playlist < 20000; ++playlist) {
      library << "<dict><key>Name</key><string>Playlist " << playlist
              << "</string><key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer>"
                 "</dict></array></dict>";
    }
    library << "</array></dict></plist>";
  }
  ASSERT_EQ(music.Import().exitStatus, 0);
  int ranOut = 0;
  for (long megabytes = 6; megabytes <= 20; ++megabytes) {
    const HostRun run = RunHost({{"--music-dir", music.path()}, -1, megabytes << 20});
    // Too little even to load the plugin: the host's to say, exit 2.
    if (run.exitStatus == 2 && run.errorOutput.find("cannot load plugin") != std::string::npos) continue;
    ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 3) << megabytes << " MiB: " << run.exitStatus;
    if (run.exitStatus == 0) continue;
    ++ranOut;
    const bool said = run.errorOutput.find(WarningLine(9)) != std::string::npos ||
                      run.errorOutput.find("marovel-host: memory ran out ") != std::string::npos;
    EXPECT_TRUE(said) << megabytes << " MiB: " << run.errorOutput;
  }
  EXPECT_GT(ranOut, 0) << "no limit was tight enough";
}

// What a host says of the import, in its exit status; and of a file that
// holds no library (no Tracks, no Playlists), where the import wrote
// nothing and showed no warning, in a line of its own.
struct ExitStatusCase {
  const char* name;
  std::string library;
  int exitStatus;
  std::string errorOutput;  // "%s" for the library's path
};

void PrintTo(const ExitStatusCase& testCase, std::ostream* out) { *out << testCase.name; }

class HostExitStatus : public testing::TestWithParam<ExitStatusCase> {};

TEST_P(HostExitStatus, SaysWhatTheImportDid) {
  MusicFolder music;
  WriteWholeFile(music.libraryPath(), GetParam().library);
  const HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus);
  std::string errorOutput = GetParam().errorOutput;
  if (const size_t path = errorOutput.find("%s"); path != std::string::npos)
    errorOutput.replace(path, 2, music.libraryPath().string());
  EXPECT_EQ(run.errorOutput, errorOutput);
}

const std::string kNoLibrary = "marovel-host: '%s' holds no library: neither tracks nor playlists\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostExitStatus,
    testing::Values(
        ExitStatusCase{"NoWarning", ReadWholeFile(kFixtures / "rock" / "library.xml"), 0, ""},
        ExitStatusCase{"AWarning", "<plist><dict><key>Tracks</key><dict>", 1, WarningLine(4)},
        ExitStatusCase{"AnHtmlPage", "<html><body><p>Not a library</p></body></html>", 4, kNoLibrary},
        ExitStatusCase{"AnEmptyDictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", 4,
                       kNoLibrary},
        ExitStatusCase{"TheKeysDeeper", "<plist><dict><key>a</key><dict><key>Tracks</key><dict/></dict></dict></plist>",
                       4, kNoLibrary},
        ExitStatusCase{"TracksWithoutPlaylists", "<plist><dict><key>Tracks</key><dict/></dict></plist>", 0, ""},
        ExitStatusCase{"PlaylistsWithoutTracks", "<plist><dict><key>Playlists</key><array/></dict></plist>", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An iTunes folder this user may not search: the library is there but not
// readable, message 3, as for a file they may not read; not message 6, whose
// remedy (turning on sharing) would not help. The folder is named.
TEST(ImportFailures, AnITunesFolderTheUserMayNotReadShowsMessage3) {
  MusicFolder music(kFixtures / "rock" / "library.xml");
  fs::permissions(music.path(), fs::perms::all);
  fs::permissions(music.itunes(), fs::perms::none);
  // As root, whom no permission stops, the host runs as nobody.
  const HostRun run = RunHost({{"--music-dir", music.path()}, -1, -1, geteuid() == 0 ? 65534 : -1});
  fs::permissions(music.itunes(), fs::perms::owner_all);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errorOutput, WarningLine(3));
  EXPECT_EQ(run.output, SummaryLine(0, music.itunes().string()));
  EXPECT_TRUE(music.Playlists().empty());
}

TEST(Import, AReaderOfAnEarlierFileReadsItWholeWhileItIsReplaced) {
  // Linux has no share modes: the import replaces the file under an open
  // reader, who goes on reading the earlier one whole. (On Windows the
  // reader keeps the file from being replaced: message 5.)
  MusicFolder music(kFixtures / "rock" / "library.xml");
  const std::string earlier(100000, 'e');
  WriteWholeFile(music.itunes() / "Rock.m3u", earlier);
  std::ifstream reader(music.itunes() / "Rock.m3u", std::ios::binary);
  std::string start(10, '\0');
  reader.read(start.data(), static_cast<std::streamsize>(start.size()));
  ASSERT_EQ(music.Import().errorOutput, "");
  const std::string rest((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(start + rest, earlier);
  EXPECT_EQ(music.Playlists(), ExpectedPlaylists(kFixtures / "rock"));
}

TEST(Import, ReplacesEarlierPlaylistFilesOnEveryRun) {
  MusicFolder music(kFixtures / "rock" / "library.xml");
  WriteWholeFile(music.itunes() / "Rock.m3u", "stale content that is longer\r\n");
  ASSERT_EQ(music.Import().errorOutput, "");
  EXPECT_EQ(music.Playlists(), ExpectedPlaylists(kFixtures / "rock"));
  ASSERT_EQ(music.Import().errorOutput, "");
  EXPECT_EQ(music.Playlists(), ExpectedPlaylists(kFixtures / "rock"));
}

TEST(Import, GivesTheSameNamesOnEveryRun) {
  const fs::path fixture = kFixtures / "colliding_names";
  MusicFolder music(fixture / "library.xml");
  for (int run = 1; run <= 2; ++run) {
    ASSERT_EQ(music.Import().errorOutput, "") << "run " << run;
    EXPECT_EQ(music.Playlists(), ExpectedPlaylists(fixture)) << "run " << run;
  }
}

TEST(Import, RealITunesLibrary) {
  const fs::path sample = kSamples / "itunes-12.5-windows-de.xml";
  if (!fs::exists(sample)) GTEST_SKIP() << "no sample library beside the project";
  MusicFolder music(sample);
  HostRun run = music.Import();
  EXPECT_EQ(run.errorOutput, "");
  auto playlists = music.Playlists();
  EXPECT_EQ(playlists.size(), 18u);
  ASSERT_TRUE(playlists.count("Mediathek.m3u"));
  // "&#38;" and escapes such as %5B, %3B and %23 inside one location.
  EXPECT_NE(playlists["Mediathek.m3u"].find("D:\\Music\\[](){}&'!;#.mp3\r\n"), std::string::npos);
}

TEST(Host, SummaryCountsThePlaylistFilesWrittenLeftAndRemoved) {
  MusicFolder music(kFixtures / "rock" / "library.xml");
  const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"Rock.m3u", "Deleted in iTunes.m3u"}) {
    WriteWholeFile(music.itunes() / name, "earlier\r\n");
    fs::last_write_time(music.itunes() / name, anHourAgo);
  }
  HostRun run = RunHost({{"--music-dir=" + music.path()}, -1});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errorOutput, "");
  // Rock replaced, Reverse created; the other is a file of the user's own.
  EXPECT_EQ(run.output, SummaryLine(2, music.itunes().string(), 1, 0));
}

// The second import: one playlist gone from the library, the other unchanged.
TEST(Host, SummaryOfAReimportCountsTheFilesLeftAndRemoved) {
  MusicFolder music(kFixtures / "rock" / "library.xml");
  ASSERT_EQ(music.Import().output, SummaryLine(2, music.itunes().string()));
  std::string library = ReadWholeFile(music.libraryPath());
  const size_t reverse = library.rfind("<dict>", library.find("<string>Reverse</string>"));
  library.erase(reverse, library.find("</dict>", library.find("</array>", reverse)) + 7 - reverse);
  WriteWholeFile(music.libraryPath(), library);
  HostRun run = music.Import();
  EXPECT_EQ(run.errorOutput, "");
  EXPECT_EQ(run.output, SummaryLine(0, music.itunes().string(), 1, 1));
  EXPECT_EQ(music.Playlists().count("Reverse.m3u"), 0u);
}

// Two hosts import into one folder at once: the second waits for the first.
TEST(Host, TwoAtOnceIntoOneFolderBothEndWithoutAWarning) {
  MusicFolder music(kFixtures / "colliding_names" / "library.xml");
  HostRun first, second;
  std::thread other([&] { first = music.Import(); });
  second = music.Import();
  other.join();
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_EQ(second.exitStatus, 0);
  EXPECT_EQ(first.errorOutput + second.errorOutput, "");
  EXPECT_EQ(music.Playlists(), ExpectedPlaylists(kFixtures / "colliding_names"));
}

// A host whose user cannot open the lock file there (another user's, mode
// 0600, in a folder both may write to) still waits while another import
// holds the folder: it writes nothing until that one lets go.
TEST(Host, WaitsForAFolderHeldWhereTheLockFileIsAnotherUsers) {
  MusicFolder music(kFixtures / "rock" / "library.xml");
  fs::permissions(music.path(), fs::perms::all);
  fs::permissions(music.itunes(), fs::perms::all);
  const fs::path lockFile = music.itunes() / ".marovel-import.lock";
  WriteWholeFile(lockFile, "");
  // As root, the host runs as nobody; as anyone else, mode 0000 keeps this
  // same user out of the file.
  const bool root = geteuid() == 0;
  fs::permissions(lockFile, root ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
  platform::SystemError error;
  auto held = platform::SystemOutputFiles().Open(music.itunes().string(), ".marovel-import.lock",
                                                 std::chrono::milliseconds(0), error);
  ASSERT_TRUE(held) << error.text;
  HostRun run;
  std::thread host([&] { run = RunHost({{"--music-dir", music.path()}, -1, -1, root ? 65534 : -1}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(music.Playlists(), (std::map<std::string, std::string>{})) << "written while the folder was held";
  held.reset();
  host.join();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errorOutput, "");
  EXPECT_EQ(music.Playlists(), ExpectedPlaylists(kFixtures / "rock"));
}

// The host waits for the other import before it takes its "before"
// listing: what that one wrote meanwhile is not counted as this one's.
TEST(Host, CountsOnlyItsOwnFilesAfterWaitingForAnotherImport) {
  MusicFolder music(kFixtures / "rock" / "library.xml");
  platform::SystemError error;
  auto held = platform::SystemOutputFiles().Open(music.itunes().string(), ".marovel-import.lock",
                                                 std::chrono::milliseconds(0), error);
  ASSERT_TRUE(held) << error.text;
  HostRun run;
  std::thread host([&] { run = music.Import(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  WriteWholeFile(music.itunes() / "Another import's.m3u", "C:\\theirs.mp3\r\n");  // while this host waits
  held.reset();
  host.join();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errorOutput, "");
  EXPECT_EQ(run.output, SummaryLine(2, music.itunes().string(), 1, 0));
}

TEST(Host, VersionAndHelpGoToStandardOutput) {
  HostRun version = RunHost({{"--version"}, -1});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.output, "marovel-host (Marovel) " MAROVEL_VERSION "\nexpat " MAROVEL_EXPAT_VERSION "\n");
  HostRun help = RunHost({{"--help"}, -1});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.output.rfind("usage: marovel-host ", 0), 0u) << help.output;
  EXPECT_NE(help.output.find("Exit status"), std::string::npos);
  EXPECT_EQ(version.errorOutput + help.errorOutput, "");
}

// The help fits a terminal of 80 columns, and no file name in it is broken
// across two lines.
TEST(Host, HelpLinesFitAndKeepTheLibraryNamesWhole) {
  const std::string help = RunHost({{"--help"}, -1}).output;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_TRUE(line.empty() || line.back() != ' ') << "a space at the end of: " << line;
  }
  for (const char* name : {"DIR/iTunes/iTunes Library.xml", "DIR/iTunes/iTunes Music Library.xml",
                           "~/.config/user-dirs.dirs", "../lib/marovel/libplugin.so"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

struct WrongCommandLine {
  const char* name;
  std::vector<std::string> arguments;
  std::string named;  // what the error must quote
};
void PrintTo(const WrongCommandLine& commandLine, std::ostream* out) { *out << commandLine.name; }

class HostCommandLine : public testing::TestWithParam<WrongCommandLine> {};

// Run by its whole path, as here, the host still names itself alike in
// every line it writes about the fault.
bool EveryLineBeginsWithTheProgramName(const std::string& errorOutput) {
  std::istringstream lines(errorOutput);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("marovel-host: ", 0) != 0 && line != "Try 'marovel-host --help' for more information.") return false;
  }
  return !errorOutput.empty();
}

TEST_P(HostCommandLine, IsRefusedNamingTheWrongPartAndImportsNothing) {
  TempFolder music;
  fs::create_directory(music.path() / "iTunes");
  WriteWholeFile(music.path() / "iTunes" / kLibraryName, ReadWholeFile(kFixtures / "rock" / "library.xml"));
  ::setenv("XDG_MUSIC_DIR", music.path().c_str(), 1);  // where a wrong line that still imported would write
  HostRun run = RunHost({GetParam().arguments, -1});
  ::unsetenv("XDG_MUSIC_DIR");
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.errorOutput.find(GetParam().named), std::string::npos) << run.errorOutput;
  EXPECT_TRUE(EveryLineBeginsWithTheProgramName(run.errorOutput)) << run.errorOutput;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(std::distance(fs::directory_iterator(music.path() / "iTunes"), fs::directory_iterator()), 1);
}

// A --music-dir that is not there is named, where the plugin could only say
// that it found no music folder (message 1); an empty one would have let the
// plugin fall back to the user's own.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostCommandLine,
    testing::Values(
        WrongCommandLine{"UnknownOption", {"--bogus"}, "marovel-host: unrecognized option '--bogus'\n"},
        WrongCommandLine{"UnknownOptionWithAValue", {"--music-folder", "/tmp"}, "--music-folder"},
        WrongCommandLine{"MusicDirWithoutValue", {"--music-dir"}, "--music-dir"},
        WrongCommandLine{"PluginWithoutValue", {"--plugin"}, "--plugin"},
        WrongCommandLine{"UnknownShortOption", {"-x"}, "x"}, WrongCommandLine{"StrayArgument", {"stray"}, "'stray'"},
        WrongCommandLine{"ValueForAFlag", {"--version=2"}, "--version"},
        WrongCommandLine{"MusicDirGivenTwice", {"--music-dir", "/tmp", "--music-dir=/"}, "'--music-dir' given twice"},
        WrongCommandLine{"PluginGivenTwice", {"--plugin", "a.so", "--plugin", "b.so"}, "'--plugin' given twice"},
        WrongCommandLine{"MusicDirThatIsNotThere",
                         {"--music-dir", "/nonexistent/Music"},
                         "marovel-host: music folder '/nonexistent/Music' does not exist\n"},
        WrongCommandLine{"MusicDirThatIsAFile", {"--music-dir", MAROVEL_HOST_PATH}, "' is not a folder\n"},
        WrongCommandLine{"EmptyMusicDir", {"--music-dir="}, "music folder '' does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Host, RejectsAPluginItCannotLoad) {
  HostRun run = RunHost({{"--plugin", "/nonexistent/libplugin.so"}, -1});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.errorOutput.find("cannot load plugin"), std::string::npos);
}

TEST(Host, RejectsALibraryWithoutTheExport) {
  HostRun run = RunHost({{"--plugin", "libc.so.6"}, -1});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.errorOutput.find("no GetPluginInfo"), std::string::npos);
}

}  // namespace
