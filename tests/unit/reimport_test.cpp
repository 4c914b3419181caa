// Importing again: only what changed is written, the files of playlists gone
// since are removed (only the plugin's own, and only while unchanged), and a
// playlist keeps its file name from one import to the next.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "file_identity.h"
#include "import.h"
#include "import_parts.h"
#include "m3u/record.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;
using Messages = std::vector<Message>;

const std::string kLibraryName = "iTunes Music Library.xml";

struct Playlist {
  std::string name;
  std::string persistentId;  // none when empty
  std::vector<int> tracks;
};

// A library of tracks 1 to 9, at C:\tN.mp3, and `playlists` in this order.
std::string LibraryOf(const std::vector<Playlist>& playlists) {
  std::string library =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Tracks</key><dict>";
  for (int id = 1; id <= 9; ++id) {
    library += "<key>" + std::to_string(id) + "</key><dict><key>Track ID</key><integer>" + std::to_string(id) +
               "</integer><key>Location</key><string>file://localhost/C:/t" + std::to_string(id) +
               ".mp3</string></dict>";
  }
  library += "</dict><key>Playlists</key><array>";
  for (const Playlist& playlist : playlists) {
    library += "<dict><key>Name</key><string>" + playlist.name + "</string>";
    if (!playlist.persistentId.empty())
      library += "<key>Playlist Persistent ID</key><string>" + playlist.persistentId + "</string>";
    library += "<key>Playlist Items</key><array>";
    for (int id : playlist.tracks)
      library += "<dict><key>Track ID</key><integer>" + std::to_string(id) + "</integer></dict>";
    library += "</array></dict>";
  }
  return library + "</array></dict></plist>\n";
}

std::string LinesOf(const std::vector<int>& tracks) {
  std::string lines;
  for (int id : tracks) lines += "C:\\t" + std::to_string(id) + ".mp3\r\n";
  return lines;
}

// The system's files, counting what an import asks of them.
class CountingOutputFiles final : public platform::OutputFiles {
 public:
  std::unique_ptr<platform::OutputFolder> Open(const std::string& folder, std::string_view lockName,
                                               std::chrono::milliseconds lockWait,
                                               platform::SystemError& error) override {
    std::unique_ptr<platform::OutputFolder> opened = platform::SystemOutputFiles().Open(folder, lockName, lockWait,
                                                                                        error);
    return opened ? std::make_unique<CountingFolder>(*this, std::move(opened)) : nullptr;
  }

  int created = 0;  // files opened for writing
  int removed = 0;

 private:
  class CountingFolder final : public platform::OutputFolder {
   public:
    CountingFolder(CountingOutputFiles& owner, std::unique_ptr<platform::OutputFolder> folder)
        : owner_(owner), folder_(std::move(folder)) {}
    bool Holds(std::string_view name) const override { return folder_->Holds(name); }
    std::unique_ptr<platform::OutputFile> Create(platform::SystemError& error) override {
      ++owner_.created;
      return folder_->Create(error);
    }
    std::unique_ptr<platform::FolderFile> Open(std::string_view name) override { return folder_->Open(name); }
    bool Remove(std::string_view name, platform::SystemError& error) override {
      ++owner_.removed;
      return folder_->Remove(name, error);
    }

   private:
    CountingOutputFiles& owner_;
    std::unique_ptr<platform::OutputFolder> folder_;
  };
};

// A music folder whose library can be changed between imports.
class Music {
 public:
  explicit Music(const std::vector<Playlist>& playlists) {
    fs::create_directory(itunes());
    SetLibrary(playlists);
  }

  void SetLibrary(const std::vector<Playlist>& playlists) const { SetLibraryText(LibraryOf(playlists)); }
  void SetLibraryText(const std::string& library) const { WriteWholeFile(itunes() / kLibraryName, library); }

  fs::path itunes() const { return folder_.path() / "iTunes"; }
  fs::path record() const { return itunes() / std::string(m3u::kRecordFileName); }

  ImportOutcome Import(platform::OutputFiles& outputs = platform::SystemOutputFiles(),
                       std::chrono::milliseconds lockWait = kLockWait) const {
    ImportParts parts = PartsOnThisSystem(folder_.path().u8string(), outputs);
    parts.lockWait = lockWait;
    return ::Import(parts);
  }

  Files Playlists() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(itunes())) {
      if (entry.path().extension() == ".m3u") files[entry.path().filename().u8string()] = ReadWholeFile(entry.path());
    }
    return files;
  }

  // The identity of each playlist file, and of the record.
  std::map<std::string, FileIdentity> Identities() const {
    std::map<std::string, FileIdentity> identities;
    for (const auto& entry : fs::directory_iterator(itunes())) {
      const std::string name = entry.path().filename().u8string();
      if (entry.path().extension() == ".m3u" || name == m3u::kRecordFileName)
        identities[name] = IdentityOf(entry.path());
    }
    return identities;
  }

 private:
  TempFolder folder_;
};

const Playlist kRock = {"Rock", "1111111111111111", {1, 2, 3}};
const Playlist kJazz = {"Jazz", "2222222222222222", {4, 5}};
const Playlist kPop = {"Pop", "3333333333333333", {6}};

// Imports `playlists` once, and checks that the import went as a first one does.
void ImportFirst(const Music& music) {
  const ImportOutcome first = music.Import();
  ASSERT_EQ(first.messages, Messages{});
  ASSERT_TRUE(fs::exists(music.record()));
}

// Waits a moment, so that a file written again would get another time stamp.
void LetTheClockMove() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

TEST(Reimport, OfAnUnchangedLibraryOpensNoFileForWritingAndMovesNothing) {
  Music music({kRock, kJazz, kPop, {"No ID", "", {7}}});
  ImportFirst(music);
  const auto before = music.Identities();
  ASSERT_EQ(before.size(), 5u);  // four playlists and the record
  LetTheClockMove();

  CountingOutputFiles outputs;
  const ImportOutcome again = music.Import(outputs);
  EXPECT_EQ(again.messages, Messages{});
  EXPECT_EQ(outputs.created, 0);
  EXPECT_EQ(outputs.removed, 0);
  EXPECT_EQ(again.playlists.written, 0u);
  EXPECT_EQ(again.playlists.unchanged, 4u);
  EXPECT_EQ(music.Identities(), before);
}

TEST(Reimport, OneChangedPlaylistReplacesOnlyItsFile) {
  Music music({kRock, kJazz, kPop});
  ImportFirst(music);
  const auto before = music.Identities();
  LetTheClockMove();
  // The same length, other bytes; then a longer and a shorter playlist.
  for (const std::vector<int>& jazz : std::vector<std::vector<int>>{{4, 6}, {4, 6, 7}, {4}}) {
    music.SetLibrary({kRock, {"Jazz", kJazz.persistentId, jazz}, kPop});
    const ImportOutcome again = music.Import();
    EXPECT_EQ(again.messages, Messages{});
    EXPECT_EQ(again.playlists.written, 1u);
    EXPECT_EQ(again.playlists.unchanged, 2u);
    EXPECT_EQ(music.Playlists().at("Jazz.m3u"), LinesOf(jazz));
    const auto after = music.Identities();
    EXPECT_EQ(after.at("Rock.m3u"), before.at("Rock.m3u"));
    EXPECT_EQ(after.at("Pop.m3u"), before.at("Pop.m3u"));
    EXPECT_NE(after.at("Jazz.m3u"), before.at("Jazz.m3u"));
  }
}

// A long playlist that changes after many blocks that match: what matched is
// copied from the earlier file, a read at a time, before the new bytes, at
// whatever place the change comes.
TEST(Reimport, ALongPlaylistChangedLateIsWrittenWhole) {
  std::vector<int> tracks(40'000);  // 440,000 bytes of lines: several reads and blocks
  for (size_t at = 0; at < tracks.size(); ++at) tracks[at] = static_cast<int>(at % 9) + 1;
  Music music({{"Long", "4444444444444444", tracks}});
  ImportFirst(music);
  for (const size_t changedAt : {size_t{0}, size_t{6'000}, size_t{23'831}, tracks.size() - 1}) {
    std::vector<int> changed = tracks;
    changed[changedAt] = changed[changedAt] % 9 + 1;
    for (const std::vector<int>& now : {changed, std::vector<int>(changed.begin(), changed.begin() + changedAt)}) {
      music.SetLibrary({{"Long", "4444444444444444", now}});
      const ImportOutcome again = music.Import();
      EXPECT_EQ(again.messages, Messages{});
      EXPECT_EQ(again.playlists.written, 1u) << changedAt;
      EXPECT_EQ(music.Playlists().at("Long.m3u"), LinesOf(now)) << changedAt;
      music.SetLibrary({{"Long", "4444444444444444", tracks}});
      ASSERT_EQ(music.Import().playlists.written, 1u);
    }
  }
}

TEST(Reimport, ARenamedPlaylistsOldFileIsRemovedAndItsNewNameWritten) {
  Music music({{"Summer", "4444444444444444", {1, 2}}, kRock});
  ImportFirst(music);
  music.SetLibrary({{"Summer 2026", "4444444444444444", {1, 2}}, kRock});
  const ImportOutcome again = music.Import();
  EXPECT_EQ(again.messages, Messages{});
  EXPECT_EQ(again.playlists.removed, 1u);
  EXPECT_EQ(music.Playlists(), (Files{{"Summer 2026.m3u", LinesOf({1, 2})}, {"Rock.m3u", LinesOf(kRock.tracks)}}));
}

TEST(Reimport, ADeletedPlaylistsFileIsRemoved) {
  Music music({kRock, kJazz, {"Old, no ID", "", {9}}});
  ImportFirst(music);
  music.SetLibrary({kRock});
  const ImportOutcome again = music.Import();
  EXPECT_EQ(again.messages, Messages{});
  EXPECT_EQ(again.playlists.removed, 2u);
  EXPECT_EQ(music.Playlists(), (Files{{"Rock.m3u", LinesOf(kRock.tracks)}}));
  // The record forgets them: a file of that name later is no longer the plugin's.
  WriteWholeFile(music.itunes() / "Jazz.m3u", LinesOf(kJazz.tracks));
  EXPECT_EQ(music.Import().playlists.removed, 0u);
  EXPECT_TRUE(fs::exists(music.itunes() / "Jazz.m3u"));
}

TEST(Reimport, AStaleFileEditedSinceIsKeptAndCounted) {
  Music music({kRock, kJazz});
  ImportFirst(music);
  WriteWholeFile(music.itunes() / "Jazz.m3u", LinesOf(kJazz.tracks) + "C:\\added by hand.mp3\r\n");
  music.SetLibrary({kRock});
  const ImportOutcome again = music.Import();
  EXPECT_EQ(again.messages, Messages{});
  EXPECT_EQ(again.playlists.removed, 0u);
  EXPECT_EQ(again.playlists.staleKept, 1u);
  EXPECT_EQ(music.Playlists().at("Jazz.m3u"), LinesOf(kJazz.tracks) + "C:\\added by hand.mp3\r\n");
  // It is the user's now, and not counted again.
  EXPECT_EQ(music.Import().playlists.staleKept, 0u);
}

TEST(Reimport, AUsersOwnPlaylistFileIsNeverTouched) {
  Music music({kRock});
  WriteWholeFile(music.itunes() / "Mine.m3u", "C:\\mine.mp3\r\n");
  const FileIdentity mine = IdentityOf(music.itunes() / "Mine.m3u");
  ImportFirst(music);
  music.SetLibrary({kJazz});
  EXPECT_EQ(music.Import().messages, Messages{});
  EXPECT_EQ(music.Playlists(), (Files{{"Jazz.m3u", LinesOf(kJazz.tracks)}, {"Mine.m3u", "C:\\mine.mp3\r\n"}}));
  EXPECT_EQ(IdentityOf(music.itunes() / "Mine.m3u"), mine);
}

// Every way a record can be damaged reads as "nothing known": no file is
// removed, and a new record is begun.
TEST(Reimport, ADamagedOrAbsentRecordRemovesNothing) {
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> damages = {
      {"absent", [](const fs::path& record) { fs::remove(record); }},
      {"empty", [](const fs::path& record) { WriteWholeFile(record, ""); }},
      {"cut", [](const fs::path& record) { WriteWholeFile(record, ReadWholeFile(record).substr(0, 100)); }},
      {"edited",
       [](const fs::path& record) {
         std::string text = ReadWholeFile(record);
         text[text.find("Jazz.m3u")] = 'L';
         WriteWholeFile(record, text);
       }},
      {"a folder",
       [](const fs::path& record) {
         fs::remove(record);
         fs::create_directory(record);
       }},
  };
  for (const auto& [damage, doIt] : damages) {
    Music music({kRock, kJazz});
    ImportFirst(music);
    doIt(music.record());
    music.SetLibrary({kRock});
    const ImportOutcome again = music.Import();
    EXPECT_EQ(again.playlists.removed, 0u) << damage;
    EXPECT_TRUE(fs::exists(music.itunes() / "Jazz.m3u")) << damage;
    if (fs::is_regular_file(music.record())) {
      EXPECT_EQ(m3u::ParseRecord(ReadWholeFile(music.record())),
                m3u::PlaylistRecord({{kRock.persistentId, "Rock.m3u", m3u::FingerprintOf(LinesOf(kRock.tracks))}}))
          << damage;
    }
  }
}

TEST(Reimport, AFailedParseRemovesNothingAndKeepsTheEarlierEntries) {
  Music music({kRock, kJazz, kPop});
  ImportFirst(music);
  const std::string earlier = LibraryOf({kRock});
  music.SetLibraryText(earlier.substr(0, earlier.rfind("</array>")));  // cut after Rock
  const ImportOutcome cut = music.Import();
  EXPECT_EQ(cut.messages, Messages{Message::ParseFailed});
  EXPECT_EQ(cut.playlists.removed, 0u);
  EXPECT_EQ(music.Playlists().size(), 3u);
  // The next whole import still knows the others are the plugin's.
  music.SetLibrary({kRock});
  EXPECT_EQ(music.Import().playlists.removed, 2u);
  EXPECT_EQ(music.Playlists(), (Files{{"Rock.m3u", LinesOf(kRock.tracks)}}));
}

TEST(Reimport, NamesNeverChangeHands) {
  // Two of one name: the later one gets " (2)".
  Music music({{"Mix", "5555555555555555", {1}}, {"Mix", "6666666666666666", {2}}});
  ImportFirst(music);
  ASSERT_EQ(music.Playlists(), (Files{{"Mix.m3u", LinesOf({1})}, {"Mix (2).m3u", LinesOf({2})}}));
  // A new "Mix" comes first, and the two old ones swap places: each keeps
  // its file, and the new one takes the next number.
  music.SetLibrary({{"mix", "7777777777777777", {3}},
                    {"Mix", "6666666666666666", {2}},
                    {"Mix", "5555555555555555", {1}},
                    {"Mix", "", {4}}});
  const ImportOutcome again = music.Import();
  EXPECT_EQ(again.messages, Messages{});
  EXPECT_EQ(again.playlists.unchanged, 2u);
  EXPECT_EQ(music.Playlists(), (Files{{"Mix.m3u", LinesOf({1})},
                                      {"Mix (2).m3u", LinesOf({2})},
                                      {"mix (3).m3u", LinesOf({3})},
                                      {"Mix (4).m3u", LinesOf({4})}}));
  // One is renamed, the other two with IDs deleted: their names stay theirs
  // for this import, so a new "Mix" takes the first name no ID holds, that
  // of the deleted playlist without one; and keeps it from then on.
  music.SetLibrary({{"Other", "5555555555555555", {1}}, {"Mix", "8888888888888888", {5}}});
  const ImportOutcome renamed = music.Import();
  EXPECT_EQ(renamed.messages, Messages{});
  EXPECT_EQ(renamed.playlists.removed, 3u);
  EXPECT_EQ(music.Playlists(), (Files{{"Other.m3u", LinesOf({1})}, {"Mix (4).m3u", LinesOf({5})}}));
  EXPECT_EQ(music.Import().playlists.unchanged, 2u);
  EXPECT_EQ(music.Playlists(), (Files{{"Other.m3u", LinesOf({1})}, {"Mix (4).m3u", LinesOf({5})}}));
}

// Sorted keys put the persistent ID after the items, and the playlists
// before the tracks: such a playlist is named at the end, every key known.
TEST(Reimport, APlaylistHeldForTheTracksKeepsItsNameToo) {
  const auto sortedLibrary = [](const std::string& firstId) {
    return "<plist><dict><key>Playlists</key><array>"
           "<dict><key>Name</key><string>Mix</string><key>Playlist Items</key><array>"
           "<dict><key>Track ID</key><integer>1</integer></dict></array>"
           "<key>Playlist Persistent ID</key><string>" +
           firstId +
           "</string></dict>"
           "<dict><key>Name</key><string>Mix</string><key>Playlist Items</key><array>"
           "<dict><key>Track ID</key><integer>2</integer></dict></array>"
           "<key>Playlist Persistent ID</key><string>BBBB</string></dict></array>"
           "<key>Tracks</key><dict><key>1</key><dict><key>Location</key><string>file:///C:/t1.mp3</string></dict>"
           "<key>2</key><dict><key>Location</key><string>file:///C:/t2.mp3</string></dict></dict></dict></plist>";
  };
  Music music({});
  music.SetLibraryText(sortedLibrary("AAAA"));
  ImportFirst(music);
  ASSERT_EQ(music.Playlists(), (Files{{"Mix.m3u", LinesOf({1})}, {"Mix (2).m3u", LinesOf({2})}}));
  music.SetLibraryText(sortedLibrary("CCCC"));  // the first is another playlist now
  EXPECT_EQ(music.Import().messages, Messages{});
  EXPECT_EQ(music.Playlists(), (Files{{"Mix (2).m3u", LinesOf({2})}, {"Mix (3).m3u", LinesOf({1})}}));
}

// Whatever the library holds, the record written reads back whole: an ID
// given to two playlists, or kept from a failed parse beside its new entry.
TEST(Reimport, TheRecordWrittenAlwaysReadsBack) {
  Music music({{"One", "9999999999999999", {1}}, {"Two", "9999999999999999", {2}}});
  ImportFirst(music);
  ASSERT_TRUE(m3u::ParseRecord(ReadWholeFile(music.record())));
  // Renamed, then a failed parse: the old file's entry stays, without the ID.
  const std::string renamed = LibraryOf({{"Uno", "9999999999999999", {1}}, {"Two", "", {2}}});
  music.SetLibraryText(renamed.substr(0, renamed.rfind("</array>")));
  EXPECT_EQ(music.Import().messages, Messages{Message::ParseFailed});
  ASSERT_TRUE(m3u::ParseRecord(ReadWholeFile(music.record())));
  music.SetLibrary({{"Uno", "9999999999999999", {1}}});
  EXPECT_EQ(music.Import().playlists.removed, 2u);  // One.m3u and Two.m3u, both still known
  EXPECT_EQ(music.Playlists(), (Files{{"Uno.m3u", LinesOf({1})}}));
  ASSERT_TRUE(m3u::ParseRecord(ReadWholeFile(music.record())));
}

TEST(Reimport, TwoImportsAtOnceIntoOneFolderBothEndWithoutAMessage) {
  std::vector<Playlist> playlists;
  for (int at = 0; at < 200; ++at) playlists.push_back({"P" + std::to_string(at), "", {1 + at % 9, 2}});
  Music music(playlists);
  Music alone(playlists);
  ASSERT_EQ(alone.Import().messages, Messages{});

  ImportOutcome first, second;
  std::thread other([&] { first = music.Import(); });
  second = music.Import();
  other.join();
  EXPECT_EQ(first.messages, Messages{});
  EXPECT_EQ(second.messages, Messages{});
  EXPECT_EQ(first.playlists.written + second.playlists.written, playlists.size());
  EXPECT_EQ(music.Playlists(), alone.Playlists());
  EXPECT_EQ(ReadWholeFile(music.record()), ReadWholeFile(alone.record()));
  // Nothing else is left: no temporary file.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(music.itunes()))
    files += entry.is_regular_file() && entry.path().filename() != m3u::kLockFileName;  // Windows' alone
  EXPECT_EQ(files, playlists.size() + 2);  // the library and the record
}

TEST(Reimport, AnImportThatCannotHaveTheFolderInTimeWritesNothing) {
  Music music({kRock});
  platform::SystemError error;
  const auto held = platform::SystemOutputFiles().Open(music.itunes().u8string(), m3u::kLockFileName,
                                                       std::chrono::milliseconds(0), error);
  ASSERT_TRUE(held) << error.text;
  const auto start = std::chrono::steady_clock::now();
  const ImportOutcome waited = music.Import(platform::SystemOutputFiles(), std::chrono::milliseconds(200));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(waited.messages, Messages{Message::PlaylistNotWritten});
  ASSERT_EQ(waited.failures.size(), 1u);
  EXPECT_EQ(waited.failures[0].fileName, m3u::kLockFileName);
  EXPECT_EQ(music.Playlists(), Files{});
  EXPECT_FALSE(fs::exists(music.record()));
}

}  // namespace
