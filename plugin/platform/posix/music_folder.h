// The user's music folder as the XDG user directories name it.
#pragma once

#include <optional>
#include <string>

namespace platform::posix {

// $XDG_MUSIC_DIR; else the XDG_MUSIC_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default); else ~/Music.
// None when that is no existing folder, or there is no home to start from.
// Never creates it.
std::optional<std::string> XdgMusicFolder();

}  // namespace platform::posix
