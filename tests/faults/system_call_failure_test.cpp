// The system failing an import at any call into its output folder, or any
// question of its files: the i-th call of the import fails
// (system_call_faults.h), as the system fails it in use, for every i until
// an import makes fewer calls, in real files in a temporary folder. Each
// time, what the host is shown is the import's usual messages or message 5
// (or, where the search could not see the library, message 6 and nothing
// touched), and never nothing where the job was left undone; nothing is
// thrown; every file is the earlier import's or the
// finished one's, whole, and the user's own are as they were; no temporary
// file is left; the lock is released; the record reads back; each playlist
// that had a file keeps one. Then an import without a fault finishes the
// job: the folder ends as an import without any fault leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "import.h"
#include "m3u/record.h"
#include "nine_track_library.h"
#include "platform/temporary_file_name.h"
#include "system_call_faults.h"
#include "temp_folder.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;
using marovel::Message;

namespace fs = std::filesystem;

namespace {

using Messages = std::vector<Message>;
using system_call_faults::Call;

struct FileState {
  std::string bytes;
  bool readOnly = false;
  friend bool operator==(const FileState& a, const FileState& b) {
    return a.bytes == b.bytes && a.readOnly == b.readOnly;
  }
};
// The folder's files by name, but the library and the lock file, which
// imports never change.
using FolderState = std::map<std::string, FileState>;

constexpr char kLibraryName[] = "iTunes Music Library.xml";
const std::string kUsersOwnName = "Mine.m3u";  // a file of the user's that the record does not hold
const std::string kUsersOwnBytes = "C:\\mine.mp3\r\n";

bool IsReadOnly(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

void SetReadOnly(const fs::path& path, bool readOnly) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

bool IsLeftAlone(const std::string& name) { return name == kLibraryName || name == m3u::kLockFileName; }

FolderState StateOf(const fs::path& folder) {
  FolderState state;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().u8string();
    if (IsLeftAlone(name)) continue;
    FileState& file = state[name];
    if (entry.is_regular_file()) {
      file.bytes = ReadWholeFile(entry.path());
      file.readOnly = IsReadOnly(entry.path());
    } else {
      file.bytes = "(not a file)";
    }
  }
  return state;
}

void Restore(const fs::path& folder, const FolderState& state) {
  std::vector<fs::path> there;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (!IsLeftAlone(entry.path().filename().u8string())) there.push_back(entry.path());
  }
  for (const fs::path& path : there) {
    SetReadOnly(path, false);
    fs::remove_all(path);
  }
  for (const auto& [name, file] : state) {
    WriteWholeFile(folder / fs::u8path(name), file.bytes);
    if (file.readOnly) SetReadOnly(folder / fs::u8path(name), true);
  }
}

// The system's answers to what an import asks of its files, the one the
// countdown picks answered none, as where the system cannot say.
class FailingFileQueries final : public platform::FileQueries {
 public:
  std::optional<platform::FileTime> LastWriteTime(const std::string& path) override {
    if (system_call_faults::Fails(Call::LastWriteTime, path)) return std::nullopt;
    return platform::SystemFileQueries().LastWriteTime(path);
  }
  std::optional<platform::FileTime> FolderLastWriteTime(const std::string& path) override {
    if (system_call_faults::Fails(Call::FolderLastWriteTime, path)) return std::nullopt;
    return platform::SystemFileQueries().FolderLastWriteTime(path);
  }
  std::optional<std::string> ReadWhole(const std::string& path, size_t limit) override {
    if (system_call_faults::Fails(Call::ReadWhole, path)) return std::nullopt;
    return platform::SystemFileQueries().ReadWhole(path, limit);
  }
  // The library file is opened as the real system opens it: its reading is
  // the C library's, beneath what the countdown fails.
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path) override {
    return platform::SystemFileQueries().OpenForReading(path);
  }
  std::optional<std::string> ReadEnd(const std::string& path, size_t bytes) override {
    if (system_call_faults::Fails(Call::ReadEnd, path)) return std::nullopt;
    return platform::SystemFileQueries().ReadEnd(path, bytes);
  }
};

// One earlier import and the library imported again.
struct Scenario {
  const char* name;
  std::vector<Playlist> earlier;  // none: no earlier import
  std::vector<Playlist> now;
  // The user has made the files of a changed and a deleted playlist
  // read-only (kMadeReadOnly) and put a file of their own beside.
  bool usersFiles = false;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

const std::vector<std::string> kMadeReadOnly = {"Rock.m3u", "Old.m3u"};

template <typename Item>
std::vector<Item> With(std::vector<Item> items, const std::vector<Item>& more) {
  items.insert(items.end(), more.begin(), more.end());
  return items;
}

const std::vector<Playlist> kThree = {{"Rock", "A1", {1, 2, 3}}, {"Pop", "B2", {4}}, {"Live", "", {5}}};

const Scenario kScenarios[] = {
    {"FirstImport", {}, kThree},
    {"Unchanged", kThree, kThree},
    {"Changed", kThree, {{"Rock", "A1", {3, 2, 1}}, {"Pop", "B2", {4}}, {"Live", "", {5, 6}}}},
    {"RenamedWithIds", kThree, {{"Rock", "A1", {1, 2, 3}}, {"Pop again", "B2", {4}}, {"Live", "", {5}}}},
    // Each playlist without an ID takes the name of the one before it.
    {"RenamedWithoutIdsAlongAChain", With(kThree, {{"Side 1", "", {6}}, {"Side 2", "", {7}}}),
     With(kThree, {{"Side 0", "", {6}}, {"Side 1", "", {7}}})},
    {"NewAndDeleted", kThree, {{"Rock", "A1", {1, 2, 3}}, {"Jazz", "C3", {6, 7}}, {"Live", "", {5}}}},
    {"BesideTheUsersFiles",
     With(kThree, {{"Old", "D4", {8}}}),
     {{"Rock", "A1", {3, 2, 1}}, {"Pop again", "B2", {4}}, {"Live", "", {5}}},
     true},
};

// Calls whose failure leaves something unwritten: never without message 5.
// Any other may fail unseen where the rules make up for it (a lock file
// that cannot be opened is waited for and tried again; a file that cannot
// be read to compare is written anyway; a refused removal is tried by the
// next import), as long as the job is done, as the checks below hold.
bool MustBeReported(Call call) {
  switch (call) {
    case Call::OpenFolder:
    case Call::List:
    case Call::CreateNew:
    case Call::Write:
    case Call::Move:
    case Call::TryLockFile: return true;
    // What a failed close of a file written says is that it may not hold its bytes.
    case Call::Close: return platform::IsTemporaryFileName(system_call_faults::TheCountdown().failedOn);
    default: return false;
  }
}

// Whether `call` is a question of the library's search, which a file it
// cannot see leaves without a library.
bool IsTheSearchs(Call call) { return call == Call::LastWriteTime || call == Call::FolderLastWriteTime; }

// What the runs found wrong, by the check, each check reported once with
// every call that failed it.
struct Findings {
  std::vector<std::string> keepsAFile;  // a playlist that had a file left without one
  std::vector<std::string> finishes;    // the import after it did not finish the job
  std::vector<std::string> unrecorded;  // a file written that the record on disk does not name
};

class ImportsWithAFailingSystemCall : public testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    const Scenario& scenario = GetParam();
    fs::create_directory(itunes());
    if (!scenario.earlier.empty()) {
      SetLibrary(scenario.earlier);
      ASSERT_EQ(Import().messages, Messages{});
    }
    if (scenario.usersFiles) {
      WriteWholeFile(itunes() / kUsersOwnName, kUsersOwnBytes);
      for (const std::string& name : kMadeReadOnly) SetReadOnly(itunes() / name, true);
    }
    earlier_ = StateOf(itunes());
    SetLibrary(scenario.now);
    usual_ = Import().messages;
    finished_ = StateOf(itunes());
    Restore(itunes(), earlier_);
  }

  void TearDown() override { system_call_faults::TheCountdown() = {}; }

  fs::path itunes() const { return music_.path() / "iTunes"; }
  void SetLibrary(const std::vector<Playlist>& playlists) const {
    WriteWholeFile(itunes() / kLibraryName, LibraryOf(playlists));
  }

  // One import, its `failAt`-th call to the system failing (none when
  // negative).
  ImportOutcome Import(long failAt = -1) const {
    // This system's parts, its questions of files counted.
    platform::System system = platform::ThisSystem(music_.path().u8string());
    system.files = &files_;
    marovel::ImportOptions options;
    options.lockWait = std::chrono::milliseconds(200);
    system_call_faults::Countdown& countdown = system_call_faults::TheCountdown();
    countdown = {};
    countdown.failAt = failAt;
    countdown.armed = true;
    ImportOutcome outcome;
    try {
      outcome = marovel::Import(system, options);
    } catch (...) {
      ADD_FAILURE() << "the import threw, call " << failAt;
    }
    countdown.armed = false;
    return outcome;
  }

  // What the record on disk says, read back as the next import reads it;
  // the lock is had at once, or the import kept it.
  struct Recorded {
    std::set<std::string> names;  // every file it names
    std::set<std::string> owned;  // those it names with what they hold now
  };
  Recorded RecordAfter(const std::string& run) const {
    platform::SystemError error;
    const auto folder = platform::SystemOutputFiles().Open(itunes().u8string(), m3u::kLockFileName,
                                                           std::chrono::milliseconds(0), error);
    EXPECT_TRUE(folder) << run << ": the lock is not released: " << error.text;
    Recorded recorded;
    if (!folder) return recorded;
    m3u::RecordRead read = m3u::ReadRecord(*folder);
    EXPECT_TRUE(!read.present() || read.record) << run << ": the record does not read back";
    if (!read.record) return recorded;
    // A record written ahead of the moves names each file moved with its new
    // bytes pending: an import stopped before its final record leaves that
    // one, and the next import takes a pending file for the plugin's by what
    // it holds, as it is read back here.
    m3u::ResolvePending(*folder, *read.record);
    for (const m3u::RecordEntry& entry : *read.record) {
      recorded.names.insert(entry.fileName);
      const std::unique_ptr<platform::FolderFile> file = folder->Open(entry.fileName);
      if (file && entry.fingerprint && m3u::FingerprintOfFile(*file) == entry.fingerprint)
        recorded.owned.insert(entry.fileName);
    }
    return recorded;
  }

  void CheckFailedImport(const ImportOutcome& outcome, Call call, const std::string& run, Findings& findings) const {
    const FolderState left = StateOf(itunes());
    const bool silent = outcome.messages.empty();
    // A library the search could not see is not found: then nothing is touched.
    const bool notFound = outcome.messages == Messages{Message::LibraryNotFound} && IsTheSearchs(call);
    if (notFound) {
      EXPECT_TRUE(left == earlier_) << run << ": the library not found, and the folder changed";
    } else if (outcome.messages != usual_) {
      EXPECT_EQ(outcome.messages, Messages{Message::PlaylistNotWritten}) << run;
    }
    if (MustBeReported(call)) {
      EXPECT_NE(std::find(outcome.messages.begin(), outcome.messages.end(), Message::PlaylistNotWritten),
                outcome.messages.end())
          << run << ": a failure without message 5";
    }
    // Each file not written names the system's cause.
    for (const m3u::PlaylistFailure& failure : outcome.failures) {
      EXPECT_TRUE(failure.error.code != 0 && !failure.error.text.empty())
          << run << ": " << failure.fileName << " not written, with no cause";
    }
    for (const auto& [name, file] : left) {
      // Only where its removal was refused may a temporary file stay, for
      // the next import to remove.
      if (platform::IsTemporaryFileName(name)) {
        EXPECT_EQ(call, Call::Remove) << run << ": a temporary file left";
        continue;
      }
      if (name == m3u::kRecordFileName) continue;  // what it holds is checked as it reads back
      const auto earlier = earlier_.find(name);
      const auto finished = finished_.find(name);
      const bool whole = (earlier != earlier_.end() && earlier->second == file) ||
                         (finished != finished_.end() && finished->second == file);
      EXPECT_TRUE(whole) << run << ": " << name << " is neither import's";
    }
    // A record there that the system fails to open or read stops the import
    // before anything is written or removed: the files it names are not
    // known, and a new record would forget them.
    if (IsTheEarlierRecordsRead(call)) {
      EXPECT_EQ(outcome.messages, Messages{Message::PlaylistNotWritten}) << run;
      EXPECT_TRUE(left == earlier_) << run << ": the record not read, and the folder changed";
      const bool named = !outcome.failures.empty() && outcome.failures[0].fileName == m3u::kRecordFileName &&
                         outcome.failures[0].step == m3u::PlaylistFailure::Step::Read &&
                         !outcome.failures[0].error.text.empty();
      EXPECT_TRUE(named) << run << ": the failure does not name the record's read and why";
    }
    if (GetParam().usersFiles) {
      for (const std::string& name : With(kMadeReadOnly, {kUsersOwnName})) {
        EXPECT_TRUE(left.count(name) && left.at(name) == earlier_.at(name)) << run << ": the user's " << name;
      }
    }
    const Recorded recorded = RecordAfter(run);
    // Silence says the job was done: every file as the finished import
    // left it, and any other still recorded, to be tried again.
    if (silent) {
      for (const auto& [name, file] : finished_) {
        if (name == m3u::kRecordFileName) continue;
        EXPECT_TRUE(left.count(name) && left.at(name) == file) << run << ": silent, and " << name << " not written";
      }
      for (const auto& [name, file] : left) {
        if (finished_.count(name) || recorded.names.count(name)) continue;
        ADD_FAILURE() << run << ": silent, and " << name << " left unrecorded";
      }
    }
    for (const std::string& lost : PlaylistsWithoutAFile(left)) findings.keepsAFile.push_back(run + ": " + lost);
    // The record is written ahead of the files it names: whatever stops an
    // import, each file it wrote is one the next import knows for its own,
    // by its name and what it holds.
    for (const auto& [name, file] : left) {
      const auto earlier = earlier_.find(name);
      const bool written = earlier == earlier_.end() || !(earlier->second == file);
      if (written && name != m3u::kRecordFileName && !platform::IsTemporaryFileName(name) &&
          !recorded.owned.count(name))
        findings.unrecorded.push_back(run + ": " + name + " written, and not recorded as it is");
    }
  }

  // The playlists that had a file and have none now, by the rule every
  // import keeps: one with an ID keeps its earlier file or its new one; of
  // those without, every earlier file stays until each has its new one.
  std::vector<std::string> PlaylistsWithoutAFile(const FolderState& left) const {
    const auto holds = [&left](const FolderState& state, const Playlist& playlist) {
      const std::string name = playlist.name + ".m3u";
      return left.count(name) && state.count(name) && left.at(name) == state.at(name);
    };
    const auto keptItsEarlier = [&](const Playlist& before) { return holds(earlier_, before); };
    const auto gotItsNew = [&](const Playlist& playlist) { return holds(finished_, playlist); };
    std::vector<std::string> lost;
    bool anyWithoutIdLacksItsNew = false;
    for (const Playlist& playlist : GetParam().now) {
      if (playlist.persistentId.empty()) {
        anyWithoutIdLacksItsNew |= !gotItsNew(playlist);
        continue;
      }
      for (const Playlist& before : GetParam().earlier) {
        if (before.persistentId == playlist.persistentId && !keptItsEarlier(before) && !gotItsNew(playlist))
          lost.push_back(playlist.name);
      }
    }
    for (const Playlist& before : GetParam().earlier) {
      if (before.persistentId.empty() && anyWithoutIdLacksItsNew && !keptItsEarlier(before))
        lost.push_back(before.name + " (without an ID)");
    }
    return lost;
  }

  // Whether `call`, the one failed, opened or read the earlier record as the
  // import began: its first opening (it is opened again only where it is
  // replaced, to compare).
  static bool IsTheEarlierRecordsRead(Call call) {
    const system_call_faults::Countdown& countdown = system_call_faults::TheCountdown();
    const auto opened = countdown.opened.find(std::string(m3u::kRecordFileName));
    return (call == Call::OpenForReading || call == Call::Read) && countdown.failedOn == m3u::kRecordFileName &&
           opened != countdown.opened.end() && opened->second == 1;
  }

  void CheckFinishingImport(const std::string& run, Findings& findings) const {
    std::vector<std::string>& unfinished = findings.finishes;
    const ImportOutcome outcome = Import();
    const FolderState finished = StateOf(itunes());
    if (outcome.messages != usual_) unfinished.push_back(run + ": the import after it shows other messages");
    for (const auto& [name, file] : finished_) {
      if (!finished.count(name)) {
        unfinished.push_back(run + ": " + name + " missing after the import after it");
      } else if (!(finished.at(name) == file)) {
        unfinished.push_back(run + ": " + name + " differs after the import after it");
      }
    }
    for (const auto& [name, file] : finished) {
      if (!finished_.count(name)) unfinished.push_back(run + ": " + name + " left after the import after it");
    }
  }

  // Where `found` are the findings of one check: a failure that lists them.
  static void Report(const std::vector<std::string>& found, const char* what) {
    if (found.empty()) return;
    std::string all;
    for (const std::string& each : found) all += "\n  " + each;
    ADD_FAILURE() << what << ":" << all;
  }

  TempFolder music_;
  mutable FailingFileQueries files_;
  FolderState earlier_;   // before the import
  FolderState finished_;  // after an import without a fault
  Messages usual_;        // what an import without a fault shows
};

TEST_P(ImportsWithAFailingSystemCall, EachFailureLeavesAWholeFolderAndTheNextImportFinishes) {
  Findings findings;
  long calls = 0;
  for (;; ++calls) {
    Restore(itunes(), earlier_);
    const ImportOutcome outcome = Import(calls);
    const std::optional<Call> failed = system_call_faults::TheCountdown().failed;
    if (!failed) break;
    const std::string run = "call " + std::to_string(calls) + " (" + system_call_faults::NameOf(*failed) + " " +
                            system_call_faults::TheCountdown().failedOn + ")";
    CheckFailedImport(outcome, *failed, run, findings);
    CheckFinishingImport(run, findings);
    if (HasFailure()) break;  // one call's faults are enough to read
  }
  if (!HasFailure()) {
    EXPECT_GT(calls, 10) << "the countdown reached past opening the folder";
  }
  Report(findings.keepsAFile, "a playlist left without a file");
  Report(findings.unrecorded, "a file written ahead of its record");
  Report(findings.finishes, "the next import did not finish the job");
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ImportsWithAFailingSystemCall, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
