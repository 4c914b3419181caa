// Playlist files on Linux and other POSIX systems: written under a temporary
// name, then renamed over their own.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "platform/posix/system_error.h"
#include "platform/temporary_file_name.h"

namespace platform {

namespace {

class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string folder, std::string temporaryPath)
      : fd_(fd), folder_(std::move(folder)), temporaryPath_(std::move(temporaryPath)) {}
  ~PosixOutputFile() override {
    Close();
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
  }

  bool Write(std::string_view bytes) override {
    if (fd_ < 0) return Failed(EBADF);
    while (!bytes.empty()) {
      ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return Failed(errno);
      if (written == 0) return Failed(ENOSPC);  // no progress: as good as a full disk
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
  }

  bool Close() override {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 || Failed(errno);
  }

  CommitResult Commit(std::string_view name, Existing existing) override {
    if (!Close()) return CommitResult::Failed;
    if (temporaryPath_.empty()) return Failing(ENOENT);
    const std::string target = JoinPath(folder_, name);
    return existing == Existing::Replace ? Replace(target) : MoveIfAbsent(target);
  }

 private:
  bool Failed(int code) {
    error_ = posix::ErrorOf(code);
    return false;
  }
  CommitResult Failing(int code) {
    Failed(code);
    return CommitResult::Failed;
  }

  CommitResult Replace(const std::string& target) {
    // rename() ignores the mode of the file it replaces. Windows refuses to
    // replace a read-only file, and so does this, so both builds keep it.
    struct stat info;
    if (lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0)
      return Failing(EACCES);
    if (rename(temporaryPath_.c_str(), target.c_str()) != 0) return Failing(errno);
    temporaryPath_.clear();
    return CommitResult::Committed;
  }

  CommitResult MoveIfAbsent(const std::string& target) {
    if (renameat2(AT_FDCWD, temporaryPath_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      temporaryPath_.clear();
      return CommitResult::Committed;
    }
    if (errno == EEXIST) return CommitResult::Kept;
    if (errno != EINVAL && errno != ENOSYS) return Failing(errno);
    // A file system without RENAME_NOREPLACE: link() too makes a name only
    // where there is none.
    if (link(temporaryPath_.c_str(), target.c_str()) != 0) return errno == EEXIST ? CommitResult::Kept : Failing(errno);
    if (unlink(temporaryPath_.c_str()) == 0) temporaryPath_.clear();  // else the destructor tries again
    return CommitResult::Committed;
  }

  int fd_;
  const std::string folder_;
  std::string temporaryPath_;  // empty once the file has its own name
};

class PosixOutputFiles final : public OutputFiles {
 public:
  std::unique_ptr<OutputFile> Create(const std::string& folder, SystemError& error) override {
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string path = JoinPath(folder, NewTemporaryFileName(static_cast<unsigned long>(getpid())));
      // O_EXCL: never an existing file, nor a link planted under the name.
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) return std::make_unique<PosixOutputFile>(fd, folder, std::move(path));
      if (errno != EEXIST) break;
    }
    error = posix::LastError();
    return nullptr;
  }

  void RemoveLeftovers(const std::string& folder) override {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    const int fd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
      if (!IsTemporaryFileName(entry->d_name)) continue;
      struct stat info;
      if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
        unlinkat(fd, entry->d_name, 0);
    }
  }
};

}  // namespace

OutputFiles& SystemOutputFiles() {
  static PosixOutputFiles files;
  return files;
}

}  // namespace platform
