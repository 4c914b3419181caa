// The output folder's calls on Linux: every one relative to the folder's own
// descriptor, so that no path is walked again for each file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/output_folder.h"
#include "platform/posix/linux_calls.h"
#include "platform/posix/system_error.h"

namespace platform::native {

struct Folder {
  int fd;
};

struct Name {
  std::string name;
};

void FolderDeleter::operator()(Folder* folder) const noexcept {
  // The lock on the folder itself is released with its descriptor.
  if (folder->fd >= 0) close(folder->fd);
  delete folder;
}

void NameDeleter::operator()(Name* name) const noexcept { delete name; }

FolderPtr OpenFolder(const std::string& path, SystemError& error) {
  // Made before the folder is opened: running out of memory leaves nothing open.
  FolderPtr folder(new Folder{-1});
  folder->fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder->fd < 0) {
    error = posix::LastError();
    return nullptr;
  }
  return folder;
}

NamePtr NameIn(const Folder&, std::string_view name) { return NamePtr(new Name{std::string(name)}); }

SystemError ErrorOf(Failure failure) {
  switch (failure) {
    case Failure::NotFound: return posix::ErrorOf(ENOENT);
    case Failure::InvalidName: return posix::ErrorOf(EINVAL);
    case Failure::TimedOut: return posix::ErrorOf(ETIMEDOUT);
    case Failure::AccessDenied: break;
  }
  return posix::ErrorOf(EACCES);
}

SystemError LastError() { return posix::LastError(); }

bool IsReadOnlyFolderError(const SystemError& error) {
  return error.code == EACCES || error.code == EROFS || error.code == EPERM;
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

void Pause(std::chrono::milliseconds length) { std::this_thread::sleep_for(length); }

std::chrono::milliseconds SteadyTime() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::string NameKey(std::string_view name) { return std::string(name); }

FileHandle CreateNew(const Folder& folder, const Name& name, bool& nameTaken, SystemError& error) {
  // O_EXCL: never an existing file, nor a link planted under the name.
  const int file = openat(folder.fd, name.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file >= 0) return file;
  nameTaken = errno == EEXIST;
  error = posix::LastError();
  return kNoFile;
}

bool WriteAll(FileHandle file, std::string_view bytes, SystemError& error) {
  if (file == kNoFile) {
    error = posix::ErrorOf(EBADF);
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t written = write(static_cast<int>(file), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = posix::ErrorOf(written < 0 ? errno : ENOSPC);  // no progress: as good as a full disk
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool Close(FileHandle file) noexcept { return close(static_cast<int>(file)) == 0; }

FileHandle OpenForReading(const Folder& folder, const Name& name) {
  // O_NOFOLLOW: a link is not the file written; O_NONBLOCK: a FIFO planted
  // under the name cannot hold the open up (the listing found a regular file).
  const int file = openat(folder.fd, name.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  return file < 0 ? kNoFile : file;
}

InputFile::ReadResult Read(FileHandle file, char* buffer, size_t wanted, size_t* delivered) {
  *delivered = 0;
  for (;;) {
    const ssize_t got = read(static_cast<int>(file), buffer, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return InputFile::ReadResult::Failed;
    *delivered = static_cast<size_t>(got);
    return *delivered == wanted ? InputFile::ReadResult::More : InputFile::ReadResult::End;
  }
}

bool Rewind(FileHandle file) { return lseek(static_cast<int>(file), 0, SEEK_SET) == 0; }

namespace {

MoveResult MoveIfAbsent(int folder, const char* from, const char* to, SystemError& error) {
  if (linux_only::RenameNoReplace(folder, from, to) == 0) return MoveResult::Moved;
  if (errno == EEXIST) return MoveResult::NameTaken;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without RENAME_NOREPLACE: link() too makes a name only
    // where there is none.
    if (linkat(folder, from, folder, to, 0) == 0) {
      unlinkat(folder, from, 0);  // else a leftover, which the next import removes
      return MoveResult::Moved;
    }
    if (errno == EEXIST) return MoveResult::NameTaken;
  }
  error = posix::LastError();
  return MoveResult::Failed;
}

}  // namespace

MoveResult Move(const Folder& folder, const Name& from, const Name& to, bool replacing, SystemError& error) {
  if (!replacing) return MoveIfAbsent(folder.fd, from.name.c_str(), to.name.c_str(), error);
  if (renameat(folder.fd, from.name.c_str(), folder.fd, to.name.c_str()) == 0) return MoveResult::Moved;
  error = posix::LastError();
  return MoveResult::Failed;
}

bool Remove(const Folder& folder, const Name& name) noexcept { return unlinkat(folder.fd, name.name.c_str(), 0) == 0; }

bool IsReadOnlyFile(const Folder& folder, const Name& name) {
  // A file without any write permission is the nearest to Windows' read-only
  // attribute; unlink() and rename() themselves ask only after the folder.
  struct stat info;
  if (fstatat(folder.fd, name.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno != ENOENT;
  return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

bool IsThereByItsOwnName(const Folder&, const Name&) { return true; }  // Linux has no second names

bool SomethingIsAt(const Folder& folder, const Name& name) {
  struct stat info;
  return fstatat(folder.fd, name.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(info.st_mode);
}

namespace {

LockResult TryLock(int fd, SystemError& error) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::Locked;
  const int code = errno;
  if (code == EWOULDBLOCK || code == EINTR) return LockResult::Held;
  error = posix::ErrorOf(code);
  const bool unsupported = code == EBADF || code == ENOLCK || code == EOPNOTSUPP || code == EINVAL;
  return unsupported ? LockResult::Unsupported : LockResult::Failed;
}

}  // namespace

LockResult TryLockFolder(const Folder& folder, SystemError& error) { return TryLock(folder.fd, error); }

LockResult TryLockFile(FileHandle file, SystemError& error) { return TryLock(static_cast<int>(file), error); }

FileHandle OpenLockFile(const Folder& folder, const Name& name, SystemError& error) {
  // Open for writing too: NFS emulates flock() with locks that want it.
  int file = openat(folder.fd, name.name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (file < 0 && IsReadOnlyFolderError(posix::LastError()))
    file = openat(folder.fd, name.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (file >= 0) return file;
  error = posix::LastError();
  return kNoFile;
}

bool List(const Folder& folder, const std::function<void(const ListedEntry&)>& each, SystemError& error) {
  const int listed = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!dir) {
    error = posix::LastError();
    if (listed >= 0) close(listed);
    return false;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(dir, closedir);
  ListedEntry entry;
  while (const dirent* found = readdir(dir)) {
    entry.name = found->d_name;
    entry.key = entry.name;
    if (found->d_type != DT_UNKNOWN) {
      entry.isFile = found->d_type == DT_REG;
    } else {
      struct stat info;  // a file system that does not say in the listing
      entry.isFile = fstatat(folder.fd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    }
    each(entry);
  }
  return true;
}

}  // namespace platform::native
