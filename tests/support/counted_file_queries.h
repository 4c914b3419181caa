// The system's answers to an import's questions of its files, each question
// counted: for the tests that an import asks only what it needs, and for
// the benchmark's count of an import's file queries. Header-only, so that
// the benchmark, which builds without the tests, includes it as well.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_queries.h"

class CountedFileQueries final : public platform::FileQueries {
 public:
  std::optional<platform::FileTime> LastWriteTime(const std::string& path) override {
    ++asked;
    return platform::SystemFileQueries().LastWriteTime(path);
  }
  std::optional<platform::FileTime> FolderLastWriteTime(const std::string& path) override {
    ++asked;
    return platform::SystemFileQueries().FolderLastWriteTime(path);
  }
  std::optional<std::string> ReadWhole(const std::string& path, size_t limit) override {
    ++asked;
    return platform::SystemFileQueries().ReadWhole(path, limit);
  }
  // Not counted: the library is opened once, whatever else is asked.
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path) override {
    return platform::SystemFileQueries().OpenForReading(path);
  }
  std::optional<std::string> ReadEnd(const std::string& path, size_t bytes) override {
    ++asked;
    ++endsRead;
    if (endUnreadable) return std::nullopt;
    return platform::SystemFileQueries().ReadEnd(path, bytes);
  }

  size_t asked = 0;            // every question
  size_t endsRead = 0;         // of them, the ends of files read
  bool endUnreadable = false;  // whether every end read fails, as of a file that cannot be read
};
