// A read-only playlist file is its user's, as on Windows: Linux would let
// the folder's owner replace it (rename) or remove it (unlink), whatever
// its mode; the plugin does neither. Root, whom no mode binds, included.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "import.h"
#include "temp_folder.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;
using marovel::kLockWait;
using marovel::Message;

namespace fs = std::filesystem;

namespace {

using Messages = std::vector<Message>;

// Tracks 1 and 2, and a playlist of each name, with a persistent ID of its
// own and the one track given.
std::string Library(const std::map<std::string, std::string>& trackOfPlaylist) {
  std::string library =
      "<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key><string>C:/a.mp3</string></dict>"
      "<key>2</key><dict><key>Location</key><string>C:/b.mp3</string></dict></dict><key>Playlists</key><array>";
  for (const auto& [name, track] : trackOfPlaylist) {
    library += "<dict><key>Name</key><string>" + name + "</string><key>Playlist Persistent ID</key><string>ID" +
               name + "</string><key>Playlist Items</key><array><dict><key>Track ID</key><integer>" + track +
               "</integer></dict></array></dict>";
  }
  return library + "</array></dict></plist>";
}

class ReadOnlyFile : public testing::Test {
 protected:
  ReadOnlyFile() {
    fs::create_directory(itunes());
    SetLibrary({{"Rock", "1"}, {"Jazz", "1"}});
    EXPECT_EQ(Import().messages, Messages{});
    fs::permissions(jazz(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    earlierJazz_ = ReadWholeFile(jazz());
  }

  void SetLibrary(const std::map<std::string, std::string>& playlists) const {
    WriteWholeFile(itunes() / "iTunes Music Library.xml", Library(playlists));
  }
  ImportOutcome Import() const { return marovel::Import(ThisSystemWith(music_.path().u8string())); }
  fs::path itunes() const { return music_.path() / "iTunes"; }
  fs::path jazz() const { return itunes() / "Jazz.m3u"; }

  TempFolder music_;
  std::string earlierJazz_;
};

TEST_F(ReadOnlyFile, OfADeletedPlaylistIsKeptAndCountedAsKept) {
  SetLibrary({{"Rock", "1"}});
  const ImportOutcome outcome = Import();
  EXPECT_EQ(outcome.messages, Messages{});
  EXPECT_EQ(outcome.playlists.removed, 0u);
  EXPECT_EQ(outcome.playlists.staleKept, 1u);
  EXPECT_EQ(ReadWholeFile(jazz()), earlierJazz_);
}

TEST_F(ReadOnlyFile, OfAChangedPlaylistIsKeptWithMessage5) {
  SetLibrary({{"Rock", "1"}, {"Jazz", "2"}});
  const ImportOutcome outcome = Import();
  EXPECT_EQ(outcome.messages, Messages{Message::PlaylistNotWritten});
  EXPECT_EQ(outcome.playlists.failed, 1u);
  EXPECT_EQ(ReadWholeFile(jazz()), earlierJazz_);
}

TEST(OutputFolder, RemovesNoReadOnlyFileButAnyOther) {
  TempFolder folder;
  WriteWholeFile(folder.path() / "mine.m3u", "x\r\n");
  WriteWholeFile(folder.path() / "plugin's.m3u", "y\r\n");
  fs::permissions(folder.path() / "mine.m3u", fs::perms::owner_read);
  platform::SystemError error;
  const auto opened = platform::SystemOutputFiles().Open(folder.path().u8string(), ".lock", kLockWait, error);
  ASSERT_TRUE(opened) << error.text;
  EXPECT_FALSE(opened->Remove("mine.m3u", error));
  EXPECT_EQ(error.code, EACCES);
  EXPECT_TRUE(opened->Remove("plugin's.m3u", error));
  EXPECT_TRUE(fs::exists(folder.path() / "mine.m3u"));
  EXPECT_FALSE(fs::exists(folder.path() / "plugin's.m3u"));
}

// A read-only file that came under a playlist's name after the folder was
// listed is no more the plugin's than one listed: the commit that would
// replace it fails, and it stays as it was.
TEST(OutputFolder, ReplacesNoReadOnlyFileMadeSinceTheListing) {
  TempFolder folder;
  platform::SystemError error;
  const auto opened = platform::SystemOutputFiles().Open(folder.path().u8string(), ".lock", kLockWait, error);
  ASSERT_TRUE(opened) << error.text;
  WriteWholeFile(folder.path() / "mine.m3u", "x\r\n");
  fs::permissions(folder.path() / "mine.m3u", fs::perms::owner_read);
  auto file = opened->Create(error);
  ASSERT_TRUE(file) << error.text;
  ASSERT_TRUE(file->Write("y\r\n", error));
  EXPECT_EQ(file->Commit("mine.m3u", platform::OutputFile::Existing::Replace, error),
            platform::OutputFile::CommitResult::Failed);
  EXPECT_EQ(error.code, EACCES);
  file.reset();
  EXPECT_EQ(ReadWholeFile(folder.path() / "mine.m3u"), "x\r\n");
  std::vector<std::string> names;  // no temporary file left either
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"mine.m3u"});
}

}  // namespace
