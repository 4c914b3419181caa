// Whole imports driven directly, with the outcome read as a value: the
// warnings raised, the files written, and every way writing a file can fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "import.h"
#include "m3u/record.h"
#include "scripted_system.h"
#include "temp_folder.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;
using marovel::Message;

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;
using Messages = std::vector<Message>;

const fs::path kFixtures = MAROVEL_FIXTURES_DIR;
const std::string kLibraryName = "iTunes Music Library.xml";

// A music folder holding `library` as the iTunes library.
class Music {
 public:
  explicit Music(const std::string& library) {
    fs::create_directory(itunes());
    SetLibrary(library);
  }

  void SetLibrary(const std::string& library) const { WriteWholeFile(itunes() / kLibraryName, library); }

  fs::path itunes() const { return folder_.path() / "iTunes"; }

  ImportOutcome Import(platform::OutputFiles& outputs = platform::SystemOutputFiles()) const {
    return marovel::Import(ThisSystemWith(folder_.path().u8string(), outputs));
  }

  Files Playlists() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(itunes())) {
      if (entry.path().extension() == ".m3u") files[entry.path().filename().u8string()] = ReadWholeFile(entry.path());
    }
    return files;
  }

  // Everything in the folder but the library, the playlists, the record and
  // the lock file: what a failed or finished import must never leave, its
  // temporary files.
  std::set<std::string> Others() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(itunes())) {
      const std::string name = entry.path().filename().u8string();
      if (name != kLibraryName && entry.path().extension() != ".m3u" && name != m3u::kRecordFileName &&
          name != m3u::kLockFileName)
        names.insert(name);
    }
    return names;
  }

 private:
  TempFolder folder_;
};

Files ExpectedPlaylists(const std::string& fixture) {
  Files files;
  for (const auto& entry : fs::directory_iterator(kFixtures / fixture / "expected"))
    files[entry.path().filename().u8string()] = ReadWholeFile(entry.path());
  return files;
}

TEST(Import, TellsWhatItWrote) {
  Music music(ReadWholeFile(kFixtures / "rock" / "library.xml"));
  const ImportOutcome outcome = music.Import();
  EXPECT_EQ(outcome.messages, Messages{});
  EXPECT_EQ(outcome.libraryFolder, music.itunes().u8string());
  EXPECT_EQ(outcome.playlists.written, 2u);
  EXPECT_EQ(outcome.playlists.failed, 0u);
  EXPECT_EQ(outcome.playlists.entries, 4u);
  EXPECT_EQ(music.Playlists(), ExpectedPlaylists("rock"));
}

TEST(Import, CountsTheCharactersCodePage932Lacks) {
  // "é" in the name, "Ü" and an emoji in the line; the Japanese is kept.
  Music music(
      "<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key>"
      "<string>file://localhost/C:/%C3%9C%E3%81%82%F0%9F%98%80.mp3</string></dict></dict>"
      "<key>Playlists</key><array><dict><key>Name</key><string>Caf\xC3\xA9</string>"
      "<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict></array>"
      "</dict></array></dict></plist>");
  const ImportOutcome outcome = music.Import();
  EXPECT_EQ(outcome.playlists.charactersReplaced, 3u);
  EXPECT_EQ(music.Playlists(), (Files{{"Caf .m3u", "C:\\ \x82\xA0 .mp3\r\n"}}));
}

TEST(Import, ARunStartsCleanAfterAFailedOne) {
  Music failed(
      "<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key><string>C:/a</string>"
      "</dict></dict><key>Playlists</key><array><dict><key>Name</key><string>Cut</string>");
  ASSERT_EQ(failed.Import().messages, Messages{Message::ParseFailed});
  Music next(
      "<plist><dict><key>Tracks</key><dict></dict><key>Playlists</key><array><dict><key>Name</key>"
      "<string>N</string><key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer>"
      "</dict></array></dict></array></dict></plist>");
  EXPECT_EQ(next.Import().messages, Messages{});
  EXPECT_EQ(next.Playlists(), (Files{{"N.m3u", "\r\n"}}));
}

TEST(Import, WithoutAMusicFolderRaisesMessage1Only) {
  const ImportOutcome outcome = Import(ThisSystemWith(std::nullopt));
  EXPECT_EQ(outcome.messages, Messages{Message::FolderNotFound});
  EXPECT_EQ(outcome.libraryFolder, "");
}

TEST(Import, WithoutALibraryFileRaisesMessage6Only) {
  TempFolder music;
  fs::create_directory(music.path() / "iTunes");
  const ImportOutcome outcome = Import(ThisSystemWith(music.path().u8string()));
  EXPECT_EQ(outcome.messages, Messages{Message::LibraryNotFound});
  EXPECT_EQ(outcome.libraryFolder, "");
  EXPECT_TRUE(fs::is_empty(music.path() / "iTunes"));
}

// A music folder of a scripted system holding `library` as the iTunes library.
struct ScriptedMusic {
  explicit ScriptedMusic(const std::string& library) { system.AddFile(system.Join(itunes, kLibraryName), library); }

  ImportOutcome Import() { return marovel::Import(system.System(path)); }

  Files Playlists() const {
    Files files;
    for (const auto& [name, bytes] : system.FilesIn(itunes)) {
      if (fs::u8path(name).extension() == ".m3u") files[name] = bytes;
    }
    return files;
  }
  // Every file in the folder but the library, the playlists and the record:
  // what a failed or finished import must never leave, its temporary files.
  std::set<std::string> Others() const {
    std::set<std::string> names;
    for (const auto& [name, bytes] : system.FilesIn(itunes)) {
      if (name != kLibraryName && fs::u8path(name).extension() != ".m3u" && name != m3u::kRecordFileName)
        names.insert(name);
    }
    return names;
  }

  ScriptedSystem system;
  const std::string path = system.Style() == platform::PathStyle::Windows ? "C:\\Users\\taro\\Music"
                                                                          : "/home/taro/Music";
  const std::string itunes = system.Join(path, "iTunes");
};

// Message 3, as for a file that cannot be opened: no setting in iTunes would
// help, as message 6 says. The folder is not opened either: nothing is made
// there. Every look into the iTunes folder is refused, as to a user who may
// not search it.
TEST(Import, AnITunesFolderRefusedToTheSearchRaisesMessage3OnlyAndOpensNothing) {
  ScriptedMusic music(ReadWholeFile(kFixtures / "rock" / "library.xml"));
  music.system.RefuseLookUp(music.itunes);
  const ImportOutcome outcome = music.Import();
  EXPECT_EQ(outcome.messages, Messages{Message::LibraryNotOpened});
  EXPECT_EQ(outcome.libraryFolder, music.itunes);
  EXPECT_EQ(music.system.Count(Call::OpenFolder), 0u);
  EXPECT_EQ(music.Others(), std::set<std::string>{});
}

// Found, then not opened: as a library removed, or held unshared, between
// the search and its opening.
TEST(Import, ALibraryFileFoundButNotOpenedRaisesMessage3OnlyAndWritesNothing) {
  ScriptedMusic music(ReadWholeFile(kFixtures / "rock" / "library.xml"));
  music.system.Fail(Call::OpenForReading, {});
  const ImportOutcome outcome = music.Import();
  EXPECT_EQ(outcome.messages, Messages{Message::LibraryNotOpened});
  EXPECT_EQ(outcome.playlists.written, 0u);
  EXPECT_EQ(music.system.Count(Call::Create), 0u);
  EXPECT_EQ(music.Playlists(), Files{});
  EXPECT_EQ(music.Others(), std::set<std::string>{});
}

using Step = m3u::PlaylistFailure::Step;

// What a full disk, a file in use or a name the file system refuses makes
// fail, with the error the system gives: each call that writes a playlist
// file, by its step.
const platform::SystemError kError = {28, "made to fail"};
const std::vector<std::pair<Call, Step>> kWritingCalls = {
    {Call::Create, Step::Create}, {Call::Write, Step::Write}, {Call::Close, Step::Close}, {Call::Commit, Step::Move}};

// Each playlist of the rock fixture, as an earlier import of another
// version of the library wrote it: other bytes than the expected ones.
Files EarlierRockPlaylists(const Files& expected) {
  Files earlier;
  for (const auto& [name, content] : expected) earlier[name] = "C:\\earlier " + name + "\r\n" + content;
  return earlier;
}

TEST(Import, EveryFailedCreateWriteCloseOrMoveRaisesMessage5AndCostsOnlyItsPlaylist) {
  const std::string library = ReadWholeFile(kFixtures / "rock" / "library.xml");
  const Files expected = ExpectedPlaylists("rock");
  const Files earlier = EarlierRockPlaylists(expected);
  for (bool earlierFiles : {false, true}) {
    for (const auto& [call, step] : kWritingCalls) {
      for (size_t nth = 1;; ++nth) {
        const std::string where = NameOf(call) + std::string(" ") + std::to_string(nth) +
                                  (earlierFiles ? ", earlier files" : "");
        ScriptedMusic music(library);
        if (earlierFiles) {
          for (const auto& [name, content] : earlier)
            music.system.AddFile(music.system.Join(music.itunes, name), content);
        }
        music.system.Fail(call, kError).Nth(nth);
        const ImportOutcome outcome = music.Import();
        EXPECT_EQ(music.Others(), std::set<std::string>{}) << where;
        if (music.system.Count(call) < nth) {
          EXPECT_EQ(outcome.messages, Messages{});
          EXPECT_EQ(music.Playlists(), expected);
          EXPECT_GT(nth, 1u);
          break;
        }
        EXPECT_EQ(outcome.messages, Messages{Message::PlaylistNotWritten}) << where;
        // The failure says which file, at which step, and the system's error.
        ASSERT_EQ(outcome.failures.size(), 1u) << where;
        EXPECT_EQ(outcome.failures[0].step, step) << where;
        EXPECT_EQ(outcome.failures[0].error.code, kError.code) << where;
        EXPECT_EQ(outcome.failures[0].error.text, kError.text) << where;
        if (outcome.failures[0].fileName == m3u::kRecordFileName) {
          // The record is written ahead of the moves, and again last. Ahead:
          // nothing is moved, each playlist as it was. Last: every playlist
          // is whole before it.
          if (outcome.playlists.written == 0) {
            EXPECT_EQ(outcome.playlists.failed, expected.size()) << where;
            EXPECT_EQ(music.Playlists(), earlierFiles ? earlier : Files{}) << where;
          } else {
            EXPECT_EQ(outcome.playlists.failed, 0u) << where;
            EXPECT_EQ(music.Playlists(), expected) << where;
          }
          continue;
        }
        EXPECT_EQ(expected.count(outcome.failures[0].fileName), 1u) << outcome.failures[0].fileName << ", " << where;
        EXPECT_EQ(outcome.playlists.failed, 1u) << where;
        EXPECT_EQ(outcome.playlists.written, expected.size() - 1) << where;
        // Every other playlist is whole; the one that failed is as it was
        // before: its earlier file byte for byte, or no file.
        const Files written = music.Playlists();
        size_t asBefore = 0;
        for (const auto& [name, content] : expected) {
          if (written.count(name) && written.at(name) == content) continue;
          ++asBefore;
          if (earlierFiles) {
            EXPECT_EQ(written.count(name) ? written.at(name) : "(none)", earlier.at(name)) << where;
          } else {
            EXPECT_EQ(written.count(name), 0u) << name << ", " << where;
          }
        }
        EXPECT_EQ(asBefore, 1u) << where;
      }
    }
  }
}

// The rock library cut inside its second playlist, "Reverse", after the
// first of its two entries.
std::string RockCutInsideReverse() {
  const std::string library = ReadWholeFile(kFixtures / "rock" / "library.xml");
  const size_t reverse = library.find("<string>Reverse</string>");
  const size_t firstEntry = library.find("</integer>", library.find("<key>Track ID</key>", reverse));
  return library.substr(0, firstEntry + std::string("</integer>").size());
}

TEST(Import, AReimportCutInsideAPlaylistKeepsThatPlaylistsEarlierFile) {
  const Files expected = ExpectedPlaylists("rock");
  Music music(ReadWholeFile(kFixtures / "rock" / "library.xml"));
  ASSERT_EQ(music.Import().messages, Messages{});
  music.SetLibrary(RockCutInsideReverse());

  const ImportOutcome cut = music.Import();
  EXPECT_EQ(cut.messages, Messages{Message::ParseFailed});
  EXPECT_EQ(cut.playlists.written, 0u);
  EXPECT_EQ(cut.playlists.unchanged, 1u);  // Rock.m3u: the same bytes as before
  EXPECT_EQ(cut.playlists.kept, 1u);
  EXPECT_EQ(music.Playlists(), expected);  // Reverse.m3u unchanged, byte for byte
  EXPECT_EQ(music.Others(), std::set<std::string>{});

  // With no earlier file of its name, what was read of it is written.
  fs::remove(music.itunes() / "Reverse.m3u");
  const ImportOutcome again = music.Import();
  EXPECT_EQ(again.messages, Messages{Message::ParseFailed});
  EXPECT_EQ(again.playlists.written, 1u);
  EXPECT_EQ(again.playlists.unchanged, 1u);
  EXPECT_EQ(music.Playlists(), (Files{{"Rock.m3u", expected.at("Rock.m3u")}, {"Reverse.m3u", "D:\\x+y.mp3\r\n"}}));
  EXPECT_EQ(music.Others(), std::set<std::string>{});
}

// Sorted keys: the playlists wait for the tracks. Cut inside the tracks, they
// were read whole, but their entries would name no file: earlier files stay.
TEST(Import, PlaylistsHeldForTracksThatNeverCameKeepTheirEarlierFiles) {
  const std::string library = ReadWholeFile(kFixtures / "sorted_keys" / "library.xml");
  Music music(library);
  ASSERT_EQ(music.Import().messages, Messages{});
  const Files whole = music.Playlists();
  ASSERT_EQ(whole, ExpectedPlaylists("sorted_keys"));

  music.SetLibrary(library.substr(0, library.find("<key>Tracks</key>") + 200));
  const ImportOutcome cut = music.Import();
  EXPECT_EQ(cut.messages, Messages{Message::ParseFailed});
  EXPECT_EQ(cut.playlists.written, 0u);
  EXPECT_EQ(cut.playlists.kept, whole.size());
  EXPECT_EQ(music.Playlists(), whole);
  EXPECT_EQ(music.Others(), std::set<std::string>{});
}

TEST(Import, RemovesOnlyItsOwnTemporaryFilesLeftByAnImportThatNeverFinished) {
  Music music(ReadWholeFile(kFixtures / "rock" / "library.xml"));
  const std::set<std::string> leftovers = {".marovel-0123456789abcdef.tmp", ".marovel-ffffffffffffffff.tmp"};
  // Each differs from the leftovers beyond letter case, which Windows ignores.
  const std::set<std::string> notOurs = {".marovel-FEDCBA9876543210.tmp",  // our digits are lower case
                                         ".marovel-0123456789abcde.tmp",   ".marovel-0123456789abcdef0.tmp",
                                         ".marovel-notes-for-me.tmp",      "marovel-0123456789abcdef.tmp",
                                         "x.marovel-0123456789abcdef.tmp", ".marovel-0123456789abcdef.tmp.bak",
                                         ".marovel-1111111111111111.TMP",  ".marovel-0123456789abcdeg.tmp"};
  for (const std::string& name : leftovers) WriteWholeFile(music.itunes() / name, "C:\\half a li");
  for (const std::string& name : notOurs) WriteWholeFile(music.itunes() / name, "someone else's");
  fs::create_directory(music.itunes() / ".marovel-0000000000000000.tmp");  // a folder is never ours
  const Files earlier = {{"Kept.m3u", "C:\\kept.mp3\r\n"}};
  WriteWholeFile(music.itunes() / "Kept.m3u", earlier.at("Kept.m3u"));

  EXPECT_EQ(music.Import().messages, Messages{});
  std::set<std::string> expectedOthers = notOurs;
  expectedOthers.insert(".marovel-0000000000000000.tmp");
  EXPECT_EQ(music.Others(), expectedOthers);
  Files expected = ExpectedPlaylists("rock");
  expected.insert(earlier.begin(), earlier.end());
  EXPECT_EQ(music.Playlists(), expected);
  for (const std::string& name : notOurs) EXPECT_EQ(ReadWholeFile(music.itunes() / name), "someone else's") << name;
}

TEST(Import, ANameTooLongForTheFileSystemRaisesMessage5AndLeavesNoTemporaryFile) {
  // 304 characters: more than a name holds on NTFS (255 UTF-16 units) or
  // on the usual Linux file systems (255 bytes).
  const std::string longName(300, 'n');
  Music music(
      "<plist><dict><key>Tracks</key><dict></dict><key>Playlists</key><array>"
      "<dict><key>Name</key><string>" +
      longName +
      "</string></dict>"
      "<dict><key>Name</key><string>Short</string></dict></array></dict></plist>");
  const ImportOutcome outcome = music.Import();
  EXPECT_EQ(outcome.messages, Messages{Message::PlaylistNotWritten});
  EXPECT_EQ(music.Playlists(), (Files{{"Short.m3u", ""}}));
  EXPECT_EQ(music.Others(), std::set<std::string>{});
  // The system's own reason, kept from the call that failed.
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0].fileName, longName + ".m3u");
  EXPECT_EQ(outcome.failures[0].step, Step::Move);
#ifndef _WIN32
  EXPECT_EQ(outcome.failures[0].error.code, ENAMETOOLONG);
#endif
  EXPECT_FALSE(outcome.failures[0].error.text.empty());
}

}  // namespace
