// A playlist never gets a name that is the short (8.3) name of another
// entry of its folder: Windows would open that entry through it, so the
// playlist's lines would go into a user's file, and the user's file would
// go when the playlist did. Here on a folder held in memory with the short
// names NTFS would give; tests/windows/ has Windows' (Wine's) own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scripted_system.h"
#include "temp_folder.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;
using marovel::Message;

namespace fs = std::filesystem;

namespace {

using Files = ScriptedSystem::Files;

const std::string kUsersFile = "My own long list.m3u";
const std::string kUsersLines = "C:\\mine.mp3\r\n";

// One playlist of track 1, at C:\a.mp3.
std::string LibraryWith(const std::string& name, const std::string& persistentId) {
  return "<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key><string>C:/a.mp3</string>"
         "</dict></dict><key>Playlists</key><array><dict><key>Name</key><string>" +
         name + "</string><key>Playlist Persistent ID</key><string>" + persistentId +
         "</string><key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict></array>"
         "</dict></array></dict></plist>";
}

class ShortNameOfAnother : public testing::Test {
 protected:
  ShortNameOfAnother() {
    fs::create_directory(music_.path() / "iTunes");
    outputs_.AddFolder(folder_);
  }

  void SetLibrary(const std::string& library) const {
    WriteWholeFile(music_.path() / "iTunes" / "iTunes Music Library.xml", library);
  }
  ImportOutcome Import() { return marovel::Import(ThisSystemWith(music_.path().u8string(), outputs_)); }
  // The user's file, whose short name is MYOWNL~1.M3U.
  void AddTheUsersFile() {
    outputs_.AddFile(outputs_.Join(folder_, kUsersFile), kUsersLines);
    outputs_.SetShortName(outputs_.Join(folder_, kUsersFile), "MYOWNL~1.M3U");
  }
  Files Playlists() const {
    Files playlists;
    for (const auto& [name, bytes] : outputs_.FilesIn(folder_)) {
      if (fs::path(name).extension() == ".m3u") playlists.emplace(name, bytes);
    }
    return playlists;
  }

  TempFolder music_;
  // The playlists' folder, held in memory: the library is read from the disk.
  const std::string folder_ = (music_.path() / "iTunes").u8string();
  ScriptedSystem outputs_;
};

TEST_F(ShortNameOfAnother, IsTakenIgnoringCase) {
  AddTheUsersFile();
  SetLibrary(LibraryWith("myownl~1", "AAAAAAAAAAAAAAAA"));
  EXPECT_EQ(Import().messages, std::vector<Message>{});
  EXPECT_EQ(Playlists(), (Files{{kUsersFile, kUsersLines}, {"myownl~1 (2).m3u", "C:\\a.mp3\r\n"}}));
}

TEST_F(ShortNameOfAnother, IsNoLongerHeldForThePlaylistTheRecordGaveItTo) {
  // The plugin wrote MYOWNL~1.m3u; the user removed it and made a file whose
  // short name it now is. The playlist moves on, and the user's file stays.
  SetLibrary(LibraryWith("MYOWNL~1", "AAAAAAAAAAAAAAAA"));
  ASSERT_EQ(Import().messages, std::vector<Message>{});
  ASSERT_TRUE(outputs_.IsFileThere(outputs_.Join(folder_, "MYOWNL~1.m3u")));
  outputs_.RemoveEntry(outputs_.Join(folder_, "MYOWNL~1.m3u"));
  AddTheUsersFile();
  EXPECT_EQ(Import().messages, std::vector<Message>{});
  EXPECT_EQ(Playlists(), (Files{{kUsersFile, kUsersLines}, {"MYOWNL~1 (2).m3u", "C:\\a.mp3\r\n"}}));
  // Deleted, the playlist takes its own file with it, and only that.
  SetLibrary(LibraryWith("Other", "BBBBBBBBBBBBBBBB"));
  EXPECT_EQ(Import().messages, std::vector<Message>{});
  EXPECT_EQ(Playlists(), (Files{{kUsersFile, kUsersLines}, {"Other.m3u", "C:\\a.mp3\r\n"}}));
}

}  // namespace
