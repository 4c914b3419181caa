// The folder playlists are written into, on every system: files written
// under a temporary name, then moved over their own; the lock that keeps
// other imports out; the leftovers of an import that never finished
// removed. What each system does for one call is in output_folder.h.
#include "platform/output_folder.h"

#include <unordered_set>

#include "platform/temporary_file_name.h"

namespace platform {

namespace {

using native::FileHandle;
using native::Folder;
using native::kNoFile;
using native::Name;
using native::NamePtr;

constexpr int kCreateAttempts = 16;
constexpr std::chrono::milliseconds kLockPoll{10};

// A moment on native::SteadyTime()'s clock.
using Deadline = std::chrono::milliseconds;

class File {
 public:
  explicit File(FileHandle handle = kNoFile) : handle_(handle) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Reset(); }
  FileHandle get() const { return handle_; }
  // Closes it (and holds `next`); false when the system reports that the
  // close failed.
  bool Reset(FileHandle next = kNoFile) noexcept {
    const FileHandle handle = handle_;
    handle_ = next;
    return handle == kNoFile || native::Close(handle);
  }
  FileHandle Release() {
    const FileHandle handle = handle_;
    handle_ = kNoFile;
    return handle;
  }

 private:
  FileHandle handle_;
};

class OsOutputFolder;

class OsOutputFile final : public OutputFile {
 public:
  // Made before its file, which it then takes: running out of memory
  // making it leaves no file open, none behind.
  explicit OsOutputFile(const OsOutputFolder& folder) : folder_(folder) {}
  ~OsOutputFile() override;
  void Take(FileHandle file, NamePtr temporary) noexcept {
    file_.Reset(file);
    temporary_ = std::move(temporary);
  }

  bool Write(std::string_view bytes, SystemError& error) override {
    return native::WriteAll(file_.get(), bytes, error);
  }
  bool Close(SystemError& error) override {
    if (file_.Reset()) return true;
    error = native::LastError();
    return false;
  }
  CommitResult Commit(std::string_view name, Existing existing, SystemError& error) override;

 private:
  CommitResult Replace(const Name& target, SystemError& error);

  const OsOutputFolder& folder_;
  File file_;
  NamePtr temporary_;  // null once the file has its own name
};

class OsFolderFile final : public FolderFile {
 public:
  // Made before its file is opened, which it then takes: running out of
  // memory making it leaves no file open.
  OsFolderFile() = default;
  void Take(FileHandle file) noexcept { file_.Reset(file); }
  InputFile::ReadResult Read(char* buffer, size_t wanted, size_t* delivered, SystemError& error) override {
    const InputFile::ReadResult result = native::Read(file_.get(), buffer, wanted, delivered);
    if (result == InputFile::ReadResult::Failed) error = native::LastError();
    return result;
  }
  bool Rewind(SystemError& error) override {
    if (native::Rewind(file_.get())) return true;
    error = native::LastError();
    return false;
  }

 private:
  File file_;
};

class OsOutputFolder final : public OutputFolder {
 public:
  // Made before its lock is had, which it then takes: running out of memory
  // making it leaves no lock held.
  explicit OsOutputFolder(native::FolderPtr folder) : folder_(std::move(folder)) {}
  void TakeLock(FileHandle lock) noexcept { lock_.Reset(lock); }

  const Folder& folder() const { return *folder_; }

  bool Holds(std::string_view name) const override { return names_.count(native::NameKey(name)) > 0; }
  std::vector<std::string> ShortNamesOfOthers() const override {
    return std::vector<std::string>(shortNames_.begin(), shortNames_.end());
  }
  bool IsShortNameOfAnother(std::string_view name) const override {
    return !shortNames_.empty() && shortNames_.count(native::NameKey(name)) > 0;
  }

  std::unique_ptr<OutputFile> Create(SystemError& error) override {
    auto output = std::make_unique<OsOutputFile>(*this);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
      NamePtr name = native::NameIn(folder(), NewTemporaryFileName(native::ProcessId()));
      if (!name) {
        error = native::ErrorOf(native::Failure::InvalidName);
        break;
      }
      bool nameTaken = false;
      const FileHandle file = native::CreateNew(folder(), *name, nameTaken, error);
      if (file != kNoFile) {
        output->Take(file, std::move(name));
        return output;
      }
      if (!nameTaken) break;
    }
    return nullptr;
  }

  std::unique_ptr<FolderFile> Open(std::string_view name) override { return OpenSaying(name, nullptr); }
  std::unique_ptr<FolderFile> OpenOrSayWhy(std::string_view name, SystemError& error) override {
    return OpenSaying(name, &error);
  }

  bool Remove(std::string_view name, SystemError& error) override {
    const NamePtr file = native::NameIn(folder(), name);
    if (!file) {
      error = native::ErrorOf(native::Failure::InvalidName);
      return false;
    }
    if (!IsThereByItsName(name, *file)) {
      error = native::ErrorOf(native::Failure::NotFound);
      return false;
    }
    // A read-only file is its user's, whatever the system's removal allows.
    if (native::IsReadOnlyFile(folder(), *file)) {
      error = native::ErrorOf(native::Failure::AccessDenied);
      return false;
    }
    if (native::Remove(folder(), *file)) return true;
    error = native::LastError();
    return false;
  }

  // Removes the leftovers of imports that never finished and notes the
  // files, in one pass over the folder. A temporary file another import
  // still writes cannot be removed on Windows (it is not shared): it stays.
  bool List(SystemError& error) {
    return native::List(
        folder(),
        [this](const native::ListedEntry& entry) {
          NoteShortName(entry);
          if (!entry.isFile) return;
          if (!IsTemporaryFileName(entry.name)) {
            if (!entry.key.empty()) names_.insert(entry.key);  // empty: a name the system could not give
          } else if (const NamePtr leftover = native::NameIn(folder(), entry.name)) {
            native::Remove(folder(), *leftover);
          }
        },
        error);
  }

  // Whether `name` is a file here by that very name: listed so, or, not
  // listed, there since, but never another entry reached through its short
  // name, which Open and Remove would reach instead.
  bool IsThereByItsName(std::string_view name, const Name& file) const {
    return Holds(name) || native::IsThereByItsOwnName(folder(), file);
  }

 private:
  // Opens `name` to read it; where it cannot, says why in `why`, if asked:
  // a plain Open asks nothing, so a name not there costs no system message.
  std::unique_ptr<FolderFile> OpenSaying(std::string_view name, SystemError* why) {
    // The reason is made only when asked for (on Windows it is the system's text).
    const auto failing = [why](const auto& reason) -> std::unique_ptr<FolderFile> {
      if (why) *why = reason();
      return nullptr;
    };
    const NamePtr file = native::NameIn(folder(), name);
    if (!file) return failing([] { return native::ErrorOf(native::Failure::InvalidName); });
    if (!IsThereByItsName(name, *file)) return failing([] { return native::ErrorOf(native::Failure::NotFound); });
    auto reader = std::make_unique<OsFolderFile>();
    const FileHandle opened = native::OpenForReading(folder(), *file);
    if (opened == kNoFile) return failing(native::LastError);
    reader->Take(opened);
    return reader;
  }

  void NoteShortName(const native::ListedEntry& entry) {
    const std::string& shortKey = entry.shortKey;
    if (shortKey.empty() || shortKey == "." || shortKey == ".." || shortKey == entry.key) return;
    shortNames_.insert(shortKey);
  }

  native::FolderPtr folder_;
  // Held while the folder is open; closing it releases the lock. None where
  // the lock is on the folder itself, released when the folder is closed,
  // and none in a read-only folder.
  File lock_;
  std::unordered_set<std::string> names_;       // NameKey of each file listed
  std::unordered_set<std::string> shortNames_;  // of every entry that has one, as names_
};

OsOutputFile::~OsOutputFile() {
  // Not Close(): taking down why it failed allocates, and nothing may throw here.
  file_.Reset();
  if (temporary_) native::Remove(folder_.folder(), *temporary_);
}

// A commit that failed, `why` taken into `error`.
OutputFile::CommitResult Failing(SystemError why, SystemError& error) {
  error = std::move(why);
  return OutputFile::CommitResult::Failed;
}

OutputFile::CommitResult OsOutputFile::Commit(std::string_view name, Existing existing, SystemError& error) {
  if (!Close(error)) return CommitResult::Failed;
  if (!temporary_) return Failing(native::ErrorOf(native::Failure::NotFound), error);
  const NamePtr target = native::NameIn(folder_.folder(), name);
  if (!target) return Failing(native::ErrorOf(native::Failure::InvalidName), error);
  // A file that was there when the folder was opened is replaced when so
  // asked. A name the listing did not hold is first moved to without
  // replacing: what is there since may be another entry reached through its
  // short name (one this import made has one), which is never replaced;
  // only a file of that very name is.
  const bool replace = existing == Existing::Replace;
  if (replace && folder_.Holds(name)) return Replace(*target, error);
  const native::MoveResult moved = native::Move(folder_.folder(), *temporary_, *target, false, error);
  if (moved == native::MoveResult::Moved) {
    temporary_.reset();
    return CommitResult::Committed;
  }
  if (moved == native::MoveResult::NameTaken) {
    if (!replace) return CommitResult::Kept;
    if (native::IsThereByItsOwnName(folder_.folder(), *target)) return Replace(*target, error);
  }
  return CommitResult::Failed;
}

OutputFile::CommitResult OsOutputFile::Replace(const Name& target, SystemError& error) {
  // A read-only file is its user's: never replaced, whatever the system's
  // move would do with it. Asked right before the move, for a file made or
  // marked since the listing too.
  if (native::IsReadOnlyFile(folder_.folder(), target))
    return Failing(native::ErrorOf(native::Failure::AccessDenied), error);
  if (native::Move(folder_.folder(), *temporary_, target, true, error) != native::MoveResult::Moved)
    return CommitResult::Failed;
  temporary_.reset();
  return CommitResult::Committed;
}

// Tries `lock` until it is had or `deadline` passes, every kLockPoll while
// another holds it.
template <typename TryLock>
native::LockResult WaitForLock(const TryLock& tryLock, Deadline deadline, SystemError& error) {
  for (;;) {
    const native::LockResult result = tryLock(error);
    if (result != native::LockResult::Held) return result;
    if (native::SteadyTime() >= deadline) {
      error = native::ErrorOf(native::Failure::TimedOut);
      return native::LockResult::Failed;
    }
    native::Pause(kLockPoll);
  }
}

// Whether nothing can be created in the folder: a new file of a temporary
// name is refused as a read-only folder refuses it (and removed at once when
// it was made after all).
bool NothingCanBeCreated(const Folder& folder) {
  const NamePtr probe = native::NameIn(folder, NewTemporaryFileName(native::ProcessId()));
  if (!probe) return false;
  bool nameTaken = false;
  SystemError error;
  const FileHandle file = native::CreateNew(folder, *probe, nameTaken, error);
  if (file != kNoFile) {
    native::Close(file);
    native::Remove(folder, *probe);
    return false;
  }
  return !nameTaken && native::IsReadOnlyFolderError(error);
}

// The lock file `lockName`, locked, into `lock`; kNoFile there without a
// lock file to hold because the folder is read-only. A lock file there that
// this user cannot open (another user's, or one held open unshared) is
// waited for as one held, until `deadline`. False when the lock is not had.
bool LockFileLocked(const Folder& folder, std::string_view lockName, Deadline deadline, FileHandle& lock,
                    SystemError& error) {
  const NamePtr name = native::NameIn(folder, lockName);
  if (!name) {
    error = native::ErrorOf(native::Failure::InvalidName);
    return false;
  }
  for (;;) {
    SystemError refusal;
    File file(native::OpenLockFile(folder, *name, refusal));
    if (file.get() != kNoFile) {
      const auto tryLock = [&file](SystemError& why) { return native::TryLockFile(file.get(), why); };
      if (WaitForLock(tryLock, deadline, error) != native::LockResult::Locked) return false;
      lock = file.Release();
      return true;
    }
    if (!native::SomethingIsAt(folder, *name)) {
      if (!NothingCanBeCreated(folder)) {
        error = refusal;
        return false;
      }
      lock = kNoFile;
      return true;
    }
    if (native::SteadyTime() >= deadline) {
      error = native::ErrorOf(native::Failure::TimedOut);
      return false;
    }
    native::Pause(kLockPoll);
  }
}

class OsOutputFiles final : public OutputFiles {
 public:
  std::unique_ptr<OutputFolder> Open(const std::string& path, std::string_view lockName,
                                     std::chrono::milliseconds lockWait, SystemError& error) override {
    native::FolderPtr opening = native::OpenFolder(path, error);
    if (!opening) return nullptr;
    auto opened = std::make_unique<OsOutputFolder>(std::move(opening));
    const Folder& folder = opened->folder();
    // The folder itself is locked where the system can: no lock file that
    // another user could own, and none at all to make in a read-only folder.
    const Deadline deadline = native::SteadyTime() + lockWait;
    const auto tryLock = [&folder](SystemError& why) { return native::TryLockFolder(folder, why); };
    SystemError lockError;
    const native::LockResult folderLock = WaitForLock(tryLock, deadline, lockError);
    FileHandle lock = kNoFile;
    const bool locked = folderLock == native::LockResult::Locked ||
                        (folderLock == native::LockResult::Unsupported &&
                         LockFileLocked(folder, lockName, deadline, lock, lockError));
    if (!locked) {
      error = lockError;
      return nullptr;
    }
    opened->TakeLock(lock);
    if (!opened->List(error)) return nullptr;
    return opened;
  }
};

}  // namespace

OutputFiles& SystemOutputFiles() {
  static OsOutputFiles files;
  return files;
}

}  // namespace platform
