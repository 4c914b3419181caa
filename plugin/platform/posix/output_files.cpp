// The folder playlists are written into, on Linux and other POSIX systems:
// every call relative to the folder's own descriptor, so that no path is
// walked again for each file; files written under a temporary name, then
// renamed over their own.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>
#include <unordered_set>

#include "platform/platform.h"
#include "platform/posix/system_error.h"
#include "platform/temporary_file_name.h"

namespace platform {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }
  int fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes it; false when the system reports that the close failed.
  bool Reset() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

// Whether `name` in `folder` is a regular file that no one may write to: a
// read-only file, as Windows has them. Windows refuses to replace or remove
// one, and so does this, so that both builds leave it to its user.
bool IsReadOnlyFile(int folder, const std::string& name) {
  struct stat info;
  return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & 0222) == 0;
}

class PosixOutputFolder;

class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(const PosixOutputFolder& folder, int fd, std::string temporaryName)
      : folder_(folder), fd_(fd), temporaryName_(std::move(temporaryName)) {}
  ~PosixOutputFile() override;

  bool Write(std::string_view bytes) override {
    if (!fd_.IsOpen()) return Failed(EBADF);
    while (!bytes.empty()) {
      ssize_t written = write(fd_.fd(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return Failed(errno);
      if (written == 0) return Failed(ENOSPC);  // no progress: as good as a full disk
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
  }

  bool Close() override { return fd_.Reset() || Failed(errno); }

  CommitResult Commit(std::string_view name, Existing existing) override;

 private:
  bool Failed(int code) {
    error_ = posix::ErrorOf(code);
    return false;
  }
  CommitResult Failing(int code) {
    Failed(code);
    return CommitResult::Failed;
  }
  CommitResult Replace(const std::string& name);
  CommitResult MoveIfAbsent(const std::string& name);

  const PosixOutputFolder& folder_;
  Descriptor fd_;
  std::string temporaryName_;  // empty once the file has its own name
};

class PosixFolderFile final : public FolderFile {
 public:
  explicit PosixFolderFile(int fd) : fd_(fd) {}

  InputFile::ReadResult Read(char* buffer, size_t wanted, size_t* delivered) override {
    *delivered = 0;
    for (;;) {
      const ssize_t got = read(fd_.fd(), buffer, wanted);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return InputFile::ReadResult::Failed;
      *delivered = static_cast<size_t>(got);
      return *delivered == wanted ? InputFile::ReadResult::More : InputFile::ReadResult::End;
    }
  }

  bool Rewind() override { return lseek(fd_.fd(), 0, SEEK_SET) == 0; }

 private:
  Descriptor fd_;
};

class PosixOutputFolder final : public OutputFolder {
 public:
  PosixOutputFolder(int folder, int lock) : folder_(folder), lock_(lock) {}

  int fd() const { return folder_.fd(); }

  bool Holds(std::string_view name) const override { return names_.count(std::string(name)) > 0; }

  std::unique_ptr<OutputFile> Create(SystemError& error) override {
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string name = NewTemporaryFileName(static_cast<unsigned long>(getpid()));
      // O_EXCL: never an existing file, nor a link planted under the name.
      const int file = openat(fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (file >= 0) return std::make_unique<PosixOutputFile>(*this, file, std::move(name));
      if (errno != EEXIST) break;
    }
    error = posix::LastError();
    return nullptr;
  }

  std::unique_ptr<FolderFile> Open(std::string_view name) override {
    // O_NOFOLLOW: a link is not the file written; O_NONBLOCK: a FIFO planted
    // under the name cannot hold the open up (the listing found a regular file).
    const int file = openat(fd(), std::string(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (file < 0) return nullptr;
    return std::make_unique<PosixFolderFile>(file);
  }

  bool Remove(std::string_view name, SystemError& error) override {
    const std::string file(name);
    // unlink() asks only whether the folder may be written.
    if (IsReadOnlyFile(fd(), file)) {
      error = posix::ErrorOf(EACCES);
      return false;
    }
    if (unlinkat(fd(), file.c_str(), 0) == 0) return true;
    error = posix::LastError();
    return false;
  }

  // Removes the leftovers of imports that never finished and notes the
  // regular files, in one pass over the folder.
  bool List(SystemError& error) {
    const int listed = openat(fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!dir) {
      error = posix::LastError();
      if (listed >= 0) close(listed);
      return false;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(dir, closedir);
    while (const dirent* entry = readdir(dir)) {
      if (!IsRegularFile(*entry)) continue;
      if (IsTemporaryFileName(entry->d_name)) {
        unlinkat(fd(), entry->d_name, 0);
      } else {
        names_.insert(entry->d_name);
      }
    }
    return true;
  }

 private:
  bool IsRegularFile(const dirent& entry) const {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_REG;
    struct stat info;  // a file system that does not say in the listing
    return fstatat(fd(), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
  }

  Descriptor folder_;
  // The lock is on folder_ itself, released when it is closed; lock_ is the
  // lock file's only where the file system cannot lock a folder.
  Descriptor lock_;
  std::unordered_set<std::string> names_;
};

PosixOutputFile::~PosixOutputFile() {
  // Not Close(): taking down why it failed allocates, and nothing may throw here.
  fd_.Reset();
  if (!temporaryName_.empty()) unlinkat(folder_.fd(), temporaryName_.c_str(), 0);
}

PosixOutputFile::CommitResult PosixOutputFile::Commit(std::string_view name, Existing existing) {
  if (!Close()) return CommitResult::Failed;
  if (temporaryName_.empty()) return Failing(ENOENT);
  const std::string target(name);
  return existing == Existing::Replace ? Replace(target) : MoveIfAbsent(target);
}

PosixOutputFile::CommitResult PosixOutputFile::Replace(const std::string& name) {
  // rename() ignores the mode of the file it replaces. Only a file that was
  // there can be read-only: no call for a new one.
  if (folder_.Holds(name) && IsReadOnlyFile(folder_.fd(), name)) return Failing(EACCES);
  if (renameat(folder_.fd(), temporaryName_.c_str(), folder_.fd(), name.c_str()) != 0) return Failing(errno);
  temporaryName_.clear();
  return CommitResult::Committed;
}

PosixOutputFile::CommitResult PosixOutputFile::MoveIfAbsent(const std::string& name) {
  const int folder = folder_.fd();
  if (renameat2(folder, temporaryName_.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
    temporaryName_.clear();
    return CommitResult::Committed;
  }
  if (errno == EEXIST) return CommitResult::Kept;
  if (errno != EINVAL && errno != ENOSYS) return Failing(errno);
  // A file system without RENAME_NOREPLACE: link() too makes a name only
  // where there is none.
  if (linkat(folder, temporaryName_.c_str(), folder, name.c_str(), 0) != 0)
    return errno == EEXIST ? CommitResult::Kept : Failing(errno);
  if (unlinkat(folder, temporaryName_.c_str(), 0) == 0) temporaryName_.clear();  // else the destructor tries again
  return CommitResult::Committed;
}

bool IsReadOnlyFolderError(int code) { return code == EACCES || code == EROFS || code == EPERM; }

// Whether nothing can be created in the folder: a new file of a temporary
// name is refused as a read-only folder refuses it (and removed at once when
// it was made after all).
bool NothingCanBeCreated(int folder) {
  const std::string probe = NewTemporaryFileName(static_cast<unsigned long>(getpid()));
  const int file = openat(folder, probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file >= 0) {
    close(file);
    unlinkat(folder, probe.c_str(), 0);
    return false;
  }
  return IsReadOnlyFolderError(errno);
}

enum class LockResult { Locked, Unsupported, Failed };

// An exclusive flock() on `fd`, waiting until `deadline` while another
// holds it. Unsupported where the file system cannot lock that file.
LockResult WaitForLock(int fd, std::chrono::steady_clock::time_point deadline, SystemError& error) {
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EBADF || errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) {
      error = posix::LastError();
      return LockResult::Unsupported;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = posix::LastError();
      return LockResult::Failed;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = posix::ErrorOf(ETIMEDOUT);
      return LockResult::Failed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return LockResult::Locked;
}

// The lock file's descriptor, locked, for a file system that cannot lock a
// folder (NFS emulates flock() with locks that want a file open for
// writing); -1 without a lock file to hold, and then `error` is 0 when that
// is because the folder is read-only. A lock file there that this user
// cannot open (another user's) is waited for as one held, until `deadline`.
int LockedFile(int folder, const std::string& name, std::chrono::steady_clock::time_point deadline,
               SystemError& error) {
  for (;;) {
    int file = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (file < 0 && IsReadOnlyFolderError(errno))
      file = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file >= 0) {
      if (WaitForLock(file, deadline, error) == LockResult::Locked) return file;
      close(file);
      return -1;
    }
    if (!IsReadOnlyFolderError(errno)) {
      error = posix::LastError();
      return -1;
    }
    if (NothingCanBeCreated(folder)) {
      error = {};
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = posix::ErrorOf(ETIMEDOUT);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class PosixOutputFiles final : public OutputFiles {
 public:
  std::unique_ptr<OutputFolder> Open(const std::string& folder, std::string_view lockName,
                                     std::chrono::milliseconds lockWait, SystemError& error) override {
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
      error = posix::LastError();
      return nullptr;
    }
    // The folder itself is locked, through the descriptor every call of the
    // import goes through: no lock file that another user could own, and
    // none at all to make in a read-only folder.
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    SystemError lockError;
    int lock = -1;
    const LockResult folderLock = WaitForLock(folderFd, deadline, lockError);
    if (folderLock == LockResult::Unsupported) lock = LockedFile(folderFd, std::string(lockName), deadline, lockError);
    if (folderLock == LockResult::Failed || (folderLock == LockResult::Unsupported && lock < 0 && lockError.code != 0)) {
      close(folderFd);
      error = lockError;
      return nullptr;
    }
    auto opened = std::make_unique<PosixOutputFolder>(folderFd, lock);
    if (!opened->List(error)) return nullptr;
    return opened;
  }
};

}  // namespace

OutputFiles& SystemOutputFiles() {
  static PosixOutputFiles files;
  return files;
}

}  // namespace platform
