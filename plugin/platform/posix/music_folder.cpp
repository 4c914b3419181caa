/*
 * Settles on one candidate path and tests it only at the end, so a candidate that is no folder
 * gives none instead of moving on to the next. The home folder, from HOME or else the password
 * database, is looked up only when the environment names no music folder.
 */
#include "platform/posix/music_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace platform::posix {

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty look alike to callers; a std::string must not be built from null.
  return value ? value : "";
}

std::string HomeFolder() {
  std::string home = EnvironmentValue("HOME");
  if (home.empty()) {
    if (const passwd* user = getpwuid(getuid())) home = user->pw_dir ? user->pw_dir : "";
  }
  return home;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The value of `XDG_MUSIC_DIR="..."` as xdg-user-dirs writes it: a quoted
// path, "$HOME" allowed at its start, backslash escapes inside.
std::string MusicFolderFromUserDirs(const std::string& home) {
  std::string config = EnvironmentValue("XDG_CONFIG_HOME");
  if (config.empty()) config = home + "/.config";
  std::ifstream dirs(config + "/user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_MUSIC_DIR=\"";
  std::string found;
  for (std::string line; std::getline(dirs, line);) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
    std::string value;
    for (size_t at = start + kKey.size(); at < line.size() && line[at] != '"'; ++at) {
      // The escaped character is taken here, past the loop's quote test, so \" adds a quote
      // instead of ending the value.
      if (line[at] == '\\' && at + 1 < line.size()) ++at;
      value.push_back(line[at]);
    }
    constexpr std::string_view kHome = "$HOME";
    if (value.compare(0, kHome.size(), kHome) == 0) value.replace(0, kHome.size(), home);
    // An empty or relative value is skipped and leaves an earlier line's path standing.
    if (!value.empty() && value[0] == '/') found = value;  // the last line wins, as in a shell
  }
  return found;
}

}  // namespace

std::optional<std::string> XdgMusicFolder() {
  std::string music = EnvironmentValue("XDG_MUSIC_DIR");
  if (music.empty()) {
    std::string home = HomeFolder();
    if (home.empty()) return std::nullopt;
    music = MusicFolderFromUserDirs(home);
    if (music.empty()) music = home + "/Music";
  }
  if (!IsFolder(music)) return std::nullopt;
  return music;
}

}  // namespace platform::posix
