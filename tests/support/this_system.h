// What most tests import with: this system's own parts, the music folder
// they made, no iTunes preferences, and the output folders or the short
// paths replaced where they give their own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "import.h"
#include "platform/system.h"
#include "system_cp932.h"

inline platform::System ThisSystemWith(
    std::optional<std::string> musicFolder, platform::OutputFiles& outputs = platform::SystemOutputFiles(),
    std::unique_ptr<platform::ShortPaths> shortPaths = platform::SystemShortPaths()) {
  platform::System system = platform::ThisSystem(std::move(musicFolder));
  system.outputs = &outputs;
  system.shortPaths = std::move(shortPaths);
  return system;
}

// This system's own parts but its questions of files, asked of `files`.
inline platform::System ThisSystemAsking(platform::FileQueries& files, std::optional<std::string> musicFolder) {
  platform::System system = platform::ThisSystem(std::move(musicFolder));
  system.files = &files;
  return system;
}
