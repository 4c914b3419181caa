// Users whom the Apple Music app took over: what an import says when there
// is an Apple Music library in the music folder, driven whole over a
// scripted system, whose times the cases set.
#include "library/apple_music.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "import.h"
#include "m3u/record.h"
#include "scripted_system.h"
#include "temp_folder.h"

using marovel::ImportOutcome;
using marovel::Message;

namespace fs = std::filesystem;

namespace {

using Files = ScriptedSystem::Files;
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
// kXmlLastWrite.
class Music {
 public:
  explicit Music(Library library) {
    system_.AddFolder(itunes());
    if (library == Library::None) return;
    system_.AddFile(system_.Join(itunes(), "iTunes Library.xml"),
                    IsCut(library) ? RockCutInsideReverse() : ReadWholeFile(kFixtures / "rock" / "library.xml"),
                    kXmlLastWrite);
    if (HasAPlaylistInTheWay(library)) system_.AddFolder(system_.Join(itunes(), "Rock.m3u"));
  }

  ScriptedSystem& system() { return system_; }
  std::string path() const {
    return system_.Style() == platform::PathStyle::Windows ? "C:\\Users\\taro\\Music" : "/home/taro/Music";
  }
  std::string itunes() const { return system_.Join(path(), "iTunes"); }
  ImportOutcome Import() { return marovel::Import(system_.System(path())); }

  // The playlist files written; none but regular files count.
  Files Playlists() const {
    Files playlists;
    for (const auto& [name, bytes] : system_.FilesIn(itunes())) {
      if (fs::u8path(name).extension() == ".m3u") playlists[name] = bytes;
    }
    return playlists;
  }

 private:
  ScriptedSystem system_;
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

std::string AppleMusicLibraryFolder(Music& music) {
  return music.system().Join(music.system().Join(music.path(), "Apple Music"), "Apple Music Library.musiclibrary");
}

class AppleMusic : public testing::TestWithParam<AppleMusicCase> {};

TEST_P(AppleMusic, SaysWhatItsLibraryMeansForTheImport) {
  const AppleMusicCase& given = GetParam();
  Music music(given.library);
  const std::string libraryFolder = AppleMusicLibraryFolder(music);
  if (given.libraryFolder) music.system().AddFolder(libraryFolder, *given.libraryFolder);
  if (given.database)
    music.system().AddFile(music.system().Join(libraryFolder, "Library.musicdb"), "", *given.database);

  const ImportOutcome outcome = music.Import();
  EXPECT_EQ(outcome.messages, given.expected);
  EXPECT_EQ(music.Playlists(), ExpectedPlaylists(given.library));
  // Without a library XML the import touches nothing: it opens no output folder.
  if (given.library == Library::None) {
    EXPECT_EQ(music.system().FilesIn(music.itunes()), Files{});
    EXPECT_EQ(music.system().Count(Call::OpenFolder), 0u);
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
  Music music(Library::None);
  ScriptedSystem& system = music.system();
  const std::string appFolder = system.Join(music.path(), "Apple Music");
  system.AddFolder(system.Join(appFolder, "Media"));
  EXPECT_EQ(music.Import().messages, Messages{k6});
  system.AddFile(AppleMusicLibraryFolder(music), "not a folder");
  EXPECT_EQ(music.Import().messages, Messages{k6});
  system.RemoveEntry(AppleMusicLibraryFolder(music));
  system.AddFolder(AppleMusicLibraryFolder(music));
  EXPECT_EQ(music.Import().messages, Messages{k7});
  EXPECT_EQ(system.FilesIn(music.itunes()), Files{});
}

// The lock on the folder not had, another import holding it: the library
// was never read, so its age is no matter.
TEST(LibraryOlderThanAppleMusic, AnImportThatNeverReadTheLibrarySaysNothingOfItsAge) {
  Music music(Library::Rock);
  music.system().AddFolder(AppleMusicLibraryFolder(music), kXmlLastWrite + 100);
  platform::SystemError error;
  std::unique_ptr<platform::OutputFolder> another = music.system().Open(music.itunes(), m3u::kLockFileName,
                                                                        marovel::kLockWait, error);
  ASSERT_TRUE(another) << error.text;
  EXPECT_EQ(music.Import().messages, Messages{k5});
  another.reset();
  EXPECT_EQ(music.Import().messages, (Messages{k8}));
}

}  // namespace
