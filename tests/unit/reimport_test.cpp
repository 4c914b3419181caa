// Importing again: only what changed is written, the files of playlists gone
// since are removed (only the plugin's own, and only while unchanged), and a
// playlist keeps its file name from one import to the next.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "import.h"
#include "m3u/record.h"
#include "nine_track_library.h"
#include "platform/temporary_file_name.h"
#include "scripted_system.h"
#include "temp_folder.h"
#include "test_thread.h"
#include "this_system.h"

using marovel::ImportOutcome;
using marovel::kLockWait;
using marovel::Message;

namespace fs = std::filesystem;

namespace {

using Files = ScriptedSystem::Files;
using Messages = std::vector<Message>;

const std::string kLibraryName = "iTunes Music Library.xml";

// What a refusing system says: a full disk, a file a player holds open, a
// sharing violation, an I/O error.
const platform::SystemError kRefused = {28, "refused"};

// A music folder of a scripted system, whose library can be changed between
// imports; every call of an import logged, and any of them failed, by the
// script of its system.
class Music {
 public:
  explicit Music(const std::vector<Playlist>& playlists) {
    system_.AddFolder(itunes());
    SetLibrary(playlists);
  }

  void SetLibrary(const std::vector<Playlist>& playlists) { SetLibraryText(LibraryOf(playlists)); }
  void SetLibraryText(const std::string& library) { Write(kLibraryName, library); }

  ScriptedSystem& system() { return system_; }
  std::string itunes() const { return system_.Join(kMusicFolder(), "iTunes"); }
  std::string InITunes(std::string_view name) const { return system_.Join(itunes(), name); }
  std::string record() const { return InITunes(m3u::kRecordFileName); }

  // A file of the iTunes folder, as another program writes it.
  void Write(std::string_view name, const std::string& bytes) { system_.AddFile(InITunes(name), bytes); }
  bool Has(std::string_view name) const { return system_.IsFileThere(InITunes(name)); }
  std::string Read(std::string_view name) const { return system_.BytesOf(InITunes(name)).value_or(""); }

  // The file names the record lists; none when it does not read back.
  std::optional<std::set<std::string>> RecordedNames() const {
    const std::optional<m3u::PlaylistRecord> read = m3u::ParseRecord(Read(m3u::kRecordFileName));
    if (!read) return std::nullopt;
    std::set<std::string> names;
    for (const m3u::RecordEntry& entry : *read) names.insert(entry.fileName);
    return names;
  }

  // One import, its calls alone in the log.
  ImportOutcome Import() {
    system_.ClearLog();
    return marovel::Import(system_.System(kMusicFolder()));
  }

  // Every file of the iTunes folder, the library's and the record's too.
  Files AllFiles() const { return system_.FilesIn(itunes()); }
  // The folder's files as they are in `files`, and no other.
  void SetAllFiles(const Files& files) {
    for (const auto& [name, bytes] : AllFiles()) system_.RemoveEntry(InITunes(name));
    for (const auto& [name, bytes] : files) Write(name, bytes);
  }
  Files Playlists() const { return PlaylistFilesIn(AllFiles()); }

  // The playlist files among `files`.
  static Files PlaylistFilesIn(const Files& files) {
    Files playlists;
    for (const auto& [name, bytes] : files) {
      if (fs::u8path(name).extension() == ".m3u") playlists.emplace(name, bytes);
    }
    return playlists;
  }

  // The files moved into place by the last import, by name.
  std::multiset<std::string> Committed() const {
    const std::vector<std::string> names = system_.Asked(Call::Commit);
    return {names.begin(), names.end()};
  }

 private:
  static std::string kMusicFolder() {
    return platform::SystemPathStyle() == platform::PathStyle::Windows ? "C:\\Users\\taro\\Music" : "/home/taro/Music";
  }

  ScriptedSystem system_;
};

const Playlist kRock = {"Rock", "1111111111111111", {1, 2, 3}};
const Playlist kJazz = {"Jazz", "2222222222222222", {4, 5}};
const Playlist kPop = {"Pop", "3333333333333333", {6}};

// Imports `playlists` once, and checks that the import went as a first one does.
void ImportFirst(Music& music) {
  const ImportOutcome first = music.Import();
  ASSERT_EQ(first.messages, Messages{});
  ASSERT_TRUE(music.Has(m3u::kRecordFileName));
}

TEST(Reimport, OfAnUnchangedLibraryOpensNoFileForWritingAndMovesNothing) {
  Music music({kRock, kJazz, kPop, {"No ID", "", {7}}});
  ImportFirst(music);
  const Files before = music.AllFiles();
  ASSERT_EQ(music.Playlists().size(), 4u);

  const ImportOutcome again = music.Import();
  EXPECT_EQ(again.messages, Messages{});
  EXPECT_EQ(music.system().Count(Call::Create), 0u);
  EXPECT_EQ(music.system().Count(Call::Commit), 0u);
  EXPECT_EQ(music.system().Count(Call::Remove), 0u);
  EXPECT_EQ(again.playlists.written, 0u);
  EXPECT_EQ(again.playlists.unchanged, 4u);
  EXPECT_EQ(music.AllFiles(), before);
}

TEST(Reimport, OneChangedPlaylistReplacesOnlyItsFile) {
  Music music({kRock, kJazz, kPop});
  ImportFirst(music);
  // The same length, other bytes; then a longer and a shorter playlist.
  for (const std::vector<int>& jazz : std::vector<std::vector<int>>{{4, 6}, {4, 6, 7}, {4}}) {
    music.SetLibrary({kRock, {"Jazz", kJazz.persistentId, jazz}, kPop});
    const ImportOutcome again = music.Import();
    EXPECT_EQ(again.messages, Messages{});
    EXPECT_EQ(again.playlists.written, 1u);
    EXPECT_EQ(again.playlists.unchanged, 2u);
    EXPECT_EQ(music.Playlists().at("Jazz.m3u"), LinesOf(jazz));
    const std::multiset<std::string> moved = music.Committed();
    EXPECT_EQ(moved.count("Rock.m3u"), 0u);
    EXPECT_EQ(moved.count("Pop.m3u"), 0u);
    EXPECT_EQ(moved.count("Jazz.m3u"), 1u);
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
  music.Write("Jazz.m3u", LinesOf(kJazz.tracks));
  EXPECT_EQ(music.Import().playlists.removed, 0u);
  EXPECT_TRUE(music.Has("Jazz.m3u"));
}

TEST(Reimport, AStaleFileEditedSinceIsKeptAndCounted) {
  Music music({kRock, kJazz});
  ImportFirst(music);
  music.Write("Jazz.m3u", LinesOf(kJazz.tracks) + "C:\\added by hand.mp3\r\n");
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
  music.Write("Mine.m3u", "C:\\mine.mp3\r\n");
  ImportFirst(music);
  EXPECT_EQ(music.Committed().count("Mine.m3u"), 0u);
  music.SetLibrary({kJazz});
  EXPECT_EQ(music.Import().messages, Messages{});
  EXPECT_EQ(music.Playlists(), (Files{{"Jazz.m3u", LinesOf(kJazz.tracks)}, {"Mine.m3u", "C:\\mine.mp3\r\n"}}));
  EXPECT_EQ(music.Committed().count("Mine.m3u"), 0u);
  EXPECT_EQ(music.system().Asked(Call::Remove), std::vector<std::string>{"Rock.m3u"});
}

// Every way a record can be damaged reads as "nothing known": no file is
// removed, and a new record is begun.
TEST(Reimport, ADamagedOrAbsentRecordRemovesNothing) {
  const std::vector<std::pair<const char*, std::function<void(Music&)>>> damages = {
      {"absent", [](Music& music) { music.system().RemoveEntry(music.record()); }},
      {"empty", [](Music& music) { music.Write(m3u::kRecordFileName, ""); }},
      {"cut", [](Music& music) { music.Write(m3u::kRecordFileName, music.Read(m3u::kRecordFileName).substr(0, 100)); }},
      {"edited",
       [](Music& music) {
         std::string text = music.Read(m3u::kRecordFileName);
         text[text.find("Jazz.m3u")] = 'L';
         music.Write(m3u::kRecordFileName, text);
       }},
      {"a folder",
       [](Music& music) {
         music.system().RemoveEntry(music.record());
         music.system().AddFolder(music.record());
       }},
  };
  for (const auto& [damage, doIt] : damages) {
    Music music({kRock, kJazz});
    ImportFirst(music);
    doIt(music);
    music.SetLibrary({kRock});
    const ImportOutcome again = music.Import();
    EXPECT_EQ(again.playlists.removed, 0u) << damage;
    EXPECT_TRUE(music.Has("Jazz.m3u")) << damage;
    if (music.Has(m3u::kRecordFileName)) {
      EXPECT_EQ(m3u::ParseRecord(music.Read(m3u::kRecordFileName)),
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
  // One is renamed, the other two with IDs and the one without deleted:
  // their names stay theirs for this import, the one without an ID's by its
  // place, so a new "Mix" takes the first name none holds; and keeps it from
  // then on.
  music.SetLibrary({{"Other", "5555555555555555", {1}}, {"Mix", "8888888888888888", {5}}});
  const ImportOutcome renamed = music.Import();
  EXPECT_EQ(renamed.messages, Messages{});
  EXPECT_EQ(renamed.playlists.removed, 4u);
  EXPECT_EQ(music.Playlists(), (Files{{"Other.m3u", LinesOf({1})}, {"Mix (5).m3u", LinesOf({5})}}));
  EXPECT_EQ(music.Import().playlists.unchanged, 2u);
  EXPECT_EQ(music.Playlists(), (Files{{"Other.m3u", LinesOf({1})}, {"Mix (5).m3u", LinesOf({5})}}));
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
  ASSERT_TRUE(m3u::ParseRecord(music.Read(m3u::kRecordFileName)));
  // Renamed, then a failed parse: the old file's entry stays, without the ID.
  const std::string renamed = LibraryOf({{"Uno", "9999999999999999", {1}}, {"Two", "", {2}}});
  music.SetLibraryText(renamed.substr(0, renamed.rfind("</array>")));
  EXPECT_EQ(music.Import().messages, Messages{Message::ParseFailed});
  ASSERT_TRUE(m3u::ParseRecord(music.Read(m3u::kRecordFileName)));
  music.SetLibrary({{"Uno", "9999999999999999", {1}}});
  EXPECT_EQ(music.Import().playlists.removed, 2u);  // One.m3u and Two.m3u, both still known
  EXPECT_EQ(music.Playlists(), (Files{{"Uno.m3u", LinesOf({1})}}));
  ASSERT_TRUE(m3u::ParseRecord(music.Read(m3u::kRecordFileName)));
}

// A music folder on the disk, for what only the system's own lock shows:
// two imports at once, and the wait for one.
class DiskMusic {
 public:
  explicit DiskMusic(const std::vector<Playlist>& playlists) {
    fs::create_directory(itunes());
    WriteWholeFile(itunes() / kLibraryName, LibraryOf(playlists));
  }

  fs::path itunes() const { return folder_.path() / "iTunes"; }
  ImportOutcome Import(std::chrono::milliseconds lockWait = kLockWait) const {
    marovel::ImportOptions options;
    options.lockWait = lockWait;
    return marovel::Import(platform::ThisSystem(folder_.path().u8string()), options);
  }
  // Every file of the iTunes folder but Windows' lock file.
  Files AllFiles() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(itunes())) {
      const std::string name = entry.path().filename().u8string();
      if (name != m3u::kLockFileName) files[name] = entry.is_regular_file() ? ReadWholeFile(entry.path()) : "(folder)";
    }
    return files;
  }

 private:
  TempFolder folder_;
};

TEST(Reimport, TwoImportsAtOnceIntoOneFolderBothEndWithoutAMessage) {
  std::vector<Playlist> playlists;
  for (int at = 0; at < 200; ++at) playlists.push_back({"P" + std::to_string(at), "", {1 + at % 9, 2}});
  DiskMusic music(playlists);
  Music alone(playlists);
  ASSERT_EQ(alone.Import().messages, Messages{});

  ImportOutcome first, second;
  TestThread other([&] { first = music.Import(); });
  second = music.Import();
  other.Join();
  EXPECT_EQ(first.messages, Messages{});
  EXPECT_EQ(second.messages, Messages{});
  EXPECT_EQ(first.playlists.written + second.playlists.written, playlists.size());
  // The library, the playlists and the record, as one import alone leaves
  // them; nothing else, no temporary file.
  EXPECT_EQ(music.AllFiles(), alone.AllFiles());
}

TEST(Reimport, AnImportThatCannotHaveTheFolderInTimeWritesNothing) {
  DiskMusic music({kRock});
  const Files before = music.AllFiles();
  platform::SystemError error;
  const auto held = platform::SystemOutputFiles().Open(music.itunes().u8string(), m3u::kLockFileName,
                                                       std::chrono::milliseconds(0), error);
  ASSERT_TRUE(held) << error.text;
  const auto start = std::chrono::steady_clock::now();
  const ImportOutcome waited = music.Import(std::chrono::milliseconds(200));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(waited.messages, Messages{Message::PlaylistNotWritten});
  ASSERT_EQ(waited.failures.size(), 1u);
  EXPECT_EQ(waited.failures[0].fileName, m3u::kLockFileName);
  EXPECT_EQ(music.AllFiles(), before);
}

// A renamed playlist whose new file cannot be written keeps its old one,
// until an import writes the new one; a deleted playlist's file still goes.
struct RenameFailure {
  const char* name;
  std::string newName;                                                // Summer's
  std::function<void(Music&)> makeItFail;                             // before the import
};

void PrintTo(const RenameFailure& failure, std::ostream* out) { *out << failure.name; }

class RenamedPlaylistsNewFileFails : public testing::TestWithParam<RenameFailure> {};

TEST_P(RenamedPlaylistsNewFileFails, KeepsItsOldFileUntilTheNewOneIsWritten) {
  const std::string summerId = "4444444444444444";
  Music music({{"Summer", summerId, {1, 2}}, kRock, kJazz, {"No ID", "", {7}}});
  ImportFirst(music);
  const Files before = music.Playlists();
  // Twice, so that the old file stays known through a failed import.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string where = "attempt " + std::to_string(attempt);
    music.SetLibrary({{GetParam().newName, summerId, {1, 2}}, kRock, {"No ID renamed", "", {7}}});
    GetParam().makeItFail(music);
    const ImportOutcome failed = music.Import();
    EXPECT_EQ(failed.messages, Messages{Message::PlaylistNotWritten}) << where;
    const Files after = music.Playlists();
    EXPECT_EQ(after.count("Summer.m3u") ? after.at("Summer.m3u") : "(none)", before.at("Summer.m3u")) << where;
    // The playlist without an ID has a file, the old or the new one.
    EXPECT_EQ(after.count("No ID.m3u") + after.count("No ID renamed.m3u"), 1u) << where;
    EXPECT_EQ(after.count("Jazz.m3u"), 0u) << where;  // deleted: its ID is in no playlist now
    ASSERT_TRUE(music.RecordedNames()) << where;
    EXPECT_EQ(music.RecordedNames()->count("Summer.m3u"), 1u) << where;
  }
  // Once the file can be written.
  music.system().RemoveEntry(music.InITunes("Summer 2026.m3u"));
  music.system().ClearFaults();
  music.SetLibrary({{"Summer 2026", summerId, {1, 2}}, kRock, {"No ID renamed", "", {7}}});
  const ImportOutcome written = music.Import();
  EXPECT_EQ(written.messages, Messages{});
  EXPECT_EQ(music.Playlists(), (Files{{"Summer 2026.m3u", LinesOf({1, 2})},
                                      {"Rock.m3u", LinesOf(kRock.tracks)},
                                      {"No ID renamed.m3u", LinesOf({7})}}));
  EXPECT_EQ(music.RecordedNames(), (std::set<std::string>{"No ID renamed.m3u", "Rock.m3u", "Summer 2026.m3u"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenamedPlaylistsNewFileFails,
    testing::Values(RenameFailure{"FolderInTheWay", "Summer 2026",
                                  [](Music& music) { music.system().AddFolder(music.InITunes("Summer 2026.m3u")); }},
                    RenameFailure{"DiskFull", "Summer 2026",
                                  [](Music& music) { music.system().Fail(Call::Create, kRefused); }},
                    // More than NTFS (255 UTF-16 units) or Linux (255 bytes) holds.
                    RenameFailure{"NameTooLong", std::string(300, 'n'), [](Music&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Playlists without a persistent ID keep their files by their places among
// those of their names: an unchanged library, whatever its mix, writes nothing.
TEST(Reimport, PlaylistsWithoutAnIdKeepTheirFilesWhenNothingChanged) {
  Music music({{"Rock", "1111111111111111", {1}}, {"Rock", "2222222222222222", {2}}});
  ImportFirst(music);
  // Rock.m3u is the deleted one's until this import ends.
  const std::vector<Playlist> library = {
      {"Rock", "2222222222222222", {2}}, {"Rock", "", {3}}, {"rock", "", {4}}, {"Jazz", "", {5}}, {"Rock", "", {6}}};
  music.SetLibrary(library);
  const ImportOutcome second = music.Import();
  EXPECT_EQ(second.messages, Messages{});
  EXPECT_EQ(second.playlists.removed, 1u);
  const Files expected = {{"Rock (2).m3u", LinesOf({2})},
                          {"Rock (3).m3u", LinesOf({3})},
                          {"rock (4).m3u", LinesOf({4})},
                          {"Jazz.m3u", LinesOf({5})},
                          {"Rock (5).m3u", LinesOf({6})}};
  EXPECT_EQ(music.Playlists(), expected);
  const Files before = music.AllFiles();
  for (int again = 0; again < 2; ++again) {
    const ImportOutcome unchanged = music.Import();
    EXPECT_EQ(unchanged.messages, Messages{});
    EXPECT_EQ(music.system().Count(Call::Create), 0u);
    EXPECT_EQ(music.system().Count(Call::Commit), 0u);
    EXPECT_EQ(music.system().Count(Call::Remove), 0u);
    EXPECT_EQ(unchanged.playlists.unchanged, library.size());
    EXPECT_EQ(music.AllFiles(), before);
  }
  EXPECT_EQ(music.Playlists(), expected);
}

// What the writer writes, the reader reads: names up to what file systems
// take are recorded, longer ones (which can have no file) are not.
TEST(Reimport, TheRecordOfPlaylistNamesOfEveryLengthReadsBack) {
  const std::string kana = "\xE3\x81\x82";      // 3 bytes, one UTF-16 unit
  const std::string pair = "\xF0\x9F\x8E\xB5";  // 4 bytes, two units
  std::vector<Playlist> playlists = {{"Short", "5555555555555555", {1}}};
  std::vector<std::string> names;
  for (const size_t length : {1, 250, 251, 252, 300, 70'000}) names.push_back(std::string(length, 'n'));
  for (const size_t length : {84, 85, 86, 251, 252}) {
    std::string name;
    for (size_t at = 0; at < length; ++at) name += kana;
    names.push_back(name);
  }
  names.push_back([&] {
    std::string name;
    for (int at = 0; at < 126; ++at) name += pair;
    return name;  // 252 units: 256 with ".m3u"
  }());
  for (size_t at = 0; at < names.size(); ++at) playlists.push_back({names[at], "6" + std::to_string(1000 + at), {2}});
  Music music(playlists);
  music.Import();
  const std::optional<std::set<std::string>> recorded = music.RecordedNames();
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->count("Short.m3u"), 1u);
  for (const std::string& name : names) {
    const std::string fileName = name + ".m3u";
    EXPECT_EQ(recorded->count(fileName), m3u::IsPlaylistFileNameForm(fileName) ? 1u : 0u) << fileName.size();
  }
  playlists.erase(playlists.begin());  // Short is deleted: the record read back says it was the plugin's
  music.SetLibrary(playlists);
  EXPECT_EQ(music.Import().playlists.removed, 1u);
  EXPECT_FALSE(music.Has("Short.m3u"));
  EXPECT_TRUE(music.RecordedNames());
}

// A stale file whose removal is refused stays the plugin's, to be removed
// by a later import; until then, editing it makes it the user's.
struct StaleCase {
  const char* name;
  std::vector<Playlist> library;  // after Rock and Jazz
};

void PrintTo(const StaleCase& stale, std::ostream* out) { *out << stale.name; }

class StaleFileNotRemoved : public testing::TestWithParam<StaleCase> {};

TEST_P(StaleFileNotRemoved, StaysInTheRecordUntilRemoved) {
  for (const bool edited : {false, true}) {
    Music music({kRock, kJazz});
    ImportFirst(music);
    music.SetLibrary(GetParam().library);
    music.system().Fail(Call::Remove, kRefused);
    for (int refused = 0; refused < 2; ++refused) {
      const ImportOutcome kept = music.Import();
      EXPECT_EQ(kept.messages, Messages{});
      EXPECT_EQ(kept.playlists.removed, 0u);
      EXPECT_EQ(music.system().Count(Call::Remove), 1u);
      EXPECT_EQ(music.Playlists().at("Jazz.m3u"), LinesOf(kJazz.tracks));
      ASSERT_TRUE(music.RecordedNames());
      EXPECT_EQ(music.RecordedNames()->count("Jazz.m3u"), 1u);
    }
    music.system().ClearFaults();
    if (edited) music.Write("Jazz.m3u", "C:\\mine.mp3\r\n");
    const ImportOutcome later = music.Import();
    EXPECT_EQ(later.messages, Messages{});
    EXPECT_EQ(later.playlists.removed, edited ? 0u : 1u);
    EXPECT_EQ(later.playlists.staleKept, edited ? 1u : 0u);
    EXPECT_EQ(music.Has("Jazz.m3u"), edited);
    EXPECT_EQ(music.RecordedNames()->count("Jazz.m3u"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleFileNotRemoved,
                         testing::Values(StaleCase{"Deleted", {kRock}},
                                         StaleCase{"Renamed", {kRock, {"Jazz 2", kJazz.persistentId, {4, 5}}}},
                                         StaleCase{"RenamedWithoutId", {kRock, {"Jazz 2", "", {4, 5}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A library without a "Playlists" array is reset or damaged: nothing is
// removed, and the record still knows every file. An empty array is a
// library whose every playlist was deleted.
struct NoPlaylists {
  const char* name;
  std::string library;
};

void PrintTo(const NoPlaylists& library, std::ostream* out) { *out << library.name; }

class LibraryWithoutPlaylists : public testing::TestWithParam<NoPlaylists> {};

TEST_P(LibraryWithoutPlaylists, RemovesNothing) {
  Music music({kRock, kJazz});
  ImportFirst(music);
  const Files before = music.Playlists();
  music.SetLibraryText(GetParam().library);
  const ImportOutcome reset = music.Import();
  EXPECT_EQ(reset.messages, Messages{});
  EXPECT_EQ(reset.playlists.removed, 0u);
  EXPECT_EQ(music.Playlists(), before);
  EXPECT_EQ(music.RecordedNames(), (std::set<std::string>{"Jazz.m3u", "Rock.m3u"}));
  music.SetLibrary({kRock});
  EXPECT_EQ(music.Import().playlists.removed, 1u);
  music.SetLibrary({});
  EXPECT_EQ(music.Import().playlists.removed, 1u);
  EXPECT_EQ(music.Playlists(), Files{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryWithoutPlaylists,
    testing::Values(NoPlaylists{"TracksOnly", LibraryOf({}).substr(0, LibraryOf({}).find("<key>Playlists</key>")) +
                                                  "</dict></plist>\n"},
                    NoPlaylists{"AnEmptyDictionary", "<plist version=\"1.0\"><dict></dict></plist>\n"},
                    NoPlaylists{"AnArrayUnderAnotherKey",
                                "<plist version=\"1.0\"><dict><key>Tracks</key><dict></dict>"
                                "<key>Playlist Folders</key><array></array></dict></plist>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- What an import stopped at any moment leaves ---------------------------

std::vector<Playlist> Named(const char* prefix, const std::vector<Playlist>& playlists) {
  std::vector<Playlist> named = playlists;
  for (Playlist& playlist : named) playlist.name = prefix + playlist.name;
  return named;
}

// An import of renamed playlists stopped after each of its moves and
// removals in turn (the folder as it stood then: what a kill at that moment
// leaves; temporary files go at the next import's start); then the next
// import of a library that kept only some of them, renamed again: it leaves
// just their files, whatever the moment.
TEST(StoppedImport, LeavesNoFileTheNextImportCannotRemove) {
  const std::vector<Playlist> base = {kRock, kJazz, kPop, {"Mix", "", {1}}, {"Mix", "", {2}}, {"Solo", "", {8}}};
  Music music(Named("", base));
  ASSERT_EQ(music.Import().messages, Messages{});

  music.SetLibrary(Named("New ", base));
  std::vector<Files> moments;
  const auto noteTheMoment = [&music, &moments] { moments.push_back(music.AllFiles()); };
  music.system().After(Call::Commit, noteTheMoment);
  music.system().After(Call::Remove, noteTheMoment);
  ASSERT_EQ(music.Import().messages, Messages{});
  ASSERT_GT(moments.size(), base.size());  // each move, each removal, the records
  const std::vector<Playlist> later = {{"Later Rock", kRock.persistentId, {1, 2, 3}}, {"Later", "", {2}}};
  Files expected;
  for (const Playlist& playlist : later) expected[playlist.name + ".m3u"] = LinesOf(playlist.tracks);
  for (size_t at = 0; at < moments.size(); ++at) {
    for (const bool libraryAsItWas : {false, true}) {
      Music next({});
      next.SetAllFiles(moments[at]);
      // The library the stopped import read, imported whole: every playlist has its file.
      next.SetLibrary(Named("New ", base));
      if (libraryAsItWas) {
        EXPECT_EQ(next.Import().messages, Messages{}) << "stopped at " << at;
        EXPECT_EQ(next.Playlists().size(), base.size()) << "stopped at " << at;
      }
      next.SetLibrary(later);
      EXPECT_EQ(next.Import().messages, Messages{}) << "stopped at " << at;
      EXPECT_EQ(next.Playlists(), expected) << "stopped at " << at;
    }
  }
}

// The record cannot be written ahead of the moves: nothing is moved, so no
// file is left that no record names, and the import shows message 5.
struct RecordAheadFailure {
  const char* name;
  std::function<void(Music&)> makeItFail;
};

void PrintTo(const RecordAheadFailure& failure, std::ostream* out) { *out << failure.name; }

class RecordNotWrittenAhead : public testing::TestWithParam<RecordAheadFailure> {};

TEST_P(RecordNotWrittenAhead, MovesNothing) {
  Music music({kRock});
  ImportFirst(music);
  music.SetLibrary({kRock, {"New", "", {5}}});
  GetParam().makeItFail(music);
  const ImportOutcome refused = music.Import();
  EXPECT_EQ(refused.messages, Messages{Message::PlaylistNotWritten});
  ASSERT_FALSE(refused.failures.empty());
  EXPECT_EQ(refused.failures[0].fileName, m3u::kRecordFileName);
  EXPECT_EQ(music.Playlists(), (Files{{"Rock.m3u", LinesOf(kRock.tracks)}}));
  music.system().SetReadOnly(music.record(), false);
  music.system().ClearFaults();
  music.SetLibrary({kRock});
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(music.Import().messages, Messages{});
    EXPECT_EQ(music.Playlists(), (Files{{"Rock.m3u", LinesOf(kRock.tracks)}}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordNotWrittenAhead,
    testing::Values(RecordAheadFailure{"ReadOnly", [](Music& music) { music.system().SetReadOnly(music.record()); }},
                    // The playlist's file is written; the disk is full when the record's is made.
                    RecordAheadFailure{"DiskFull",
                                       [](Music& music) { music.system().Fail(Call::Create, kRefused).From(2); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A record that is there but that the system fails to open or read says
// nothing of the files it names: taken for none, its files of renamed and
// deleted playlists would be forgotten, and a new playlist could take one's
// name. The import stops before it writes or removes anything, names the
// record's read and why (message 5), and the next import finishes the job.
struct RecordReadFailure {
  const char* name;
  Call fails;  // for the record: its opening or its reading
};

void PrintTo(const RecordReadFailure& failure, std::ostream* out) { *out << failure.name; }

class RecordNotRead : public testing::TestWithParam<RecordReadFailure> {};

TEST_P(RecordNotRead, TouchesNothingAndTheNextImportFinishes) {
  const Playlist noId = {"No ID", "", {7}};
  Music music({kRock, kJazz, noId});
  ImportFirst(music);
  const Files before = music.Playlists();
  const std::string record = music.Read(m3u::kRecordFileName);
  // Jazz renamed, the one without an ID deleted, and a new one that takes its name.
  const std::vector<Playlist> now = {kRock, {"Jazz again", kJazz.persistentId, {4, 5}}, {"No ID", "", {8}}};
  music.SetLibrary(now);
  music.system().Fail(GetParam().fails, kRefused).For(std::string(m3u::kRecordFileName));
  const ImportOutcome refused = music.Import();
  EXPECT_EQ(refused.messages, Messages{Message::PlaylistNotWritten});
  ASSERT_EQ(refused.failures.size(), 1u);
  EXPECT_EQ(refused.failures[0].fileName, m3u::kRecordFileName);
  EXPECT_EQ(refused.failures[0].step, m3u::PlaylistFailure::Step::Read);
  EXPECT_EQ(refused.failures[0].error.code, kRefused.code);
  EXPECT_EQ(music.system().Count(Call::Create), 0u);
  EXPECT_EQ(music.system().Count(Call::Remove), 0u);
  EXPECT_EQ(music.Playlists(), before);
  EXPECT_EQ(music.Read(m3u::kRecordFileName), record);
  for (const auto& [name, bytes] : music.AllFiles()) EXPECT_FALSE(platform::IsTemporaryFileName(name)) << name;
  // The lock released, and the record read: the job done as if nothing had failed.
  music.system().ClearFaults();
  EXPECT_EQ(music.Import().messages, Messages{});
  EXPECT_EQ(
      music.Playlists(),
      (Files{{"Jazz again.m3u", LinesOf({4, 5})}, {"No ID.m3u", LinesOf({8})}, {"Rock.m3u", LinesOf(kRock.tracks)}}));
  EXPECT_EQ(music.RecordedNames(), (std::set<std::string>{"Jazz again.m3u", "No ID.m3u", "Rock.m3u"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordNotRead,
                         testing::Values(RecordReadFailure{"OpenRefused", Call::OpenFile},
                                         RecordReadFailure{"ReadFails", Call::Read}),
                         [](const auto& info) { return std::string(info.param.name); });

// Playlists without an ID take their identity from their place: one put in
// front moves each one's bytes along to the next file. Where the last file
// fails, no playlist's bytes are left in no file.
struct ShiftFailure {
  const char* name;
  std::function<void(Music&)> makeItFail;
};

void PrintTo(const ShiftFailure& failure, std::ostream* out) { *out << failure.name; }

class PlaylistsWithoutAnIdShifted : public testing::TestWithParam<ShiftFailure> {};

TEST_P(PlaylistsWithoutAnIdShifted, LoseNoPlaylistsBytesWhenTheLastFileFails) {
  Music music({{"Mix", "", {1}}, {"Mix", "", {2}}});
  ImportFirst(music);
  GetParam().makeItFail(music);
  music.SetLibrary({{"Mix", "", {3}}, {"Mix", "", {1}}, {"Mix", "", {2}}});
  EXPECT_EQ(music.Import().messages, Messages{Message::PlaylistNotWritten});
  std::set<std::string> held;
  for (const auto& [name, bytes] : music.Playlists()) held.insert(bytes);
  EXPECT_EQ(held.count(LinesOf({1})), 1u);
  EXPECT_EQ(held.count(LinesOf({2})), 1u);
  ASSERT_TRUE(music.RecordedNames());
  // Once the file can be written, each has its own.
  if (music.system().IsFolderThere(music.InITunes("Mix (3).m3u")))
    music.system().RemoveEntry(music.InITunes("Mix (3).m3u"));
  music.system().ClearFaults();
  EXPECT_EQ(music.Import().messages, Messages{});
  EXPECT_EQ(music.Playlists(),
            (Files{{"Mix.m3u", LinesOf({3})}, {"Mix (2).m3u", LinesOf({1})}, {"Mix (3).m3u", LinesOf({2})}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistsWithoutAnIdShifted,
    testing::Values(
        ShiftFailure{"FolderInTheWay", [](Music& music) { music.system().AddFolder(music.InITunes("Mix (3).m3u")); }},
        ShiftFailure{"DiskFullAtTheLast", [](Music& music) { music.system().Fail(Call::Create, kRefused).From(3); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A user's own file, once a record exists, is never replaced nor removed: a
// playlist renamed onto its name takes the next number, unless the file
// holds the playlist's very bytes. Without a record, a playlist's name is
// taken as before.
struct UsersFile {
  const char* name;
  std::string usersName;      // the user's file
  std::string usersBytes;     // and what it holds
  bool recordFirst;           // a record exists before the user's file meets the playlist
  std::string playlistsFile;  // where the playlist "Mine" goes
  bool usersFileStays;        // after the playlist is renamed again
};

void PrintTo(const UsersFile& users, std::ostream* out) { *out << users.name; }

class AUsersOwnFile : public testing::TestWithParam<UsersFile> {};

TEST_P(AUsersOwnFile, IsNeverReplacedOnceARecordExists) {
  const UsersFile& c = GetParam();
  const Playlist mine = {"Mine", kJazz.persistentId, kJazz.tracks};
  Music music({kRock, {"Jazz", kJazz.persistentId, kJazz.tracks}});
  if (c.recordFirst) ImportFirst(music);
  if (!c.recordFirst) music.SetLibrary({kRock, mine});
  music.Write(c.usersName, c.usersBytes);
  music.SetLibrary({kRock, mine});
  EXPECT_EQ(music.Import().messages, Messages{});
  const Files now = music.Playlists();
  EXPECT_EQ(now.count(c.playlistsFile) ? now.at(c.playlistsFile) : "(none)", LinesOf(kJazz.tracks));
  music.SetLibrary({kRock, {"Other", kJazz.persistentId, kJazz.tracks}});
  EXPECT_EQ(music.Import().messages, Messages{});
  const Files after = music.Playlists();
  EXPECT_EQ(music.Has(c.usersName) ? music.Read(c.usersName) : "(none)", c.usersFileStays ? c.usersBytes : "(none)");
  if (c.playlistsFile != c.usersName) {
    EXPECT_EQ(after.count(c.playlistsFile), 0u);
  }
  EXPECT_EQ(after.at("Other.m3u"), LinesOf(kJazz.tracks));
}

// Windows compares names in any letter case: there a user's "MINE.M3U" is
// the playlist's "Mine.m3u".
#ifdef _WIN32
const std::string kMineInOtherCaseGoesTo = "Mine (2).m3u";
#else
const std::string kMineInOtherCaseGoesTo = "Mine.m3u";
#endif

INSTANTIATE_TEST_SUITE_P(
    Cases, AUsersOwnFile,
    testing::Values(UsersFile{"OfThePlaylistsName", "Mine.m3u", "C:\\mine.mp3\r\n", true, "Mine (2).m3u", true},
                    UsersFile{"InOtherLetterCase", "MINE.M3U", "C:\\mine.mp3\r\n", true, kMineInOtherCaseGoesTo, true},
                    UsersFile{"HoldingThePlaylistsBytes", "Mine.m3u", LinesOf({4, 5}), true, "Mine.m3u", false},
                    UsersFile{"BeforeAnyRecord", "Mine.m3u", "C:\\mine.mp3\r\n", false, "Mine.m3u", false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Identities ------------------------------------------------------------

// Whatever the library (names that differ in letter case only, IDs given
// twice, playlists without one, two names made to share the first format's
// hash), the record written reads back as the entries the import kept, and
// no two of them share an identity.
TEST(RecordWritten, ReadsBackWhateverTheLibrary) {
  const std::vector<std::string> names = {"Mix",
                                          "MIX",
                                          "mix (2)",
                                          "Rock",
                                          "COLLIDING PLAYLIST NAME1",
                                          "PQJ`.30~5H~ONV@766U~.W9F",
                                          "\xC3\xA9t\xC3\xA9",
                                          "\xC3\x89T\xC3\x89"};
  ASSERT_EQ(m3u::LegacyPlaceIdentity(names[4] + ".m3u", 1), m3u::LegacyPlaceIdentity(names[5] + ".m3u", 1));
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    const auto below = [&random](size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(random); };
    Music music({});
    for (int import = 0; import < 3; ++import) {
      std::vector<Playlist> playlists;
      for (size_t count = 1 + below(8); count-- > 0;) {
        const std::string id = below(2) ? "" : std::string(1 + below(3), "ABC"[below(3)]);
        playlists.push_back({names[below(names.size())], id, {static_cast<int>(1 + below(9))}});
      }
      music.SetLibrary(playlists);
      music.Import();
      const std::string where = "seed " + std::to_string(seed) + ", import " + std::to_string(import);
      ASSERT_TRUE(music.Has(m3u::kRecordFileName)) << where;
      const std::string record = music.Read(m3u::kRecordFileName);
      const std::optional<m3u::PlaylistRecord> read = m3u::ParseRecord(record);
      ASSERT_TRUE(read) << where;
      EXPECT_EQ(m3u::RecordText(*read), record) << where;
      std::set<std::string> identities, recordedNames;
      for (const m3u::RecordEntry& entry : *read) {
        EXPECT_TRUE(entry.identity.empty() || identities.insert(entry.identity).second) << where;
        EXPECT_FALSE(entry.pending) << where;
        recordedNames.insert(entry.fileName);
      }
      for (const auto& [name, bytes] : music.Playlists())
        EXPECT_EQ(recordedNames.count(name), 1u) << where << ": " << name;
    }
  }
}

// A record of the first format, whose places were hashes of their names:
// the playlists without an ID keep their files, and an unchanged library
// writes none of them again.
TEST(RecordWritten, OfTheFirstFormatKeepsEachPlaylistsFile) {
  Music music({{"Mix", "", {1}}, {"Mix", "", {2}}, kRock});
  ImportFirst(music);
  m3u::PlaylistRecord first = *m3u::ParseRecord(music.Read(m3u::kRecordFileName));
  for (m3u::RecordEntry& entry : first) {
    if (entry.identity[0] == '-') entry.identity = m3u::LegacyPlaceIdentity("Mix.m3u", entry.identity[1] - '0');
  }
  music.Write(m3u::kRecordFileName, m3u::RecordText(first));
  ASSERT_EQ(music.Read(m3u::kRecordFileName).substr(0, 26), "Marovel playlist record 1\n");
  const ImportOutcome again = music.Import();
  EXPECT_EQ(again.messages, Messages{});
  EXPECT_EQ(again.playlists.unchanged, 3u);
  EXPECT_EQ(music.system().Count(Call::Create), 1u);  // the record, now of the second format
  EXPECT_EQ(music.Playlists(),
            (Files{{"Mix.m3u", LinesOf({1})}, {"Mix (2).m3u", LinesOf({2})}, {"Rock.m3u", LinesOf(kRock.tracks)}}));
}

}  // namespace
