// Where the plugin will read and write, as both hosts find it: the library
// it will read and its folder, found by the plugin's own search on the same
// system (linked in from the core library, so that host and plugin cannot
// disagree). iTunes' preferences may place the library outside the music
// folder.
#pragma once

#include <optional>
#include <string>

#include "library/find_library.h"
#include "platform/platform.h"
#include "platform/system.h"

struct LibrarySearch {
  std::optional<std::string> musicFolder;  // none when the system cannot say (message 1)
  // None when there is no library (messages 1, 6, 7); one the search was
  // refused a look at (message 3) is there.
  std::optional<library::LibraryFile> library;
};

// The search asks only the system's files and path rules: the host, which
// writes nothing, links in none of the other parts and their calls.
inline LibrarySearch SearchForLibrary(void* hostWindow) {
  platform::System system;
  system.musicFolder = platform::MyMusicFolder(hostWindow);
  system.preferences = platform::ITunesPreferenceFiles();
  system.files = &platform::SystemFileQueries();
  system.paths = &platform::SystemPathRules();
  return {system.musicFolder, library::FindLibrary(system)};
}
