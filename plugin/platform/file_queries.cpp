/*
 * Answers the import's file questions from the real system through one shared, stateless object,
 * each read opening its own file. The base class defaults at the end serve implementations that
 * override only part of the interface.
 */
#include "platform/file_queries.h"

namespace platform {

namespace {

class OsFileQueries final : public FileQueries {
 public:
  // The qualifier matters: unqualified, the name would find this method and call itself without
  // end.
  std::optional<FileTime> LastWriteTime(const std::string& path) override { return platform::LastWriteTime(path); }

  std::optional<FileTime> FolderLastWriteTime(const std::string& path) override {
    return platform::FolderLastWriteTime(path);
  }

  bool LookUpRefused(const std::string& path) override { return platform::LookUpRefused(path); }

  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) override {
    auto file = std::make_unique<InputFile>();
    if (!file->Open(path)) return nullptr;
    return file;
  }

  std::optional<std::string> ReadEnd(const std::string& path, size_t bytes) override {
    InputFile file;
    if (!file.Open(path) || !file.SeekToLast(bytes)) return std::nullopt;
    std::string end(bytes, '\0');
    size_t delivered = 0;
    if (file.Read(end.data(), end.size(), &delivered) == InputFile::ReadResult::Failed) return std::nullopt;
    // A file shorter than `bytes` delivers less, so the unused zero bytes are cut off.
    end.resize(delivered);
    return end;
  }

  std::optional<std::string> ReadWhole(const std::string& path, size_t limit) override {
    InputFile file;
    if (!file.Open(path)) return std::nullopt;
    std::string bytes;
    std::string chunk(size_t{64} << 10, '\0');
    InputFile::ReadResult result;
    do {
      size_t delivered = 0;
      result = file.Read(chunk.data(), chunk.size(), &delivered);
      // Checked before appending, so `bytes` never exceeds `limit` and the subtraction cannot
      // wrap. With a limit of 100 KiB, the first 64 KiB leave 36, and a second chunk of 40 KiB
      // gives none.
      if (delivered > limit - bytes.size()) return std::nullopt;
      bytes.append(chunk, 0, delivered);
    } while (result == InputFile::ReadResult::More);
    if (result == InputFile::ReadResult::Failed) return std::nullopt;
    return bytes;
  }
};

}  // namespace

std::unique_ptr<ReadableFile> FileQueries::OpenForReading(const std::string&) { return nullptr; }

std::optional<std::string> FileQueries::ReadEnd(const std::string&, size_t) { return std::nullopt; }

bool FileQueries::LookUpRefused(const std::string&) { return false; }

FileQueries& SystemFileQueries() {
  static OsFileQueries queries;
  return queries;
}

}  // namespace platform
