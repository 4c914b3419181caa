// Whole imports driven directly, with the outcome read as a value: the
// warnings raised, the files written, and every way writing a file can fail.
#include "import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;
using Messages = std::vector<Message>;

const fs::path kFixtures = MAROVEL_FIXTURES_DIR;

// A music folder holding `library` as the iTunes library.
class Music {
 public:
  // The iTunes folder has to exist before the library can be written into it. `folder_` is already
  // constructed when this body runs, so itunes() can be used here.
  explicit Music(const std::string& library) {
    fs::create_directory(itunes());
    WriteWholeFile(itunes() / "iTunes Music Library.xml", library);
  }

  fs::path itunes() const { return folder_.path() / "iTunes"; }

  ImportOutcome Import(platform::OutputFiles& outputs = platform::SystemOutputFiles()) const {
    // The leading :: is needed, as the plain name would find this member function instead of the
    // import under test.
    return ::Import(folder_.path().u8string(), outputs);
  }

  // Keyed by file name, so a comparison with ExpectedPlaylists does not depend on the order in
  // which the directory is listed. The extension test leaves out the library itself.
  Files Playlists() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(itunes())) {
      if (entry.path().extension() == ".m3u") files[entry.path().filename().u8string()] = ReadWholeFile(entry.path());
    }
    return files;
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
  Music music("<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key>"
              "<string>file://localhost/C:/%C3%9C%E3%81%82%F0%9F%98%80.mp3</string></dict></dict>"
              "<key>Playlists</key><array><dict><key>Name</key><string>Caf\xC3\xA9</string>"
              "<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict></array>"
              "</dict></array></dict></plist>");
  const ImportOutcome outcome = music.Import();
  // One for each character, not each byte: é, Ü and the emoji, though the emoji takes four bytes
  // in UTF-8.
  EXPECT_EQ(outcome.playlists.charactersReplaced, 3u);
  EXPECT_EQ(music.Playlists(), (Files{{"Caf .m3u", "C:\\ \x82\xA0 .mp3\r\n"}}));
}

// The first library defines track 1 and breaks off inside a playlist. The second refers to track 1
// without defining it, so its line must be empty; a track kept from the failed run would put a
// path there.
TEST(Import, ARunStartsCleanAfterAFailedOne) {
  Music failed("<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key><string>C:/a</string>"
               "</dict></dict><key>Playlists</key><array><dict><key>Name</key><string>Cut</string>");
  ASSERT_EQ(failed.Import().messages, Messages{Message::ParseFailed});
  Music next("<plist><dict><key>Tracks</key><dict></dict><key>Playlists</key><array><dict><key>Name</key>"
             "<string>N</string><key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer>"
             "</dict></array></dict></array></dict></plist>");
  EXPECT_EQ(next.Import().messages, Messages{});
  EXPECT_EQ(next.Playlists(), (Files{{"N.m3u", "\r\n"}}));
}

TEST(Import, WithoutAMusicFolderRaisesMessage1Only) {
  const ImportOutcome outcome = Import(std::nullopt);
  EXPECT_EQ(outcome.messages, Messages{Message::FolderNotFound});
  EXPECT_EQ(outcome.libraryFolder, "");
}

TEST(Import, WithoutALibraryFileRaisesMessage6Only) {
  TempFolder music;
  fs::create_directory(music.path() / "iTunes");
  const ImportOutcome outcome = Import(music.path().u8string());
  EXPECT_EQ(outcome.messages, Messages{Message::LibraryNotFound});
  EXPECT_EQ(outcome.libraryFolder, "");
  // Nothing may be created in the folder when there is no library to import.
  EXPECT_TRUE(fs::is_empty(music.path() / "iTunes"));
}

// The system's files, but the `failAt`-th create, write or close (counting
// from 0) fails as a full disk or a file in use would make it fail.
class FailingOutputFiles final : public platform::OutputFiles {
 public:
  // `failAt` counts over creates, writes and closes together, across all the files of one import.
  explicit FailingOutputFiles(int failAt) : failAt_(failAt) {}

  std::unique_ptr<platform::OutputFile> Create(const std::string& folder, std::string_view name) override {
    // A create made to fail never reaches the disk, so no file appears under that name.
    if (Fails()) return nullptr;
    std::unique_ptr<platform::OutputFile> file = platform::SystemOutputFiles().Create(folder, name);
    return file ? std::make_unique<FailingFile>(*this, std::move(file)) : nullptr;
  }

  // True once operation number `failAt` has been reached: with failAt 3, after the fourth call.
  bool Failed() const { return operations_ > failAt_; }

 private:
  class FailingFile final : public platform::OutputFile {
   public:
    // Owns the real file but just refers to `owner`, whose count it shares, so the owner must
    // outlive it.
    FailingFile(FailingOutputFiles& owner, std::unique_ptr<platform::OutputFile> file)
        : owner_(owner), file_(std::move(file)) {}
    // Fails() comes first so that the write is counted, and a write made to fail puts none of its
    // bytes in the file.
    bool Write(std::string_view bytes) override { return !owner_.Fails() && file_->Write(bytes); }
    bool Close() override {
      // The real file is closed before the failure is reported, so its handle is released and the
      // temporary folder can be removed, on Windows too.
      const bool closed = file_->Close();
      return !owner_.Fails() && closed;
    }

   private:
    FailingOutputFiles& owner_;
    std::unique_ptr<platform::OutputFile> file_;
  };

  // Compares the count before raising it, so a single call fails and later ones succeed. With
  // failAt 2 the calls see 0, 1 and 2, and the third fails.
  bool Fails() { return operations_++ == failAt_; }

  int failAt_;
  int operations_ = 0;
};

TEST(Import, EveryFailedCreateWriteOrCloseRaisesMessage5AndCostsOnlyItsPlaylist) {
  const std::string library = ReadWholeFile(kFixtures / "rock" / "library.xml");
  const Files expected = ExpectedPlaylists("rock");
  // The loop has no bound of its own: each round fails one operation later, in a fresh folder,
  // until an import finishes before reaching `failAt`. If an import takes n operations, rounds 0
  // to n - 1 fail and round n ends the loop.
  for (int failAt = 0;; ++failAt) {
    Music music(library);
    FailingOutputFiles outputs(failAt);
    const ImportOutcome outcome = music.Import(outputs);
    if (!outputs.Failed()) {
      EXPECT_EQ(outcome.messages, Messages{});
      // Guards against an import that never used `outputs`: round 0 would then end the loop with
      // nothing tested.
      EXPECT_GT(failAt, 0);
      break;
    }
    EXPECT_EQ(outcome.messages, Messages{Message::PlaylistNotWritten}) << "failing operation " << failAt;
    EXPECT_EQ(outcome.playlists.failed, 1u) << "failing operation " << failAt;
    // The rock fixture has two playlists, so one is written and one fails.
    EXPECT_EQ(outcome.playlists.written, expected.size() - 1) << "failing operation " << failAt;
    // Every other playlist is whole (a failed close may have kept its bytes).
    size_t whole = 0;
    // at() throws for a playlist that is not expected, which fails the test. The comparison adds 1
    // for each file whose bytes match.
    for (const auto& [name, content] : music.Playlists()) whole += expected.at(name) == content;
    EXPECT_GE(whole, expected.size() - 1) << "failing operation " << failAt;
  }
}

}  // namespace
