// Which library file the search settles on, over a file system of strings:
// the order of the sources, the newer plist first, the newer of the two
// names, the ties, and recorded paths that name nothing.
#include "library/find_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "preference_fixtures.h"
#include "scripted_system.h"
#include "temp_folder.h"
#include "this_system.h"

namespace fs = std::filesystem;

namespace {

using library::LibraryFile;

// Where the system would say the preference files are; the cases put files
// at some of these.
const char kRoamingPlist[] = "roaming/com.apple.iTunes.plist";
const char kStorePlist[] = "store/com.apple.iTunes.plist";
const char kRoamingXml[] = "roaming/iTunesPrefs.xml";
const char kLocalXml[] = "local/iTunesPrefs.xml";
const char kStoreXml[] = "store/iTunesPrefs.xml";
// The order inside each list matters. Of the plists, the one written last is asked first, and this
// order breaks a tie; the XML files are asked in this order whatever their times.
const platform::PreferenceFiles kPreferences{{kRoamingPlist, kStorePlist}, {kRoamingXml, kLocalXml, kStoreXml}};

// What the fixtures in tests/fixtures/preferences/records_* record.
const char kPathA[] = "D:\\Libraries\\A\\iTunes Library.xml";
const char kPathB[] = "E:\\B\\iTunes Music Library.xml";
const char kPathC[] = "\\\\nas\\music\\C\\iTunes Library.xml";
// At a drive's root the expected folder keeps its backslash, "G:\", while the folders of the other
// recorded paths end without one.
const char kPathAtRoot[] = "G:\\iTunes Library.xml";

const LibraryFile kLibraryA{kPathA, "D:\\Libraries\\A"};
const LibraryFile kLibraryB{kPathB, "E:\\B"};
const LibraryFile kLibraryC{kPathC, "\\\\nas\\music\\C"};

const char kMusicFolder[] = "music";
// Built with JoinPath because FakeFiles compares whole strings: the search finds a library here
// only if it asks for exactly this spelling, separator included.
const std::string kITunesFolder = platform::JoinPath(kMusicFolder, "iTunes");
const std::string kLibraryName = platform::JoinPath(kITunesFolder, "iTunes Library.xml");
const std::string kMusicLibraryName = platform::JoinPath(kITunesFolder, "iTunes Music Library.xml");

struct FakeFile {
  std::string path;
  platform::FileTime lastWrite;
  std::string fixture;   // the file's bytes: this preference fixture's, or none
  bool refused = false;  // the system refuses a look at it (a folder this user may not search)
};

// The files of a case, each with its last-write time and, for a preference
// file, its fixture's bytes, in a system of the build's path style.
void Place(const std::vector<FakeFile>& files, ScriptedSystem& system) {
  for (const FakeFile& file : files) {
    if (file.refused) {
      system.RefuseLookUp(file.path);
      continue;
    }
    std::string bytes;
    if (!file.fixture.empty()) {
      bytes = ReadWholeFile(fs::path(MAROVEL_FIXTURES_DIR) / "preferences" / file.fixture);
      if (bytes.empty()) ADD_FAILURE() << "no fixture " << file.fixture;
    }
    system.AddFile(file.path, bytes, file.lastWrite);
  }
}

struct SearchCase {
  const char* name;
  std::vector<FakeFile> files;
  std::optional<LibraryFile> expected;
  // True by default so that rows can leave it out; the two rows about a missing music folder set
  // it to false.
  bool withMusicFolder = true;
};

void PrintTo(const SearchCase& testCase, std::ostream* out) { *out << testCase.name; }

class Search : public testing::TestWithParam<SearchCase> {};

TEST_P(Search, SettlesOnTheExpectedFile) {
  ScriptedSystem files;
  Place(GetParam().files, files);
  const std::optional<std::string> musicFolder = GetParam().withMusicFolder ? std::optional<std::string>(kMusicFolder)
                                                                            : std::nullopt;
  platform::System system = ThisSystemAsking(files, musicFolder);
  system.preferences = kPreferences;
  const std::optional<LibraryFile> found = library::FindLibrary(system);
  ASSERT_EQ(found.has_value(), GetParam().expected.has_value()) << (found ? found->path : "nothing found");
  if (!found) return;
  EXPECT_EQ(found->path, GetParam().expected->path);
  EXPECT_EQ(found->folder, GetParam().expected->folder);
  EXPECT_EQ(found->refused, GetParam().expected->refused);
  EXPECT_EQ(found->lastWrite, files.LastWriteTime(found->path).value_or(platform::FileTime{}));
}

std::vector<SearchCase> SearchCases() {
  const LibraryFile inMusicFolder{kLibraryName, kITunesFolder};
  const LibraryFile olderNameInMusicFolder{kMusicLibraryName, kITunesFolder};
  const FakeFile libraryA{kPathA, 1, ""}, libraryB{kPathB, 1, ""}, libraryC{kPathC, 1, ""};
  const FakeFile itunesLibrary{kLibraryName, 1, ""}, itunesMusicLibrary{kMusicLibraryName, 1, ""};
  return {
      // The sources, in their order.
      {"PlistBeforeXmlBeforeMusicFolder",
       {{kRoamingPlist, 1, "records_a.plist"}, libraryA, {kRoamingXml, 1, "records_c.xml"}, libraryC, itunesLibrary},
       kLibraryA},
      {"XmlBeforeMusicFolder", {{kRoamingXml, 1, "records_c.xml"}, libraryC, itunesLibrary}, kLibraryC},
      {"RoamingXmlBeforeLocal",
       {{kRoamingXml, 1, "records_c.xml"}, libraryC, {kLocalXml, 9, "records_root.xml"}, {kPathAtRoot, 1, ""}},
       kLibraryC},
      {"LocalXmlBeforeStore",
       {{kLocalXml, 1, "records_c.xml"}, libraryC, {kStoreXml, 9, "records_root.xml"}, {kPathAtRoot, 1, ""}},
       kLibraryC},
      {"StoreXmlLast", {{kStoreXml, 1, "records_root.xml"}, {kPathAtRoot, 1, ""}}, LibraryFile{kPathAtRoot, "G:\\"}},
      {"StorePlistAlone", {{kStorePlist, 1, "records_b.plist"}, libraryB}, kLibraryB},
      // Two plists: the one written last first.
      {"NewerStorePlistFirst",
       {{kRoamingPlist, 1, "records_a.plist"}, libraryA, {kStorePlist, 2, "records_b.plist"}, libraryB},
       kLibraryB},
      {"NewerRoamingPlistFirst",
       {{kRoamingPlist, 2, "records_a.plist"}, libraryA, {kStorePlist, 1, "records_b.plist"}, libraryB},
       kLibraryA},
      {"PlistsOfOneTimeInTheirOrder",
       {{kRoamingPlist, 5, "records_a.plist"}, libraryA, {kStorePlist, 5, "records_b.plist"}, libraryB},
       kLibraryA},
      {"NewerPlistNamingNothingThenTheOlder",
       {{kRoamingPlist, 1, "records_a.plist"}, libraryA, {kStorePlist, 2, "records_b.plist"}},
       kLibraryA},
      // A recorded path counts only where it names a file.
      {"RecordedPathsNamingNothingThenMusicFolder",
       {{kRoamingPlist, 1, "records_a.plist"}, {kRoamingXml, 1, "records_c.xml"}, itunesLibrary},
       inMusicFolder},
      {"PreferencesInTheOtherFormatThenMusicFolder",
       {{kRoamingPlist, 1, "iTunesPrefs.xml"}, {kRoamingXml, 1, "itunes.plist"}, itunesMusicLibrary},
       olderNameInMusicFolder},
      // A preference file refused for its DOCTYPE is passed over, its recorded library though there;
      // without the DOCTYPE's internal subset, the same file is taken.
      {"XmlPreferencesTaken",
       {{kRoamingXml, 1, "iTunesPrefs.xml"}, {kRecordedPath, 1, ""}, itunesLibrary},
       LibraryFile{kRecordedPath, "C:\\Users\\太郎\\ミュージック\\𠮷野家 ライブラリ"}},
      {"XmlPreferencesDeclaringAnEntityPassedOver",
       {{kRoamingXml, 1, "iTunesPrefs_entity_declared.xml"},
        {kRecordedPath, 1, ""},
        {kLocalXml, 1, "records_c.xml"},
        libraryC},
       kLibraryC},
      {"XmlPreferencesWithAnInternalSubsetPassedOver",
       {{kRoamingXml, 1, "iTunesPrefs_internal_subset.xml"}, {kRecordedPath, 1, ""}, itunesLibrary},
       inMusicFolder},
      {"BareFileNameNamesNoPlace",
       {{kRoamingXml, 1, "records_bare_name.xml"}, {"iTunes Library.xml", 1, ""}, itunesLibrary},
       inMusicFolder},
      {"RecordedLibraryWithoutMusicFolder", {{kRoamingXml, 1, "records_c.xml"}, libraryC}, kLibraryC, false},
      // The two names in the music folder.
      {"OnlyITunesLibrary", {{kLibraryName, 1, ""}}, inMusicFolder},
      {"OnlyITunesMusicLibrary", {{kMusicLibraryName, 1, ""}}, olderNameInMusicFolder},
      {"ITunesLibraryWrittenLast", {{kLibraryName, 2, ""}, {kMusicLibraryName, 1, ""}}, inMusicFolder},
      {"ITunesMusicLibraryWrittenLast", {{kLibraryName, 1, ""}, {kMusicLibraryName, 2, ""}}, olderNameInMusicFolder},
      {"BothNamesOfOneTime", {{kLibraryName, 3, ""}, {kMusicLibraryName, 3, ""}}, inMusicFolder},
      // A look refused (a folder on the way this user may not search): the
      // library is there but not readable, not absent; in the music folder
      // only where neither name is there.
      {"ITunesFolderRefused",
       {{kLibraryName, 0, "", true}, {kMusicLibraryName, 0, "", true}},
       LibraryFile{kLibraryName, kITunesFolder, {}, true}},
      {"RefusedNameBesideOneThere", {{kLibraryName, 0, "", true}, itunesMusicLibrary}, olderNameInMusicFolder},
      {"RecordedLibraryRefusedBeforeMusicFolder",
       {{kRoamingXml, 1, "records_c.xml"}, {kPathC, 0, "", true}, itunesLibrary},
       LibraryFile{kPathC, kLibraryC.folder, {}, true}},
      // Nothing anywhere.
      {"Nothing", {}, std::nullopt},
      {"NothingAndNoMusicFolder", {itunesLibrary}, std::nullopt, false},
  };
}

// The names become part of the test names, so each must be unique and made of ASCII letters and
// digits; GoogleTest stops at registration otherwise.
INSTANTIATE_TEST_SUITE_P(Cases, Search, testing::ValuesIn(SearchCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The system's answers ------------------------------------------------

TEST(SystemFileQueries, ReadWholeTakesFilesUpToTheLimit) {
  TempFolder folder;
  const fs::path path = folder.path() / "prefs";
  WriteWholeFile(path, std::string(200000, 'p'));  // more than one read
  platform::FileQueries& files = platform::SystemFileQueries();
  EXPECT_EQ(files.ReadWhole(path.u8string(), 200000), std::string(200000, 'p'));
  EXPECT_EQ(files.ReadWhole(path.u8string(), 199999), std::nullopt);
  EXPECT_EQ(files.ReadWhole((folder.path() / "absent").u8string(), 200000), std::nullopt);
}

TEST(SystemFileQueries, LastWriteTimeOnlyOfAFile) {
  TempFolder folder;
  const fs::path older = folder.path() / "older.xml", newer = folder.path() / "newer.xml";
  WriteWholeFile(older, "o");
  WriteWholeFile(newer, "n");
  fs::last_write_time(older, fs::last_write_time(newer) - std::chrono::seconds(10));
  platform::FileQueries& files = platform::SystemFileQueries();
  const auto olderTime = files.LastWriteTime(older.u8string()), newerTime = files.LastWriteTime(newer.u8string());
  ASSERT_TRUE(olderTime && newerTime);
  EXPECT_LT(*olderTime, *newerTime);
  EXPECT_EQ(files.LastWriteTime(folder.path().u8string()), std::nullopt);
  EXPECT_EQ(files.LastWriteTime((folder.path() / "absent").u8string()), std::nullopt);
}

// A folder's time is in the units and from the epoch of a file's: the one
// is compared with the other.
TEST(SystemFileQueries, FolderLastWriteTimeOnlyOfAFolderAndComparableWithAFilesTime) {
  TempFolder folder;
  const fs::path library = folder.path() / "library", older = folder.path() / "older.xml",
                 newer = folder.path() / "newer.xml";
  fs::create_directory(library);
  WriteWholeFile(older, "o");
  WriteWholeFile(newer, "n");
  fs::last_write_time(older, fs::last_write_time(library) - std::chrono::seconds(10));
  fs::last_write_time(newer, fs::last_write_time(library) + std::chrono::seconds(10));
  platform::FileQueries& files = platform::SystemFileQueries();
  const auto libraryTime = files.FolderLastWriteTime(library.u8string());
  const auto olderTime = files.LastWriteTime(older.u8string()), newerTime = files.LastWriteTime(newer.u8string());
  ASSERT_TRUE(libraryTime && olderTime && newerTime);
  EXPECT_LT(*olderTime, *libraryTime);
  EXPECT_LT(*libraryTime, *newerTime);
  EXPECT_EQ(files.FolderLastWriteTime(older.u8string()), std::nullopt);
  EXPECT_EQ(files.FolderLastWriteTime((folder.path() / "absent").u8string()), std::nullopt);
}

}  // namespace
