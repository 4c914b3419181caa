// Which library file an import reads: the one iTunes' preferences record,
// else the newer of the two names in the iTunes folder of the music folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace library {

// Preference files are small; a larger one is taken for no file at all.
inline constexpr size_t kMaxPreferenceFileBytes = size_t{16} << 20;

// What an import asks of the file system before it writes: where the
// library is, and where its media folder is now (moved_media.h).
// SystemFileQueries() asks the system; tests put their own in its place.
class FileQueries {
 public:
  virtual ~FileQueries() = default;
  // As platform::LastWriteTime: none when no file is at `path`.
  virtual std::optional<platform::FileTime> LastWriteTime(const std::string& path) = 0;
  // As platform::FolderLastWriteTime: none when no folder is at `path`.
  virtual std::optional<platform::FileTime> FolderLastWriteTime(const std::string& path) = 0;
  // Whether a folder is at `path`.
  bool IsFolder(const std::string& path) { return FolderLastWriteTime(path).has_value(); }
  // The whole file; none when it cannot be read or holds more than `limit` bytes.
  virtual std::optional<std::string> ReadWhole(const std::string& path, size_t limit) = 0;
  // The file's last `bytes` bytes, or all of a shorter one; none when it
  // cannot be read. Unless told otherwise, a file system without any.
  virtual std::optional<std::string> ReadEnd(const std::string& path, size_t bytes);
};

FileQueries& SystemFileQueries();

struct LibraryFile {
  std::string path;
  std::string folder;              // the folder holding it: the playlists go there
  platform::FileTime lastWrite{};  // when it was last written, as the search saw it
};

// The first of these that names an existing file:
// - the path each com.apple.iTunes.plist records, the newer file first;
// - the path each iTunesPrefs.xml records, in the order given;
// - <musicFolder>/iTunes/ "iTunes Library.xml" or "iTunes Music Library.xml",
//   the one written last, "iTunes Library.xml" on a tie.
// None when there is none.
std::optional<LibraryFile> FindLibrary(const std::optional<std::string>& musicFolder,
                                       const platform::PreferenceFiles& preferences, FileQueries& files);

}  // namespace library
