// Users whom the Apple Music app took over: what an import says when there
// is an Apple Music library in the music folder, driven whole over the
// system's files but with the times (and the Apple Music library) a fake
// file system gives.
#include "library/apple_music.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "import.h"
#include "temp_folder.h"
#include "this_system.h"
#include "timed_files.h"

using marovel::ImportOutcome;
using marovel::Message;

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;
using Messages = std::vector<Message>;

const fs::path kFixtures = MAROVEL_FIXTURES_DIR;

// The library in the iTunes folder, and what of it the import cannot write.
enum class Library {
  None,
  Rock,
  RockCut,                    // cut inside its second playlist, Reverse: message 4
  RockWithAPlaylistInTheWay,  // a folder where Rock.m3u goes: message 5
  RockCutWithAPlaylistInTheWay,
};

bool IsCut(Library library) { return library == Library::RockCut || library == Library::RockCutWithAPlaylistInTheWay; }
bool HasAPlaylistInTheWay(Library library) {
  return library == Library::RockWithAPlaylistInTheWay || library == Library::RockCutWithAPlaylistInTheWay;
}

// The rock library cut after the first entry of Reverse.
std::string RockCutInsideReverse() {
  const std::string library = ReadWholeFile(kFixtures / "rock" / "library.xml");
  const size_t reverse = library.find("<string>Reverse</string>");
  const size_t firstEntry = library.find("</integer>", library.find("<key>Track ID</key>", reverse));
  return library.substr(0, firstEntry + std::string("</integer>").size());
}

// What the import writes of `library`, as it does without any Apple Music
// library: the Apple Music library changes no file.
Files ExpectedPlaylists(Library library) {
  if (library == Library::None) return {};
  Files rock;
  for (const auto& entry : fs::directory_iterator(kFixtures / "rock" / "expected"))
    rock[entry.path().filename().u8string()] = ReadWholeFile(entry.path());
  if (IsCut(library)) rock["Reverse.m3u"] = "D:\\x+y.mp3\r\n";  // what was read of it
  if (HasAPlaylistInTheWay(library)) rock.erase("Rock.m3u");
  return rock;
}

// When the library XML was last written, in the units of the system's file
// times; the cases' other times are set against it.
constexpr platform::FileTime kXmlLastWrite = 100;

// A music folder with an iTunes folder, its library last written at
// kXmlLastWrite as `files` says.
class Music {
 public:
  Music(Library library, TimedFiles& files) : files_(files) {
    fs::create_directory(itunes());
    if (library == Library::None) return;
    const fs::path xml = itunes() / "iTunes Library.xml";
    WriteWholeFile(xml, IsCut(library) ? RockCutInsideReverse() : ReadWholeFile(kFixtures / "rock" / "library.xml"));
    files.SetFile(xml.u8string(), kXmlLastWrite);
    if (HasAPlaylistInTheWay(library)) fs::create_directory(itunes() / "Rock.m3u");
  }

  std::string path() const { return folder_.path().u8string(); }
  fs::path itunes() const { return folder_.path() / "iTunes"; }
  ImportOutcome Import(platform::OutputFiles& outputs = platform::SystemOutputFiles()) const {
    platform::System system = ThisSystemWith(path(), outputs);
    system.files = &files_;
    return marovel::Import(system);
  }

  // The playlist files written; none but regular files count.
  Files Playlists() const {
    Files playlists;
    for (const auto& entry : fs::directory_iterator(itunes())) {
      if (entry.is_regular_file() && entry.path().extension() == ".m3u")
        playlists[entry.path().filename().u8string()] = ReadWholeFile(entry.path());
    }
    return playlists;
  }

 private:
  TempFolder folder_;
  TimedFiles& files_;
};

// The Apple Music library's times; none where nothing is there.
struct AppleMusicCase {
  const char* name;
  Library library;
  std::optional<platform::FileTime> libraryFolder;  // <music>/Apple Music/Apple Music Library.musiclibrary
  std::optional<platform::FileTime> database;       // its Library.musicdb
  Messages expected;
};

void PrintTo(const AppleMusicCase& testCase, std::ostream* out) { *out << testCase.name; }

std::string AppleMusicLibraryFolder(const Music& music) {
  return platform::JoinPath(platform::JoinPath(music.path(), "Apple Music"), "Apple Music Library.musiclibrary");
}

class AppleMusic : public testing::TestWithParam<AppleMusicCase> {};

TEST_P(AppleMusic, SaysWhatItsLibraryMeansForTheImport) {
  const AppleMusicCase& given = GetParam();
  TimedFiles files;
  Music music(given.library, files);
  const std::string libraryFolder = AppleMusicLibraryFolder(music);
  if (given.libraryFolder) files.SetFolder(libraryFolder, *given.libraryFolder);
  if (given.database) files.SetFile(platform::JoinPath(libraryFolder, "Library.musicdb"), *given.database);

  const ImportOutcome outcome = music.Import();
  EXPECT_EQ(outcome.messages, given.expected);
  EXPECT_EQ(music.Playlists(), ExpectedPlaylists(given.library));
  // Without a library XML the import touches nothing, not even its lock file.
  if (given.library == Library::None) {
    EXPECT_TRUE(fs::is_empty(music.itunes()));
  }
}

using M = Message;
constexpr M k4 = M::ParseFailed, k5 = M::PlaylistNotWritten, k6 = M::LibraryNotFound,
            k7 = M::AppleMusicLibraryNotShared, k8 = M::OlderThanAppleMusicLibrary;

std::vector<AppleMusicCase> AppleMusicCases() {
  const Library none = Library::None, rock = Library::Rock;
  return {
      // No library XML: message 7 where the Apple Music library is, else 6 as ever.
      {"NoXmlAndAnAppleMusicLibraryFolder", none, 50, std::nullopt, {k7}},
      {"NoXmlAndAnAppleMusicLibrary", none, 50, 60, {k7}},
      {"NoXmlAndNoAppleMusicLibrary", none, std::nullopt, std::nullopt, {k6}},
      // The XML against Library.musicdb, whatever the folder's time.
      {"XmlOlderThanLibraryMusicdb", rock, 50, 200, {k8}},
      {"XmlNewerThanLibraryMusicdb", rock, 500, 50, {}},
      {"XmlOfTheSameTimeAsLibraryMusicdb", rock, 50, 100, {}},
      {"XmlOneTickOlderThanLibraryMusicdb", rock, 50, 101, {k8}},
      // Without Library.musicdb, against the folder's own time.
      {"XmlOlderThanTheLibraryFolder", rock, 200, std::nullopt, {k8}},
      {"XmlNewerThanTheLibraryFolder", rock, 50, std::nullopt, {}},
      {"XmlAndNoAppleMusicLibrary", rock, std::nullopt, std::nullopt, {}},
      // Message 8 comes after 4 and 5; the playlists are written as they would be without it.
      {"CutXmlOlder", Library::RockCut, 50, 200, {k4, k8}},
      {"CutXmlNewer", Library::RockCut, 50, 60, {k4}},
      {"XmlOlderWithAPlaylistInTheWay", Library::RockWithAPlaylistInTheWay, 50, 200, {k5, k8}},
      {"CutXmlOlderWithAPlaylistInTheWay", Library::RockCutWithAPlaylistInTheWay, 200, std::nullopt, {k4, k5, k8}},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, AppleMusic, testing::ValuesIn(AppleMusicCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// On the disk: only that folder is the app's library.
TEST(AppleMusicLibraryOnTheDisk, NeitherAFileOfTheLibrarysNameNorTheAppsFolderAloneIsALibrary) {
  TimedFiles files;
  Music music(Library::None, files);
  const fs::path appFolder = fs::u8path(music.path()) / "Apple Music";
  fs::create_directories(appFolder / "Media");
  EXPECT_EQ(music.Import().messages, Messages{k6});
  WriteWholeFile(appFolder / "Apple Music Library.musiclibrary", "not a folder");
  EXPECT_EQ(music.Import().messages, Messages{k6});
  fs::remove(appFolder / "Apple Music Library.musiclibrary");
  fs::create_directory(appFolder / "Apple Music Library.musiclibrary");
  EXPECT_EQ(music.Import().messages, Messages{k7});
  EXPECT_TRUE(fs::is_empty(music.itunes()));
}

// The lock on the folder not had: the library was never read, so its age
// is no matter.
class RefusingOutputFiles final : public platform::OutputFiles {
 public:
  std::unique_ptr<platform::OutputFolder> Open(const std::string&, std::string_view, std::chrono::milliseconds,
                                               platform::SystemError& error) override {
    error = {110, "made to time out"};
    return nullptr;
  }
};

TEST(LibraryOlderThanAppleMusic, AnImportThatNeverReadTheLibrarySaysNothingOfItsAge) {
  TimedFiles files;
  Music music(Library::Rock, files);
  files.SetFolder(AppleMusicLibraryFolder(music), kXmlLastWrite + 100);
  RefusingOutputFiles refusing;
  EXPECT_EQ(music.Import(refusing).messages, Messages{k5});
  EXPECT_EQ(music.Import().messages, (Messages{k8}));
}

}  // namespace
