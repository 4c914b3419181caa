// Which library file an import reads: the one iTunes' preferences record,
// else the newer of the two names in the iTunes folder of the music folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/file_queries.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace library {

// Preference files are small; a larger one is taken for no file at all.
inline constexpr size_t kMaxPreferenceFileBytes = size_t{16} << 20;

struct LibraryFile {
  std::string path;
  std::string folder;              // the folder holding it: the playlists go there
  platform::FileTime lastWrite{};  // when it was last written, as the search saw it
  // The search was refused a look at it (a folder on the way this user may
  // not search, access denied): it may well be there, but it cannot be
  // read, and no place after it is the library meant. No time then.
  bool refused = false;
};

// The first of these that names an existing file, or one `system` refused to
// look at:
// - the path each of its com.apple.iTunes.plist records, the newer file first;
// - the path each of its iTunesPrefs.xml records, in the order given;
// - <its music folder>/iTunes/ "iTunes Library.xml" or "iTunes Music Library.xml",
//   the one written last, "iTunes Library.xml" on a tie.
// In the music folder a refused name counts only where neither is there.
// None when there is none.
// Asks only the system's files and path rules.
std::optional<LibraryFile> FindLibrary(const platform::System& system);

// The folder of the music folder in which the search looks for the library.
std::string LibraryFolderIn(const std::string& musicFolder, const platform::PathRules& paths);

}  // namespace library
