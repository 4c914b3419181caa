/*
 * Runs an import's playlist file calls without the import. PlaylistFilesIn loads names and bytes
 * beforehand, so that the two loops, which the pairs time, do little but system calls. Both open
 * the folder once and name each file relative to that descriptor. After a failure they go on
 * through the list, but only to open and close.
 */
#include "import_bench/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "import_bench/descriptor.h"
#include "import_bench/music_folder.h"

namespace fs = std::filesystem;

namespace import_bench {

std::vector<PlaylistFile> PlaylistFilesIn(const fs::path& folder) {
  std::vector<PlaylistFile> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!IsPlaylistFile(entry)) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    files.push_back({entry.path().filename().string(), {std::istreambuf_iterator<char>(file), {}}});
  }
  return files;
}

bool CreateWriteAndRename(const fs::path& folder, const std::vector<PlaylistFile>& files) {
  const Descriptor directory(folder.string(), O_RDONLY | O_DIRECTORY);
  if (directory.fd() < 0) return false;
  bool ok = true;
  for (const PlaylistFile& file : files) {
    const std::string temporary = ".bench-" + file.name + ".tmp";
    // O_EXCL fails on a temporary file left from an earlier run, so the caller must hand over a
    // clean folder.
    const int fd = openat(directory.fd(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ok = ok && fd >= 0 && write(fd, file.bytes.data(), file.bytes.size()) == static_cast<ssize_t>(file.bytes.size());
    // close stands before `ok` in the condition, so that the descriptor is closed even when an
    // earlier call failed.
    ok = fd >= 0 && close(fd) == 0 && ok;
    ok = ok && renameat(directory.fd(), temporary.c_str(), directory.fd(), file.name.c_str()) == 0;
  }
  return ok;
}

bool OpenReadAndClose(const fs::path& folder, const std::vector<PlaylistFile>& files) {
  const Descriptor directory(folder.string(), O_RDONLY | O_DIRECTORY);
  if (directory.fd() < 0) return false;
  std::string buffer(64 * 1024, '\0');
  bool ok = true;
  for (const PlaylistFile& file : files) {
    const int fd = openat(directory.fd(), file.name.c_str(), O_RDONLY | O_CLOEXEC);
    ok = ok && fd >= 0;
    // As the import reads: a buffer at least as large as the file, so that
    // a short read tells its end.
    if (buffer.size() <= file.bytes.size()) buffer.resize(file.bytes.size() + 1);
    // The buffer has at least one byte to spare, so a file that has grown since it was loaded
    // reads too long and fails too.
    ok = ok && read(fd, buffer.data(), buffer.size()) == static_cast<ssize_t>(file.bytes.size());
    ok = fd >= 0 && close(fd) == 0 && ok;
  }
  return ok;
}

}  // namespace import_bench
