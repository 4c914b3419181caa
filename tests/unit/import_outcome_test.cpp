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
#include "temp_folder.h"
#include "this_system.h"
#include "timed_files.h"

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

// The system's files, but every look into the iTunes folder is refused, as
// to a user who may not search it.
class ITunesFolderRefused final : public platform::FileQueries {
 public:
  explicit ITunesFolderRefused(std::string folder) : folder_(std::move(folder)) {}
  std::optional<platform::FileTime> LastWriteTime(const std::string& path) override {
    if (Inside(path)) return std::nullopt;
    return platform::SystemFileQueries().LastWriteTime(path);
  }
  std::optional<platform::FileTime> FolderLastWriteTime(const std::string& path) override {
    if (Inside(path)) return std::nullopt;
    return platform::SystemFileQueries().FolderLastWriteTime(path);
  }
  std::optional<std::string> ReadWhole(const std::string& path, size_t limit) override {
    if (Inside(path)) return std::nullopt;
    return platform::SystemFileQueries().ReadWhole(path, limit);
  }
  bool LookUpRefused(const std::string& path) override { return Inside(path); }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path) override {
    if (Inside(path)) return nullptr;
    return platform::SystemFileQueries().OpenForReading(path);
  }

 private:
  bool Inside(const std::string& path) const { return path.rfind(folder_, 0) == 0 && path.size() > folder_.size(); }
  std::string folder_;
};

// Message 3, as for a file that cannot be opened: no setting in iTunes would
// help, as message 6 says. The folder is not opened either: nothing is made there.
TEST(Import, AnITunesFolderRefusedToTheSearchRaisesMessage3OnlyAndOpensNothing) {
  Music music(ReadWholeFile(kFixtures / "rock" / "library.xml"));
  ITunesFolderRefused files(music.itunes().u8string());
  const ImportOutcome outcome = Import(ThisSystemAsking(files, music.itunes().parent_path().u8string()));
  EXPECT_EQ(outcome.messages, Messages{Message::LibraryNotOpened});
  EXPECT_EQ(outcome.libraryFolder, music.itunes().u8string());
  EXPECT_EQ(music.Others(), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(music.itunes() / m3u::kLockFileName));
}
TEST(Import, ALibraryFileFoundButNotOpenedRaisesMessage3OnlyAndWritesNothing) {
  TempFolder music;
  const fs::path itunes = music.path() / "iTunes";
  fs::create_directory(itunes);
  // Told the library is there when it is not: as one removed, or held
  // unshared, between the search and its opening.
  TimedFiles files;
  files.SetFile(platform::JoinPath(itunes.u8string(), "iTunes Library.xml"), 1);
  const ImportOutcome outcome = Import(ThisSystemAsking(files, music.path().u8string()));
  EXPECT_EQ(outcome.messages, Messages{Message::LibraryNotOpened});
  EXPECT_EQ(outcome.playlists.written, 0u);
  for (const auto& entry : fs::directory_iterator(itunes)) EXPECT_EQ(entry.path().filename(), m3u::kLockFileName);
}

using Step = m3u::PlaylistFailure::Step;

// The system's files, but the `failAt`-th create, write, close or move to
// the final name (counting from 0) fails, as a full disk, a file in use or
// a name the file system refuses would make it fail, with kError.
class FailingOutputFiles final : public platform::OutputFiles {
 public:
  static inline const platform::SystemError kError = {28, "made to fail"};

  explicit FailingOutputFiles(int failAt) : failAt_(failAt) {}

  std::unique_ptr<platform::OutputFolder> Open(const std::string& folder, std::string_view lockName,
                                               std::chrono::milliseconds lockWait,
                                               platform::SystemError& error) override {
    std::unique_ptr<platform::OutputFolder> opened = platform::SystemOutputFiles().Open(folder, lockName, lockWait,
                                                                                        error);
    return opened ? std::make_unique<FailingFolder>(*this, std::move(opened)) : nullptr;
  }

  bool Failed() const { return operations_ > failAt_; }
  Step FailedStep() const { return failedStep_; }

 private:
  class FailingFile final : public platform::OutputFile {
   public:
    FailingFile(FailingOutputFiles& owner, std::unique_ptr<platform::OutputFile> file)
        : owner_(owner), file_(std::move(file)) {}
    bool Write(std::string_view bytes, platform::SystemError& error) override {
      return !Fails(Step::Write, error) && file_->Write(bytes, error);
    }
    bool Close(platform::SystemError& error) override {
      const bool closed = file_->Close(error);
      return !Fails(Step::Close, error) && closed;
    }
    CommitResult Commit(std::string_view name, Existing existing, platform::SystemError& error) override {
      return Fails(Step::Move, error) ? CommitResult::Failed : file_->Commit(name, existing, error);
    }

   private:
    bool Fails(Step step, platform::SystemError& error) {
      if (!owner_.Fails(step)) return false;
      error = kError;
      return true;
    }

    FailingOutputFiles& owner_;
    std::unique_ptr<platform::OutputFile> file_;
  };

  class FailingFolder final : public platform::OutputFolder {
   public:
    FailingFolder(FailingOutputFiles& owner, std::unique_ptr<platform::OutputFolder> folder)
        : owner_(owner), folder_(std::move(folder)) {}
    bool Holds(std::string_view name) const override { return folder_->Holds(name); }
    std::unique_ptr<platform::OutputFile> Create(platform::SystemError& error) override {
      if (owner_.Fails(Step::Create)) {
        error = kError;
        return nullptr;
      }
      std::unique_ptr<platform::OutputFile> file = folder_->Create(error);
      return file ? std::make_unique<FailingFile>(owner_, std::move(file)) : nullptr;
    }
    std::unique_ptr<platform::FolderFile> Open(std::string_view name) override { return folder_->Open(name); }
    bool Remove(std::string_view name, platform::SystemError& error) override { return folder_->Remove(name, error); }

   private:
    FailingOutputFiles& owner_;
    std::unique_ptr<platform::OutputFolder> folder_;
  };

  bool Fails(Step step) {
    if (operations_++ != failAt_) return false;
    failedStep_ = step;
    return true;
  }

  int failAt_;
  int operations_ = 0;
  Step failedStep_ = Step::Create;
};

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
    for (int failAt = 0;; ++failAt) {
      const std::string where = "failing operation " + std::to_string(failAt) + (earlierFiles ? ", earlier files" : "");
      Music music(library);
      if (earlierFiles) {
        for (const auto& [name, content] : earlier) WriteWholeFile(music.itunes() / fs::u8path(name), content);
      }
      FailingOutputFiles outputs(failAt);
      const ImportOutcome outcome = music.Import(outputs);
      EXPECT_EQ(music.Others(), std::set<std::string>{}) << where;
      if (!outputs.Failed()) {
        EXPECT_EQ(outcome.messages, Messages{});
        EXPECT_EQ(music.Playlists(), expected);
        EXPECT_GT(failAt, 0);
        break;
      }
      EXPECT_EQ(outcome.messages, Messages{Message::PlaylistNotWritten}) << where;
      // The failure says which file, at which step, and the system's error.
      ASSERT_EQ(outcome.failures.size(), 1u) << where;
      EXPECT_EQ(outcome.failures[0].step, outputs.FailedStep()) << where;
      EXPECT_EQ(outcome.failures[0].error.code, FailingOutputFiles::kError.code) << where;
      EXPECT_EQ(outcome.failures[0].error.text, FailingOutputFiles::kError.text) << where;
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
