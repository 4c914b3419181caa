// What most tests import with: this system's own files and code page, the
// music folder they made, and no iTunes preferences.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "import.h"
#include "system_cp932.h"

inline marovel::ImportParts PartsOnThisSystem(
    std::optional<std::string> musicFolder, platform::OutputFiles& outputs = platform::SystemOutputFiles(),
    std::unique_ptr<platform::ShortPaths> shortPaths = platform::SystemShortPaths()) {
  return {std::move(musicFolder), {}, platform::SystemFileQueries(), outputs, SystemCp932(), std::move(shortPaths)};
}
