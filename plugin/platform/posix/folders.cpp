// Where the user's files are, on Linux and other POSIX systems.
#include "platform/platform.h"
#include "platform/posix/music_folder.h"

namespace platform {

std::optional<std::string> MyMusicFolder(void*) { return posix::XdgMusicFolder(); }

// iTunes keeps no preferences here.
PreferenceFiles ITunesPreferenceFiles() { return {}; }

}  // namespace platform
