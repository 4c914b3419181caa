/*
 * Fills a System from the caller's two values and the platform's own parts.
 */
#include "platform/system.h"

#include <utility>

namespace platform {

System ThisSystem(std::optional<std::string> musicFolder, PreferenceFiles preferences) {
  System system;
  system.musicFolder = std::move(musicFolder);
  system.preferences = std::move(preferences);
  system.files = &SystemFileQueries();
  system.outputs = &SystemOutputFiles();
  system.paths = &SystemPathRules();
  system.cp932 = &SystemCp932Table();
  // Made anew and owned by this System; the four pointers above are borrowed.
  system.shortPaths = SystemShortPaths();
  return system;
}

}  // namespace platform
