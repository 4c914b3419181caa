// A whole file system in memory for the tests, in the manner of SQLite's test
// file system: one tree of folders and files that answers an import's
// questions of its files (FileQueries), holds its output folders
// (OutputFiles) and gives its tracks' short paths (ShortPaths), keeping the
// promises the system's own keep, and a script that fails the calls a test
// picks, as the system fails them in use. Every call is logged, in order, so
// that a test can watch the order of moves or count the questions asked.
//
// Paths are UTF-8 in the tree's path style: POSIX ("/", names compared
// exactly) or Windows ("\" or "/", from a drive, names compared ignoring
// letter case as Windows does, text::SameAsNames). A file or folder added
// brings the folders on its way with it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_queries.h"
#include "platform/platform.h"
#include "platform/system.h"

// Each call the system answers, by its interface's name for it.
enum class Call : uint8_t {
  // OutputFiles, OutputFolder, OutputFile, FolderFile
  OpenFolder,  // OutputFiles::Open, for the folder's path
  Create,      // for the output folder's path
  Write,       // for the temporary file's name
  Close,       // for the temporary file's name
  Commit,      // for the name committed to
  OpenFile,    // OutputFolder::Open and OpenOrSayWhy, for the name
  Read,        // FolderFile::Read, for the file's name; ReadableFile::Read, for its path
  Rewind,      // for the file's name
  Remove,      // for the name
  // FileQueries, each for the path asked after
  LastWriteTime,
  FolderLastWriteTime,
  LookUpRefused,
  ReadWhole,
  ReadEnd,
  OpenForReading,  // its reads are Read calls for the path
  // ShortPaths, for the path asked for
  ShortPath,
};
const char* NameOf(Call call);
void PrintTo(Call call, std::ostream* out);

class ScriptedSystem final : public platform::FileQueries, public platform::OutputFiles {
 public:
  // A call the script fails: of `kind`, for `target` (any, when empty), the
  // `nth` of its kind (counting from 1 over every target; every one when 0),
  // or every one from the `from`-th on (a disk filling up).
  struct Fault {
    Call kind = Call::OpenFolder;
    platform::SystemError why;
    std::string target;
    size_t nth = 0;
    size_t from = 0;
    std::optional<size_t> bytesWritten;  // a Write: these first bytes go in before it fails (a full disk)

    Fault& For(std::string path) {
      target = std::move(path);
      return *this;
    }
    Fault& Nth(size_t n) {
      nth = n;
      return *this;
    }
    Fault& From(size_t n) {
      from = n;
      return *this;
    }
    Fault& AfterWriting(size_t bytes) {
      bytesWritten = bytes;
      return *this;
    }
  };

  // One call as it was made.
  struct Logged {
    Call kind;
    std::string target;
    bool failed;  // failed by the script
    bool operator==(const Logged& other) const {
      return kind == other.kind && target == other.target && failed == other.failed;
    }
  };

  explicit ScriptedSystem(platform::PathStyle style = platform::SystemPathStyle());
  ~ScriptedSystem() override;
  ScriptedSystem(const ScriptedSystem&) = delete;
  ScriptedSystem& operator=(const ScriptedSystem&) = delete;

  platform::PathStyle Style() const { return style_; }
  // The whole system for one import, each part of it this one's: its files,
  // its output folders, its short paths, the path rules of its style, and
  // this system's code page table.
  platform::System System(std::optional<std::string> musicFolder, platform::PreferenceFiles preferences = {});
  // `folder` + the style's separator + `name`, by the path rules of its style.
  std::string Join(std::string_view folder, std::string_view name) const;

  // --- The tree ---------------------------------------------------------

  // Without a time, each is given the clock's next: later than all before.
  // Adding moves no folder's time (the tree is as the test says); an
  // import's create, commit or removal in a folder moves it to the clock's next.
  void AddFolder(const std::string& path, std::optional<platform::FileTime> time = std::nullopt);
  void AddFile(const std::string& path, std::string bytes, std::optional<platform::FileTime> time = std::nullopt);
  void SetReadOnly(const std::string& path, bool readOnly = true);
  // The 8.3 name the entry at `path` has beside its own ("MYOWNL~1.M3U").
  void SetShortName(const std::string& path, std::string shortName);
  // The entry at `path`, and all under it, gone.
  void RemoveEntry(const std::string& path);

  bool IsFileThere(const std::string& path) const;
  bool IsFolderThere(const std::string& path) const;
  std::optional<std::string> BytesOf(const std::string& path) const;
  // The regular files right in `folder`, by their names as written.
  using Files = std::map<std::string, std::string, std::less<>>;
  Files FilesIn(const std::string& folder) const;
  // Whether an import holds the output folder at `folder`.
  bool Locked(const std::string& folder) const;

  // Asking after `path` or anything under it is refused, as to a user who
  // may not search that folder: LookUpRefused says so, and nothing there
  // is seen or read.
  void RefuseLookUp(const std::string& path);

  // --- Short paths ------------------------------------------------------

  // What ShortPaths gives for `path` (for ShortNamesFor::FoldersOnly, its
  // folders from this answer and its own name as asked). A path not
  // scripted is answered from the tree: none where nothing is there; on
  // Windows each component that has a short name given as that name, on
  // POSIX the path itself from the root, as the system's own answer.
  void AnswerShortPath(const std::string& path, std::optional<std::string> answer);
  // Short paths that ask this system, for one import; it must outlive them.
  std::unique_ptr<platform::ShortPaths> ShortPaths();
  // What each short path was wanted for, in the order asked.
  const std::vector<platform::ShortNamesFor>& ShortNamesWanted() const { return shortNamesWanted_; }

  // --- The script and the log -------------------------------------------

  // Fails each call the fault matches with `why`; a failed query answers
  // as where nothing is there. The fault is kept by the system: change it
  // through the reference given back.
  Fault& Fail(Call kind, platform::SystemError why = {});
  // No call failed by the script from now on.
  void ClearFaults() { faults_.clear(); }
  // Runs `then` after every call of `kind`, whatever its outcome, as the
  // tree stands then (a test may stop an import there by throwing); an
  // empty `then` runs nothing.
  void After(Call kind, std::function<void()> then);

  const std::vector<Logged>& Log() const { return log_; }
  size_t Count(Call kind) const;
  // The targets of the calls of `kind`, in order.
  std::vector<std::string> Asked(Call kind) const;
  void ClearLog();

  // --- FileQueries ------------------------------------------------------

  std::optional<platform::FileTime> LastWriteTime(const std::string& path) override;
  std::optional<platform::FileTime> FolderLastWriteTime(const std::string& path) override;
  bool LookUpRefused(const std::string& path) override;
  std::optional<std::string> ReadWhole(const std::string& path, size_t limit) override;
  std::optional<std::string> ReadEnd(const std::string& path, size_t bytes) override;
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path) override;

  // --- OutputFiles ------------------------------------------------------

  // The lock is the folder's own, as on Linux: no lock file is made. One
  // held by another import is had by none within any wait: ETIMEDOUT at once.
  std::unique_ptr<platform::OutputFolder> Open(const std::string& folder, std::string_view lockName,
                                               std::chrono::milliseconds lockWait,
                                               platform::SystemError& error) override;

 private:
  struct Entry {
    std::string path;  // as written when it was made (or last committed to)
    bool folder = false;
    std::string bytes;
    platform::FileTime time = 0;
    bool readOnly = false;
    std::string shortName;
  };
  static Entry FileEntry(std::string path, std::string bytes, platform::FileTime time);
  static Entry FolderEntry(std::string path, platform::FileTime time);
  class Asker;
  class Folder;
  class Writer;
  class Reader;
  class PathReader;

  char Separator() const;
  std::string Normal(std::string_view path) const;
  std::string Key(std::string_view path) const;
  std::optional<std::string> ParentOf(const std::string& normal) const;
  std::string NameIn(const std::string& normal) const;
  Entry* Find(const std::string& path);
  const Entry* Find(const std::string& path) const;
  const Entry* Visible(const std::string& path) const;
  bool Refused(const std::string& path) const;
  // Whether `entry` is right in `folder`.
  bool IsIn(const Entry& entry, const std::string& folder) const;
  void MakeFoldersTo(const std::string& normal);
  void Touch(const std::string& folderPath);
  void TouchKey(const std::string& folderKey) noexcept;
  platform::FileTime Tick() { return ++clock_; }

  // Logs the call; the fault that fails it, if any.
  const Fault* Called(Call kind, const std::string& target);
  void Done(Call kind);

  std::optional<std::string> ShortPathOf(const std::string& path, platform::ShortNamesFor wanted);

  platform::PathStyle style_;
  std::map<std::string, Entry> entries_;                            // by Key(path)
  std::set<std::string> refused_;                                   // Key(path) of each folder refused
  std::set<std::string> locked_;                                    // Key(path) of each output folder held
  std::map<std::string, std::optional<std::string>> shortAnswers_;  // by Key(path)
  std::deque<Fault> faults_;
  std::map<Call, std::function<void()>> after_;
  std::vector<Logged> log_;
  std::map<Call, size_t> counts_;
  std::vector<platform::ShortNamesFor> shortNamesWanted_;
  platform::FileTime clock_ = 1000;
};
