// marovel-host: loads the plugin the way a host application does, runs one
// import, and says what it did to the playlist files.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "marovel_version.h"
#include "platform/posix/music_folder.h"
#include "plugin_info.h"

namespace {

constexpr int kHostError = 2;

const char kUsage[] =
    "usage: marovel-host [--plugin PATH] [--music-dir DIR]\n"
    "       marovel-host --help | --version\n"
    "\n"
    "Loads the plugin and runs one import: DIR/iTunes/iTunes Library.xml or\n"
    "iTunes Music Library.xml, whichever was written last, becomes one .m3u file\n"
    "per playlist beside it. A file whose playlist did not change is left as it\n"
    "is, and the files of playlists gone since are removed. One line on standard\n"
    "output then says how many playlist files the import wrote, left as they\n"
    "were and removed, and where; the plugin's warnings go to standard error.\n"
    "\n"
    "  --music-dir DIR  the music folder (default: $XDG_MUSIC_DIR, else the music\n"
    "                   folder of ~/.config/user-dirs.dirs, else ~/Music)\n"
    "  --plugin PATH    the plugin to load (default: libplugin.so beside this\n"
    "                   program, else ../lib/libplugin.so from its folder)\n"
    "  --help           show this text\n"
    "  --version        show the version, and that of the expat in the plugin\n"
    "\n"
    "Exit status: 0 after an import, whatever the plugin reported; 2 when the\n"
    "command line is wrong or the plugin cannot be loaded.\n";

constexpr std::string_view kPluginFileName = "libplugin.so";
// Where the plugin is when the host runs from the build folder, and from an
// installed prefix (bin/ and lib/).
constexpr std::string_view kPluginFolders[] = {"", "../lib/"};

// Stands in for a window handle: Linux builds show messages on stderr.
char windowStandIn;

struct CommandLine {
  std::string pluginPath;
  std::optional<std::string> musicFolder;
  bool help = false;
  bool version = false;
};

// The command line, or nothing once getopt or this has said what is wrong.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv) {
  const option kOptions[] = {
      {"plugin", required_argument, nullptr, 'p'},
      {"music-dir", required_argument, nullptr, 'm'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  CommandLine commandLine;
  for (int option; (option = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
    switch (option) {
      case 'p': commandLine.pluginPath = optarg; break;
      case 'm': commandLine.musicFolder = optarg; break;
      case 'h': commandLine.help = true; break;
      case 'V': commandLine.version = true; break;
      default:  // getopt_long has named the option
        return std::nullopt;
    }
  }
  if (optind < argc) {
    std::fprintf(stderr, "marovel-host: unexpected argument '%s'\n", argv[optind]);
    return std::nullopt;
  }
  return commandLine;
}

std::string ExecutableFolder() {
  std::string self(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return "";
  self.resize(static_cast<size_t>(length));
  return self.substr(0, self.rfind('/') + 1);
}

// The first of kPluginFolders, from the executable's folder, that holds the
// plugin; the first of them when none does, so that the error names it.
std::string DefaultPluginPath() {
  const std::string folder = ExecutableFolder();
  for (std::string_view relative : kPluginFolders) {
    const std::string path = folder + std::string(relative) + std::string(kPluginFileName);
    if (access(path.c_str(), F_OK) == 0) return path;
  }
  return folder + std::string(kPluginFolders[0]) + std::string(kPluginFileName);
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "marovel-host: %s\n", what.c_str());
  return kHostError;
}

bool IsPlaylistName(std::string_view name) {
  constexpr std::string_view kExtension = ".m3u";
  return name.size() > kExtension.size() && name.substr(name.size() - kExtension.size()) == kExtension;
}

// What tells one playlist file from another of the same name: an import
// that replaces a file puts a new one there, of another inode and time.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

using PlaylistFiles = std::map<std::string, FileIdentity>;

// The playlist files in `folder`, as they are now.
PlaylistFiles PlaylistFilesIn(const std::string& folder) {
  PlaylistFiles files;
  std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()), closedir);
  if (!entries) return files;
  while (const dirent* entry = readdir(entries.get())) {
    if (!IsPlaylistName(entry->d_name)) continue;
    struct stat info;
    if (fstatat(dirfd(entries.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      files.emplace(entry->d_name, FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim});
  }
  return files;
}

// The plugin tells its host nothing, so the folder before and after the
// import says what it did: written are the playlist files new or changed,
// removed those gone, unchanged the rest.
void PrintSummary(const PlaylistFiles& before, const PlaylistFiles& after,
                  const std::optional<std::string>& libraryFolder) {
  size_t written = 0, unchanged = 0, removed = 0;
  for (const auto& [name, identity] : after) {
    const auto earlier = before.find(name);
    if (earlier != before.end() && earlier->second == identity) {
      ++unchanged;
    } else {
      ++written;
    }
  }
  for (const auto& [name, identity] : before) removed += after.count(name) == 0;
  std::printf("wrote %zu playlist%s, %zu unchanged, removed %zu", written, written == 1 ? "" : "s", unchanged, removed);
  if (libraryFolder) std::printf(", in %s", libraryFolder->c_str());
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<CommandLine> commandLine = ParseCommandLine(argc, argv);
  if (!commandLine) {
    std::fputs("Try 'marovel-host --help' for more information.\n", stderr);
    return kHostError;
  }
  if (commandLine->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (commandLine->version) {
    // Then the expat built into this build's plugin: the plugin's interface has no way to say it.
    std::puts("marovel-host (Marovel) " MAROVEL_VERSION "\nexpat " MAROVEL_EXPAT_VERSION);
    return 0;
  }
  // The plugin finds the music folder itself, through the same variable.
  if (commandLine->musicFolder) setenv("XDG_MUSIC_DIR", commandLine->musicFolder->c_str(), 1);
  const std::string pluginPath = commandLine->pluginPath.empty() ? DefaultPluginPath() : commandLine->pluginPath;

  void* plugin = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!plugin) return Fail("cannot load plugin: " + std::string(dlerror()));
  auto getPluginInfo = reinterpret_cast<GetPluginInfoFunction>(dlsym(plugin, "GetPluginInfo"));
  if (!getPluginInfo) return Fail("plugin has no GetPluginInfo export: " + pluginPath);
  PluginInfo* info = getPluginInfo();
  if (!info || info->interfaceVersion != 0) return Fail("plugin speaks another interface version: " + pluginPath);

  // Where the plugin writes: the library folder in the music folder it finds.
  std::optional<std::string> libraryFolder = platform::posix::XdgMusicFolder();
  if (libraryFolder) libraryFolder = *libraryFolder + "/iTunes";

  info->hostWindow = &windowStandIn;
  const PlaylistFiles before = libraryFolder ? PlaylistFilesIn(*libraryFolder) : PlaylistFiles();
  info->importHook();
  dlclose(plugin);
  PrintSummary(before, libraryFolder ? PlaylistFilesIn(*libraryFolder) : PlaylistFiles(), libraryFolder);
  return 0;
}
