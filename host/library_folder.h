// Where the plugin will write, as both hosts find it: the folder of the
// library it will read, found by the plugin's own search on the same system
// (linked in from the core library, so that host and plugin cannot
// disagree). iTunes' preferences may place the library outside the music
// folder.
#pragma once

#include <optional>
#include <string>

#include "library/find_library.h"
#include "platform/platform.h"

// None when there is no library.
inline std::optional<std::string> LibraryFolder(void* hostWindow) {
  const std::optional<library::LibraryFile> library = library::FindLibrary(
      platform::MyMusicFolder(hostWindow), platform::ITunesPreferenceFiles(), platform::SystemFileQueries());
  if (!library) return std::nullopt;
  return library->folder;
}
