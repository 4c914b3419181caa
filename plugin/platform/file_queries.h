// What an import asks of the file system beside its output folder: where the
// library is, its bytes, and where its media folder is now
// (library/moved_media.h).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace platform {

// SystemFileQueries() asks the system; tests put their own in its place.
class FileQueries {
 public:
  virtual ~FileQueries() = default;
  // As platform::LastWriteTime: none when no file is at `path`.
  virtual std::optional<FileTime> LastWriteTime(const std::string& path) = 0;
  // As platform::FolderLastWriteTime: none when no folder is at `path`.
  virtual std::optional<FileTime> FolderLastWriteTime(const std::string& path) = 0;
  // As platform::LookUpRefused: whether this user may not look at `path`.
  // Unless told otherwise, a file system that never refuses.
  virtual bool LookUpRefused(const std::string& path);
  // Whether a folder is at `path`.
  bool IsFolder(const std::string& path) { return FolderLastWriteTime(path).has_value(); }
  // The whole file; none when it cannot be read or holds more than `limit` bytes.
  virtual std::optional<std::string> ReadWhole(const std::string& path, size_t limit) = 0;
  // The file for reading from its start; null when it cannot be opened.
  // Unless told otherwise, a file system without any.
  virtual std::unique_ptr<ReadableFile> OpenForReading(const std::string& path);
  // The file's last `bytes` bytes, or all of a shorter one; none when it
  // cannot be read. Unless told otherwise, a file system without any.
  virtual std::optional<std::string> ReadEnd(const std::string& path, size_t bytes);
};

FileQueries& SystemFileQueries();

}  // namespace platform
