// Reading files and asking after them, on Linux and other POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "platform/posix/linux_calls.h"

namespace platform {

namespace {

FileTime TimeOf(const struct stat& info) { return linux_only::LastWriteOf(info); }

}  // namespace

std::optional<FileTime> LastWriteTime(const std::string& path) {
  struct stat info;
  // Only a regular file: a FIFO, a socket or a device holds no library.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return TimeOf(info);
}

std::optional<FileTime> FolderLastWriteTime(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return TimeOf(info);
}

bool LookUpRefused(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) != 0 && errno == EACCES;
}

PathStyle SystemPathStyle() { return PathStyle::Posix; }

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

// No short names here: the short form of the path of a file that is there,
// from the root, is that path, component for component as written. A line
// asks it only of a path it would write otherwise (a Mac's name composed),
// for whether that file is there.
std::optional<std::string> ShortPathOf(const std::string& path, KnownDrives&) {
  struct stat info;
  if (path.empty() || path[0] != '/' || stat(path.c_str(), &info) != 0) return std::nullopt;
  return path;
}

namespace {

// Without short names, whatever components are wanted, the answer is the
// path itself where the file is there.
class OsShortPaths final : public ShortPaths {
 public:
  std::optional<std::string> Of(const std::string& path, ShortNamesFor) override { return ShortPathOf(path, drives_); }

 private:
  KnownDrives drives_;
};

}  // namespace

std::unique_ptr<ShortPaths> SystemShortPaths() { return std::make_unique<OsShortPaths>(); }

bool InputFile::SeekToLast(size_t bytes) {
  struct stat info;
  if (fstat(fileno(file_), &info) != 0) return false;
  const off_t size = info.st_size;
  const off_t start = static_cast<std::uintmax_t>(size) > bytes ? size - static_cast<off_t>(bytes) : 0;
  return fseeko(file_, start, SEEK_SET) == 0;
}

bool InputFile::Open(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return false;
  }
  file_ = fdopen(fd, "rb");
  if (!file_) close(fd);
  return file_ != nullptr;
}

}  // namespace platform
