// The system's answers to an import's questions of its files, but for the
// paths given here: a file or a folder last written at the time given,
// whatever the disk holds (nothing, or a file another program holds
// unshared).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_queries.h"

class TimedFiles final : public platform::FileQueries {
 public:
  void SetFile(const std::string& path, platform::FileTime time) { files_[path] = time; }
  void SetFolder(const std::string& path, platform::FileTime time) { folders_[path] = time; }

  std::optional<platform::FileTime> LastWriteTime(const std::string& path) override {
    if (folders_.count(path)) return std::nullopt;
    if (const auto file = files_.find(path); file != files_.end()) return file->second;
    return platform::SystemFileQueries().LastWriteTime(path);
  }
  std::optional<platform::FileTime> FolderLastWriteTime(const std::string& path) override {
    if (files_.count(path)) return std::nullopt;
    if (const auto folder = folders_.find(path); folder != folders_.end()) return folder->second;
    return platform::SystemFileQueries().FolderLastWriteTime(path);
  }
  std::optional<std::string> ReadWhole(const std::string& path, size_t limit) override {
    return platform::SystemFileQueries().ReadWhole(path, limit);
  }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path) override {
    return platform::SystemFileQueries().OpenForReading(path);
  }

 private:
  std::map<std::string, platform::FileTime> files_, folders_;
};
