// What only the Windows build has: the Win32 platform seam, and imports where
// Windows itself decides.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import.h"
#include "other_imports.h"
#include "platform/platform.h"
#include "platform/win32/extended_path.h"
#include "temp_folder.h"
#include "test_thread.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;
using marovel::Message;

namespace fs = std::filesystem;

namespace {

std::string AllByteValues() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    bytes += "\r\n\x1A\n\r";
  }
  return bytes;
}

TEST(InputFile, ReadsEveryByteAsItIs) {
  TempFolder folder;
  const fs::path path = folder.path() / "library.xml";
  const std::string bytes = AllByteValues();  // 0x1A would end a text-mode read, CR LF shrink
  WriteWholeFile(path, bytes);
  platform::InputFile file;
  ASSERT_TRUE(file.Open(path.u8string()));
  std::string read;
  char buffer[100];
  platform::InputFile::ReadResult result;
  do {
    size_t delivered = 0;
    result = file.Read(buffer, sizeof buffer, &delivered);
    read.append(buffer, delivered);
  } while (result == platform::InputFile::ReadResult::More);
  EXPECT_EQ(result, platform::InputFile::ReadResult::End);
  EXPECT_EQ(read, bytes);
}

TEST(InputFile, OpensNoFolderAndNoMissingFile) {
  TempFolder folder;
  fs::create_directory(folder.path() / "iTunes Music Library.xml");
  platform::InputFile asFolder;
  EXPECT_FALSE(asFolder.Open((folder.path() / "iTunes Music Library.xml").u8string()));
  platform::InputFile missing;
  EXPECT_FALSE(missing.Open((folder.path() / "missing.xml").u8string()));
}

// "ソ表示.m3u": in code page 932 the trail bytes of ソ and 表 are 0x5C, the
// path separator; the name reaches the system as UTF-16.
const std::string kKatakanaName = "\u30BD\u8868\u793A.m3u";
const std::wstring kKatakanaWideName = L"\u30BD\u8868\u793A.m3u";

using Existing = platform::OutputFile::Existing;
using CommitResult = platform::OutputFile::CommitResult;

// The lock file the tests open their output folders with, which they look past.
const std::wstring kLockName = L".lock";

// A temporary folder open as an import's output folder.
class OutputFolder {
 public:
  OutputFolder() {
    platform::SystemError error;
    opened_ = platform::SystemOutputFiles().Open(folder_.path().u8string(), ".lock", std::chrono::seconds(1), error);
    EXPECT_TRUE(opened_) << error.text;
  }
  const fs::path& path() const { return folder_.path(); }
  platform::OutputFolder& opened() { return *opened_; }

 private:
  TempFolder folder_;
  std::unique_ptr<platform::OutputFolder> opened_;
};

std::unique_ptr<platform::OutputFile> Create(OutputFolder& folder) {
  platform::SystemError error;
  return folder.opened().Create(error);
}

// A new output file in `folder` holding `bytes`, committed to `name` and
// then let go of.
CommitResult WriteAndCommit(OutputFolder& folder, std::string_view bytes, std::string_view name, Existing existing) {
  auto file = Create(folder);
  platform::SystemError error;
  if (!file || !file->Write(bytes, error) || !file->Close(error)) {
    ADD_FAILURE() << "the file to commit to " << name << " was not written: " << error.text;
    return CommitResult::Failed;
  }
  return file->Commit(name, existing, error);
}

// The names in `folder`, files and folders alike, but the lock file.
std::vector<std::wstring> NamesIn(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().native() != kLockName) names.push_back(entry.path().filename().native());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, NamesTheFileInUtf16AndWritesExactly) {
  OutputFolder folder;
  auto file = Create(folder);
  ASSERT_TRUE(file);
  platform::SystemError error;
  ASSERT_TRUE(file->Write("C:\\a.mp3\r\n", error));
  ASSERT_TRUE(file->Write(std::string(300000, 'x'), error));  // more than one WriteFile would take here
  ASSERT_TRUE(file->Close(error));
  ASSERT_EQ(file->Commit(kKatakanaName, Existing::Replace, error), CommitResult::Committed);
  file.reset();
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{kKatakanaWideName});
  EXPECT_EQ(ReadWholeFile(folder.path() / kKatakanaWideName), "C:\\a.mp3\r\n" + std::string(300000, 'x'));
}

TEST(OutputFile, ReplacesALongerFileOrKeepsItAsAsked) {
  OutputFolder folder;
  WriteWholeFile(folder.path() / "Rock.m3u", "an earlier, longer playlist\r\n");
  EXPECT_EQ(WriteAndCommit(folder, "cut\r\n", "Rock.m3u", Existing::Keep), CommitResult::Kept);
  EXPECT_EQ(ReadWholeFile(folder.path() / "Rock.m3u"), "an earlier, longer playlist\r\n");
  EXPECT_EQ(WriteAndCommit(folder, "new\r\n", "Rock.m3u", Existing::Replace), CommitResult::Committed);
  EXPECT_EQ(ReadWholeFile(folder.path() / "Rock.m3u"), "new\r\n");
  EXPECT_EQ(WriteAndCommit(folder, "first\r\n", "New.m3u", Existing::Keep), CommitResult::Committed);
  EXPECT_EQ(ReadWholeFile(folder.path() / "New.m3u"), "first\r\n");
  EXPECT_EQ(NamesIn(folder.path()), (std::vector<std::wstring>{L"New.m3u", L"Rock.m3u"}));
}

TEST(OutputFile, IsNotSharedWhileOpen) {
  OutputFolder folder;
  auto file = Create(folder);
  ASSERT_TRUE(file);
  const std::vector<std::wstring> names = NamesIn(folder.path());
  ASSERT_EQ(names.size(), 1u);
  HANDLE other = CreateFileW((folder.path() / names[0]).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  platform::SystemError error;
  EXPECT_TRUE(file->Close(error));
}

TEST(OutputFile, TakesPathsPastMaxPath) {
  OutputFolder folder;
  const std::string name = std::string(250, 'n') + ".m3u";  // a long name in a folder: past 260 units
  ASSERT_GE(folder.path().native().size() + 1 + name.size(), static_cast<size_t>(MAX_PATH));
  EXPECT_EQ(WriteAndCommit(folder, "x\r\n", name, Existing::Replace), CommitResult::Committed);
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{std::wstring(name.begin(), name.end())});
}

TEST(OutputFile, FailsWhereAFolderIsInTheWayAndLeavesNothing) {
  OutputFolder folder;
  fs::create_directory(folder.path() / "Rock.m3u");
  EXPECT_EQ(WriteAndCommit(folder, "x\r\n", "Rock.m3u", Existing::Replace), CommitResult::Failed);
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{L"Rock.m3u"});
}

// A music folder holding the rock fixture, with an earlier Rock.m3u.
class MusicWithAnEarlierRock {
 public:
  MusicWithAnEarlierRock() {
    fs::create_directory(itunes());
    fs::copy_file(fs::path(MAROVEL_FIXTURES_DIR) / "rock" / "library.xml", itunes() / "iTunes Music Library.xml");
    WriteWholeFile(rock(), kEarlier);
  }
  fs::path itunes() const { return folder_.path() / "iTunes"; }
  fs::path rock() const { return itunes() / "Rock.m3u"; }
  ImportOutcome Import() const { return marovel::Import(ThisSystemWith(folder_.path().u8string())); }

  const std::string kEarlier = "C:\\earlier.mp3\r\n";

 private:
  TempFolder folder_;
};

// With the plugin's record of what it wrote, and its lock file.
const std::vector<std::wstring> kRockNames = {L".marovel-import.lock", L".marovel-playlists.txt", L"Reverse.m3u",
                                              L"Rock.m3u", L"iTunes Music Library.xml"};

TEST(Import, AReaderHoldingAnEarlierFileKeepsItAndRaisesMessage5) {
  MusicWithAnEarlierRock music;
  // As a player opens a playlist: reading, sharing reading only.
  HANDLE reader = CreateFileW(music.rock().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const ImportOutcome outcome = music.Import();
  CloseHandle(reader);
  EXPECT_EQ(outcome.messages, std::vector<Message>{Message::PlaylistNotWritten});
  // The move was refused, and the failure keeps the system's reason.
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0].fileName, "Rock.m3u");
  EXPECT_EQ(outcome.failures[0].step, m3u::PlaylistFailure::Step::Move);
  EXPECT_TRUE(outcome.failures[0].error.code == ERROR_ACCESS_DENIED ||
              outcome.failures[0].error.code == ERROR_SHARING_VIOLATION)
      << outcome.failures[0].error.code << ": " << outcome.failures[0].error.text;
  EXPECT_FALSE(outcome.failures[0].error.text.empty());
  EXPECT_EQ(ReadWholeFile(music.rock()), music.kEarlier);
  EXPECT_EQ(NamesIn(music.itunes()), kRockNames);
}

// Wine's MoveFileExW replaces a read-only file, where Windows refuses: the
// output folder's own rule keeps it under both.
TEST(Import, AReadOnlyEarlierFileIsKeptAndRaisesMessage5) {
  MusicWithAnEarlierRock music;
  ASSERT_TRUE(SetFileAttributesW(music.rock().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(music.Import().messages, std::vector<Message>{Message::PlaylistNotWritten});
  SetFileAttributesW(music.rock().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadWholeFile(music.rock()), music.kEarlier);
  EXPECT_EQ(NamesIn(music.itunes()), kRockNames);
}

TEST(OutputFolder, RemovesNoReadOnlyFile) {
  // DeleteFileW refuses a read-only file: ERROR_ACCESS_DENIED.
  OutputFolder folder;
  WriteWholeFile(folder.path() / "mine.m3u", "x\r\n");
  ASSERT_TRUE(SetFileAttributesW((folder.path() / "mine.m3u").c_str(), FILE_ATTRIBUTE_READONLY));
  platform::SystemError error;
  EXPECT_FALSE(folder.opened().Remove("mine.m3u", error));
  EXPECT_EQ(error.code, static_cast<int>(ERROR_ACCESS_DENIED)) << error.text;
  SetFileAttributesW((folder.path() / "mine.m3u").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadWholeFile(folder.path() / "mine.m3u"), "x\r\n");
}

// A read-only file that came under a playlist's name after the folder was
// listed is kept as one listed: the commit fails with access denied (under
// Wine too, whose MoveFileExW would replace it).
TEST(OutputFile, ReplacesNoReadOnlyFileMadeSinceTheListing) {
  OutputFolder folder;
  WriteWholeFile(folder.path() / "mine.m3u", "x\r\n");
  ASSERT_TRUE(SetFileAttributesW((folder.path() / "mine.m3u").c_str(), FILE_ATTRIBUTE_READONLY));
  auto file = Create(folder);
  ASSERT_TRUE(file);
  platform::SystemError error;
  ASSERT_TRUE(file->Write("y\r\n", error));
  EXPECT_EQ(file->Commit("mine.m3u", Existing::Replace, error), CommitResult::Failed);
  EXPECT_EQ(error.code, static_cast<int>(ERROR_ACCESS_DENIED)) << error.text;
  file.reset();
  SetFileAttributesW((folder.path() / "mine.m3u").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadWholeFile(folder.path() / "mine.m3u"), "x\r\n");
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{L"mine.m3u"});
}

TEST(Import, ADeletedPlaylistsReadOnlyFileIsKeptAndCountedAsKept) {
  MusicWithAnEarlierRock music;
  ASSERT_EQ(music.Import().messages, std::vector<Message>{});
  const std::string reverse = ReadWholeFile(music.itunes() / "Reverse.m3u");
  ASSERT_TRUE(SetFileAttributesW((music.itunes() / "Reverse.m3u").c_str(), FILE_ATTRIBUTE_READONLY));
  std::string library = ReadWholeFile(music.itunes() / "iTunes Music Library.xml");
  library.erase(library.find("<dict>\n\t\t\t<key>Name</key><string>Reverse</string>"));
  WriteWholeFile(music.itunes() / "iTunes Music Library.xml", library + "</array></dict></plist>\n");
  const ImportOutcome outcome = music.Import();
  SetFileAttributesW((music.itunes() / "Reverse.m3u").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(outcome.messages, std::vector<Message>{});
  EXPECT_EQ(outcome.playlists.removed, 0u);
  EXPECT_EQ(outcome.playlists.staleKept, 1u);
  EXPECT_EQ(ReadWholeFile(music.itunes() / "Reverse.m3u"), reverse);
}

// A lock file that is there but cannot be opened is waited for as one held,
// and is no read-only folder: ERROR_TIMEOUT, and the folder opens once it
// can be had.
std::unique_ptr<platform::OutputFolder> OpenMusicFolder(const fs::path& folder, std::chrono::milliseconds wait,
                                                        platform::SystemError& error) {
  return platform::SystemOutputFiles().Open(folder.u8string(), ".marovel-import.lock", wait, error);
}

TEST(FolderLock, ALockFileHeldOpenUnsharedIsWaitedFor) {
  TempFolder folder;
  const fs::path lock = folder.path() / ".marovel-import.lock";
  // As another program might hold it: opened with no sharing at all.
  HANDLE holder = CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  platform::SystemError error;
  EXPECT_FALSE(OpenMusicFolder(folder.path(), std::chrono::milliseconds(200), error));
  EXPECT_EQ(error.code, static_cast<int>(ERROR_TIMEOUT)) << error.text;
  TestThread release([holder] {
    Sleep(200);
    CloseHandle(holder);
  });
  EXPECT_TRUE(OpenMusicFolder(folder.path(), std::chrono::seconds(10), error)) << error.text;
  release.Join();
}

TEST(FolderLock, AFolderInTheLockFilesPlaceIsNoReadOnlyFolder) {
  // CreateFileW opens no folder without FILE_FLAG_BACKUP_SEMANTICS: as for a
  // lock file the user may not open (another user's, whose permissions Wine
  // does not keep), ERROR_ACCESS_DENIED.
  TempFolder folder;
  fs::create_directory(folder.path() / ".marovel-import.lock");
  platform::SystemError error;
  EXPECT_FALSE(OpenMusicFolder(folder.path(), std::chrono::milliseconds(200), error));
  EXPECT_EQ(error.code, static_cast<int>(ERROR_TIMEOUT)) << error.text;
}

// The short name the system gave `path`, as the folder's listing shows it;
// empty where it has none.
std::wstring ShortNameOf(const fs::path& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  return found.cAlternateFileName;
}

// Playlists of track 1 (C:\a.mp3) or 2 (C:\b.mp3), each with a persistent ID.
std::string LibraryOf(const std::vector<std::pair<std::string, int>>& playlists) {
  std::string library =
      "<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key><string>C:/a.mp3</string></dict>"
      "<key>2</key><dict><key>Location</key><string>C:/b.mp3</string></dict></dict><key>Playlists</key><array>";
  int id = 0;
  for (const auto& [name, track] : playlists) {
    library += "<dict><key>Name</key><string>" + name + "</string><key>Playlist Persistent ID</key><string>ID" +
               std::to_string(++id) + "</string><key>Playlist Items</key><array><dict><key>Track ID</key><integer>" +
               std::to_string(track) + "</integer></dict></array></dict>";
  }
  return library + "</array></dict></plist>";
}

// A music folder whose library is given, and the short name of the file
// "My own long list.m3u" in it once there is one. NTFS names it like
// MYOWNL~1.M3U; Wine makes its short names from a hash of the long one
// (MY_O~PKP.M3U), which these tests take as it comes.
class MusicWithShortNames {
 public:
  MusicWithShortNames() { fs::create_directory(itunes()); }
  fs::path itunes() const { return folder_.path() / "iTunes"; }
  fs::path longList() const { return itunes() / "My own long list.m3u"; }
  void SetLibrary(const std::vector<std::pair<std::string, int>>& playlists) const {
    WriteWholeFile(itunes() / "iTunes Music Library.xml", LibraryOf(playlists));
  }
  ImportOutcome Import() const { return marovel::Import(ThisSystemWith(folder_.path().u8string())); }
  // The long list's short name without its ".M3U", in UTF-8: a playlist
  // of that name would be written through it.
  std::string AliasStem() const {
    const std::wstring shortName = ShortNameOf(longList());
    if (shortName.size() <= 4) return {};
    return fs::path(shortName.substr(0, shortName.size() - 4)).u8string();
  }

 private:
  TempFolder folder_;
};

TEST(ShortNames, APlaylistNamedLikeAUsersFilesShortNameNeverWritesIntoIt) {
  MusicWithShortNames music;
  WriteWholeFile(music.longList(), "C:\\mine.mp3\r\n");
  const std::string alias = music.AliasStem();
  if (alias.empty()) GTEST_SKIP() << "no short names on this volume";
  music.SetLibrary({{alias, 1}});
  EXPECT_EQ(music.Import().messages, std::vector<Message>{});
  EXPECT_EQ(ReadWholeFile(music.longList()), "C:\\mine.mp3\r\n");
  EXPECT_EQ(ReadWholeFile(music.itunes() / fs::u8path(alias + " (2).m3u")), "C:\\a.mp3\r\n");
  // Deleted, it takes its own file, not the user's.
  music.SetLibrary({{"Other", 2}});
  EXPECT_EQ(music.Import().playlists.removed, 1u);
  EXPECT_EQ(ReadWholeFile(music.longList()), "C:\\mine.mp3\r\n");
  EXPECT_FALSE(fs::exists(music.itunes() / fs::u8path(alias + " (2).m3u")));
}

TEST(ShortNames, TwoPlaylistsKeepTheirOwnTracksWhenOnesNameIsTheOthersShortName) {
  MusicWithShortNames music;
  music.SetLibrary({{"My own long list", 1}});
  ASSERT_EQ(music.Import().messages, std::vector<Message>{});
  const std::string alias = music.AliasStem();
  if (alias.empty()) GTEST_SKIP() << "no short names on this volume";
  music.SetLibrary({{"My own long list", 1}, {alias, 2}});
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(music.Import().messages, std::vector<Message>{}) << "round " << round;
    EXPECT_EQ(ReadWholeFile(music.longList()), "C:\\a.mp3\r\n") << "round " << round;
    EXPECT_EQ(ReadWholeFile(music.itunes() / fs::u8path(alias + " (2).m3u")), "C:\\b.mp3\r\n") << "round " << round;
  }
}

TEST(ShortNames, OneImportMakingTheFileWhoseShortNameALaterPlaylistSpellsKeepsBoth) {
  // The short name the long list will get, learnt in a folder of its own:
  // NTFS gives the first such name there ~1, Wine a hash of the long name.
  MusicWithShortNames elsewhere;
  WriteWholeFile(elsewhere.longList(), "");
  const std::string alias = elsewhere.AliasStem();
  if (alias.empty()) GTEST_SKIP() << "no short names on this volume";
  MusicWithShortNames music;
  music.SetLibrary({{"My own long list", 1}, {alias, 2}});
  // The second playlist's name reaches the file the first one just made:
  // its file is not written over that one, message 5.
  EXPECT_EQ(music.Import().messages, std::vector<Message>{Message::PlaylistNotWritten});
  EXPECT_EQ(ReadWholeFile(music.longList()), "C:\\a.mp3\r\n");
  EXPECT_EQ(music.Import().messages, std::vector<Message>{});
  EXPECT_EQ(ReadWholeFile(music.longList()), "C:\\a.mp3\r\n");
  EXPECT_EQ(ReadWholeFile(music.itunes() / fs::u8path(alias + " (2).m3u")), "C:\\b.mp3\r\n");
}

TEST(OutputFile, ReplacesNothingThatAppearedUnderANewNameSinceTheListing) {
  // A file made after the folder was opened (as one this import wrote) is
  // reached through its short name; a commit to that name must not replace it.
  OutputFolder folder;
  WriteWholeFile(folder.path() / "My own long list.m3u", "mine\r\n");
  const std::wstring shortName = ShortNameOf(folder.path() / "My own long list.m3u");
  if (shortName.empty()) GTEST_SKIP() << "no short names on this volume";
  EXPECT_EQ(WriteAndCommit(folder, "x\r\n", fs::path(shortName).u8string(), Existing::Replace), CommitResult::Failed);
  EXPECT_EQ(ReadWholeFile(folder.path() / "My own long list.m3u"), "mine\r\n");
}

// The file of a playlist deleted in iTunes, held open by a player (sharing
// reading only, as players open them): Windows refuses to remove it, so it
// stays the plugin's, and the import after the player let go removes it.
TEST(Import, AStaleFileAPlayerHoldsOpenIsRemovedByALaterImport) {
  TempFolder music;
  const fs::path itunes = music.path() / "iTunes";
  fs::create_directory(itunes);
  std::string library = ReadWholeFile(fs::path(MAROVEL_FIXTURES_DIR) / "rock" / "library.xml");
  WriteWholeFile(itunes / "iTunes Music Library.xml", library);
  const auto import = [&] { return marovel::Import(ThisSystemWith(music.path().u8string())); };
  ASSERT_EQ(import().messages, std::vector<Message>{});
  const size_t reverse = library.rfind("<dict>", library.find("<string>Reverse</string>"));
  library.erase(reverse, library.find("</dict>", library.find("</array>", reverse)) + 7 - reverse);
  WriteWholeFile(itunes / "iTunes Music Library.xml", library);

  HANDLE player = CreateFileW((itunes / "Reverse.m3u").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(player, INVALID_HANDLE_VALUE);
  const ImportOutcome held = import();
  CloseHandle(player);
  EXPECT_EQ(held.messages, std::vector<Message>{});
  EXPECT_EQ(held.playlists.removed, 0u);
  EXPECT_TRUE(fs::exists(itunes / "Reverse.m3u"));

  const ImportOutcome later = import();
  EXPECT_EQ(later.messages, std::vector<Message>{});
  EXPECT_EQ(later.playlists.removed, 1u);
  EXPECT_FALSE(fs::exists(itunes / "Reverse.m3u"));
}

struct PathCase {
  const char* name;
  std::wstring path;
  std::wstring expected;
};

class ExtendedLengthPathOf : public testing::TestWithParam<PathCase> {};

TEST_P(ExtendedLengthPathOf, IsAbsoluteAndHeldToNoLength) {
  EXPECT_EQ(platform::win32::ExtendedLengthPath(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExtendedLengthPathOf,
    testing::Values(PathCase{"Drive", L"C:\\Music\\iTunes", L"\\\\?\\C:\\Music\\iTunes"},
                    PathCase{"DriveRoot", L"C:\\", L"\\\\?\\C:\\"},
                    PathCase{"Normalised", L"C:/Music/./old/../iTunes", L"\\\\?\\C:\\Music\\iTunes"},
                    PathCase{"Network", L"\\\\server\\share\\Music", L"\\\\?\\UNC\\server\\share\\Music"},
                    PathCase{"AlreadyExtended", L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\a\\..\\b"},
                    PathCase{"AlreadyNetwork", L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
                    PathCase{"PastMaxPath", L"C:\\" + std::wstring(300, L'x'),
                             L"\\\\?\\C:\\" + std::wstring(300, L'x')},
                    PathCase{"Empty", L"", L""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JoinPath, PutsOneBackslashBetween) {
  EXPECT_EQ(platform::JoinPath("C:\\Music", "iTunes"), "C:\\Music\\iTunes");
  EXPECT_EQ(platform::JoinPath("C:\\", "iTunes"), "C:\\iTunes");
}

TEST(MyMusicFolder, IsAnExistingFolder) {
  const std::optional<std::string> music = platform::MyMusicFolder(nullptr);
  ASSERT_TRUE(music.has_value());
  EXPECT_TRUE(fs::is_directory(fs::u8path(*music)));
}

// A Japanese name, and a path past MAX_PATH: both reach the system whole.
TEST(LastWriteTime, OfAFileByItsUtf8PathPastMaxPath) {
  TempFolder folder;
  const fs::path path = folder.path() / (L"\u97F3\u697D" + std::wstring(240, L'n') + L".xml");
  ASSERT_GE(path.native().size(), static_cast<size_t>(MAX_PATH));
  HANDLE file = CreateFileW((L"\\\\?\\" + path.native()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME written{};
  written.dwHighDateTime = 0x01D00000;  // a day in 2014, set exactly
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);
  EXPECT_EQ(platform::LastWriteTime(path.u8string()), platform::FileTime{0x01D00000} << 32);
}

// The host's wait before its listing, on Windows' lock (the lock file, as
// no folder can be locked here): it ends only once the import that holds
// the folder lets go, and then the folder is free for the hook's import.
TEST(OtherImportsAwaited, EndsOnlyOnceTheFolderIsLetGo) {
  TempFolder folder;
  platform::SystemError error;
  auto held = platform::SystemOutputFiles().Open(folder.path().u8string(), m3u::kLockFileName,
                                                 std::chrono::milliseconds(0), error);
  ASSERT_TRUE(held) << error.text;
  std::atomic<bool> letGo{false};
  bool awaitedUntilLetGo = false;
  TestThread host([&] {
    OtherImportsAwaited others(folder.path().u8string(), std::chrono::seconds(60));
    awaitedUntilLetGo = letGo;
  });
  Sleep(300);
  letGo = true;
  held.reset();
  host.Join();
  EXPECT_TRUE(awaitedUntilLetGo);
  EXPECT_TRUE(platform::SystemOutputFiles().Open(folder.path().u8string(), m3u::kLockFileName,
                                                 std::chrono::milliseconds(0), error))
      << error.text;
}

// A library file the system says is there, held open unshared by another
// program, as iTunes may hold it while writing: message 3, not message 6.
TEST(Import, ALibraryFileHeldOpenRaisesMessage3) {
  TempFolder music;
  fs::create_directory(music.path() / "iTunes");
  const fs::path library = music.path() / "iTunes" / "iTunes Library.xml";
  WriteWholeFile(library, ReadWholeFile(fs::path(MAROVEL_FIXTURES_DIR) / "rock" / "library.xml"));
  HANDLE held = CreateFileW(library.c_str(), GENERIC_READ, 0 /* not shared */, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ImportOutcome outcome = Import(ThisSystemWith(music.path().u8string()));
  CloseHandle(held);
  EXPECT_EQ(outcome.messages, std::vector<Message>{Message::LibraryNotOpened});
}

// The rock library in <music>/iTunes, and the Apple Music app's library
// beside it: its folder made now, its Library.musicdb an hour from now, and
// the XML between the two, so that only the database's time makes it older.
class MusicWithAnAppleMusicLibrary {
 public:
  MusicWithAnAppleMusicLibrary() {
    fs::create_directory(folder_.path() / "iTunes");
    fs::copy_file(fs::path(MAROVEL_FIXTURES_DIR) / "rock" / "library.xml", library());
    const fs::path appLibrary = folder_.path() / "Apple Music" / "Apple Music Library.musiclibrary";
    fs::create_directories(appLibrary);
    database_ = appLibrary / "Library.musicdb";
    WriteWholeFile(database_, "a database of the app's own");
    const fs::file_time_type now = fs::last_write_time(database_);
    fs::last_write_time(database_, now + std::chrono::hours(1));
    fs::last_write_time(library(), now + std::chrono::minutes(30));
  }
  fs::path library() const { return folder_.path() / "iTunes" / "iTunes Library.xml"; }
  const fs::path& database() const { return database_; }
  ImportOutcome Import() const { return marovel::Import(ThisSystemWith(folder_.path().u8string())); }

 private:
  TempFolder folder_;
  fs::path database_;
};

// Held open unshared, as another program holds a file it works on.
HANDLE HoldUnshared(const fs::path& path) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

struct HeldFileCase {
  const char* name;
  bool libraryHeld;  // else the app's Library.musicdb
  std::vector<Message> messages;
  size_t written;
};

void PrintTo(const HeldFileCase& testCase, std::ostream* out) { *out << testCase.name; }

class AFileHeldOpen : public testing::TestWithParam<HeldFileCase> {};

TEST_P(AFileHeldOpen, BesideAnAppleMusicLibrary) {
  MusicWithAnAppleMusicLibrary music;
  HANDLE held = HoldUnshared(GetParam().libraryHeld ? music.library() : music.database());
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ImportOutcome outcome = music.Import();
  CloseHandle(held);
  EXPECT_EQ(outcome.messages, GetParam().messages);
  EXPECT_EQ(outcome.playlists.written, GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AFileHeldOpen,
    testing::Values(
        // The app holds its database while it runs; the time comes from the
        // folder's entry, which no share mode bars.
        HeldFileCase{"TheLibraryMusicdbStillGivesItsTime", false, {Message::OlderThanAppleMusicLibrary}, 2},
        // A library that could not be read says nothing of its age.
        HeldFileCase{"AnOlderLibraryFileRaisesMessage3Alone", true, {Message::LibraryNotOpened}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

std::wstring ExtendedForm(const fs::path& path) { return L"\\\\?\\" + path.native(); }

// What FindFirstFileW lists as the short name of `path`; empty when it has none.
std::wstring AlternateNameOf(const fs::path& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(ExtendedForm(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  return found.cAlternateFileName;
}

// The short form, asked as the first question of an import.
std::optional<std::string> ShortPathOf(const fs::path& path) {
  platform::KnownDrives drives;
  return platform::ShortPathOf(path.u8string(), drives);
}

// Wine is not NTFS here: it makes up short names itself, from a hash of the
// long name (BJ_R~NET, where NTFS writes BJRK~1), for every name that is not
// 8.3, where NTFS keeps them on disk and makes them only while their creation
// is on. So the tests hold the answers to what the folder listing says, and
// never to a name.
TEST(ShortPathOf, NamesEachComponentByItsShortName) {
  TempFolder folder;
  const fs::path file = folder.path() / L"Bj\u00F6rk" / L"01 Army of Me.mp3";
  fs::create_directory(file.parent_path());
  WriteWholeFile(file, "x");
  const std::optional<std::string> shortPath = ShortPathOf(file);
  ASSERT_TRUE(shortPath.has_value());
  const fs::path answer = fs::u8path(*shortPath);
  EXPECT_EQ(answer.filename(), AlternateNameOf(file));
  EXPECT_EQ(answer.parent_path().filename(), AlternateNameOf(file.parent_path()));
  EXPECT_TRUE(fs::equivalent(answer, file));
}

// A file three folders deep under `base`, past MAX_PATH: made and removed in
// the "\\?\" form, which TempFolder cannot remove.
class FilePastMaxPath {
 public:
  explicit FilePastMaxPath(const fs::path& base) : file_(base) {
    for (int depth = 0; depth < 3; ++depth) {
      file_ /= std::wstring(90, L'\u00E9');
      if (CreateDirectoryW(ExtendedForm(file_).c_str(), nullptr)) folders_.push_back(file_);
    }
    file_ /= L"01 Army of Me.mp3";
    HANDLE created = CreateFileW(ExtendedForm(file_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) CloseHandle(created);
  }
  FilePastMaxPath(const FilePastMaxPath&) = delete;
  FilePastMaxPath& operator=(const FilePastMaxPath&) = delete;
  ~FilePastMaxPath() {
    DeleteFileW(ExtendedForm(file_).c_str());
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder)
      RemoveDirectoryW(ExtendedForm(*folder).c_str());
  }

  const fs::path& path() const { return file_; }

 private:
  fs::path file_;
  std::vector<fs::path> folders_;
};

TEST(ShortPathOf, TakesPathsPastMaxPath) {
  TempFolder folder;
  const FilePastMaxPath file(folder.path());
  ASSERT_GE(file.path().native().size(), static_cast<size_t>(MAX_PATH));
  ASSERT_NE(GetFileAttributesW(ExtendedForm(file.path()).c_str()), INVALID_FILE_ATTRIBUTES);
  const std::optional<std::string> shortPath = ShortPathOf(file.path());
  ASSERT_TRUE(shortPath.has_value());
  const fs::path answer = fs::u8path(*shortPath);
  EXPECT_EQ(answer.root_name(), file.path().root_name());  // no "\\?\" in front
  EXPECT_EQ(answer.filename(), AlternateNameOf(file.path()));
}

// A UNC path or one in the "\\?\" form has no drive letter of its own to
// ask the drive type of: never asked for, even where the file is there.
TEST(ShortPathOf, GivesNothingForAMissingFileOrAPathWithoutADrive) {
  TempFolder folder;
  const fs::path file = folder.path() / L"Bj\u00F6rk.mp3";
  WriteWholeFile(file, "x");
  ASSERT_TRUE(ShortPathOf(file).has_value());
  EXPECT_FALSE(ShortPathOf(folder.path() / L"Sigur R\u00F3s.mp3").has_value());
  EXPECT_FALSE(ShortPathOf(L"\\\\?\\" + file.native()).has_value());
  EXPECT_FALSE(ShortPathOf(L"\\\\server\\share\\Bj\u00F6rk.mp3").has_value());
}

// Wine has no network drives to test with, so C: stands in for one: what an
// import has learnt of a drive holds for the rest of it, and a drive that is
// not fixed or removable is never asked for.
TEST(ShortPathOf, AsksEachDriveItsTypeOnceAnImport) {
  TempFolder folder;
  const fs::path file = folder.path() / L"Bj\u00F6rk.mp3";
  WriteWholeFile(file, "x");
  ASSERT_EQ(file.root_name(), L"C:");
  platform::KnownDrives drives;
  ASSERT_TRUE(platform::ShortPathOf(file.u8string(), drives).has_value());
  EXPECT_EQ(drives.byLetter['C' - 'A'], platform::DriveKind::Local);
  drives.byLetter['C' - 'A'] = platform::DriveKind::Other;
  EXPECT_FALSE(platform::ShortPathOf(file.u8string(), drives).has_value());
}

struct UnitCase {
  const char* name;
  char16_t unit;
  std::string cp932;
};

class SystemCp932 : public testing::TestWithParam<UnitCase> {};

TEST_P(SystemCp932, GivesTheStrictCode) { EXPECT_EQ(platform::SystemCp932OfUnit(GetParam().unit), GetParam().cp932); }

INSTANTIATE_TEST_SUITE_P(
    Units, SystemCp932,
    testing::Values(UnitCase{"Ascii", u'A', "A"}, UnitCase{"Nul", 0, std::string(1, '\0')},
                    UnitCase{"Hiragana", 0x3042, "\x82\xA0"}, UnitCase{"HalfwidthKatakana", 0xFF71, "\xB1"},
                    UnitCase{"NecIbmExtension", 0x2170, "\xFA\x40"}, UnitCase{"YenIsNoBackslash", 0x00A5, ""},
                    UnitCase{"WaveDashHasNoCode", 0x301C, ""}, UnitCase{"LatinWithAccent", 0x00E9, ""},
                    UnitCase{"HighSurrogate", 0xD800, ""}, UnitCase{"LowSurrogate", 0xDFFF, ""},
                    UnitCase{"SingleByte80", 0x0080, "\x80"}, UnitCase{"SingleByteA0", 0xF8F0, "\xA0"},
                    UnitCase{"SingleByteFF", 0xF8F3, "\xFF"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
