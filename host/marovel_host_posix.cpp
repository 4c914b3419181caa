// marovel-host: loads the plugin the way a host application does, runs one
// import, and says what it did to the playlist files.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library_contents.h"
#include "library_folder.h"
#include "marovel_version.h"
#include "other_imports.h"
#include "playlist_summary.h"
#include "plugin_info.h"
#include "warnings_seen.h"

using marovel::AllMessages;
using marovel::Message;
using marovel::MessageRow;

namespace {

constexpr char kProgramName[] = "marovel-host";

const char kUsage[] =
    "usage: marovel-host [--music-dir DIR] [--plugin PATH]\n"
    "       marovel-host --help | --version\n"
    "\n"
    "Loads the plugin and runs one import, as a host application does. The\n"
    "library read is DIR/iTunes/iTunes Library.xml or, when that one is older\n"
    "or missing, DIR/iTunes/iTunes Music Library.xml. Each playlist in it\n"
    "becomes an .m3u file beside it; a file whose playlist did not change is\n"
    "left as it is, and the files of playlists deleted since are removed.\n"
    "\n"
    "  --music-dir DIR  the music folder, which must exist (default:\n"
    "                   $XDG_MUSIC_DIR, else the music folder that\n"
    "                   ~/.config/user-dirs.dirs names, else ~/Music)\n"
    "  --plugin PATH    the plugin to load (default: libplugin.so beside\n"
    "                   this program, else " MAROVEL_INSTALLED_PLUGIN_FOLDER "libplugin.so\n"
    "                   from there)\n"
    "  --help           show this text\n"
    "  --version        show the version, and that of the plugin's expat\n"
    "\n"
    "After the import one line on standard output says how many playlist\n"
    "files it wrote, left unchanged and removed, and in which folder:\n"
    "  wrote 3 playlists, 997 unchanged, removed 2, in DIR/iTunes\n"
    "The plugin's warnings go to standard error, one line each.\n"
    "\n"
    "Exit status: 0 after an import that showed no warning; 1 when it showed\n"
    "one; 2 when the command line is wrong, the music folder given does not\n"
    "exist, or the plugin cannot be loaded; 3 when memory ran out, in the\n"
    "import or in this program; 4 when the file read holds no library.\n";

constexpr std::string_view kPluginFileName = "libplugin.so";
// Where the plugin is when the host runs from the build folder, and from an
// installed prefix (the plugin's folder from the host's, as CMake installs
// them: ../lib/marovel/ under the usual names).
constexpr std::string_view kPluginFolders[] = {"", MAROVEL_INSTALLED_PLUGIN_FOLDER};

// Stands in for a window handle: Linux builds show messages on stderr.
char windowStandIn;

struct CommandLine {
  std::optional<std::string> pluginPath;
  std::optional<std::string> musicFolder;
  bool help = false;
  bool version = false;
};

int Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, what.c_str());
  return kHostError;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

// Said where memory has run out: nothing is allocated for it.
void SayOutOfMemory(std::string_view doing, std::string_view folder = {}) {
  for (std::string_view piece :
       {std::string_view(kProgramName), std::string_view(": memory ran out "), doing,
        folder.empty() ? std::string_view() : std::string_view(" in "), folder, std::string_view("\n")})
    WriteAll(STDERR_FILENO, piece);
}

// Sets `value` from getopt's argument; false, once said, when the option
// was given before: of two values, neither is plainly the one meant.
bool TakeOnce(std::optional<std::string>& value, const char* option) {
  if (value) {
    Fail("option '" + std::string(option) + "' given twice");
    return false;
  }
  value = optarg;
  return true;
}

// The command line, or nothing once getopt or this has said what is wrong.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv) {
  const option kOptions[] = {
      {"plugin", required_argument, nullptr, 'p'},
      {"music-dir", required_argument, nullptr, 'm'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  // getopt names the program by argv[0], whatever path it was run by: so
  // that every error begins alike, it gets the program's name instead.
  argv[0] = const_cast<char*>(kProgramName);
  CommandLine commandLine;
  for (int option; (option = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
    switch (option) {
      case 'p':
        if (!TakeOnce(commandLine.pluginPath, "--plugin")) return std::nullopt;
        break;
      case 'm':
        if (!TakeOnce(commandLine.musicFolder, "--music-dir")) return std::nullopt;
        break;
      case 'h': commandLine.help = true; break;
      case 'V': commandLine.version = true; break;
      default:  // getopt_long has named the option
        return std::nullopt;
    }
  }
  if (optind < argc) {
    Fail("unexpected argument '" + std::string(argv[optind]) + "'");
    return std::nullopt;
  }
  return commandLine;
}

// Why the music folder named on the command line cannot be imported from,
// if it cannot. Without this the plugin would only say that it found no
// music folder, not which one was meant.
std::optional<std::string> MusicFolderProblem(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "does not exist";
    return "cannot be reached: " + std::string(std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode)) return "is not a folder";
  return std::nullopt;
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

// Standard error is a pipe while the hook runs, so that the host sees the
// plugin's warnings: each is one line, "Marovel: " and its text, in one
// write. They are passed on once the hook returns; the plugin shows them
// only as its import ends. The pipe never blocks the plugin: a warning is a
// few hundred bytes, a pipe holds 4 KiB at the least.
class StandardErrorWatch {
 public:
  StandardErrorWatch() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0 || fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0 || dup2(ends[1], STDERR_FILENO) < 0) {
      if (saved_ >= 0) close(saved_);
      saved_ = -1;
      close(ends[0]);
      close(ends[1]);
      return;
    }
    close(ends[1]);
    readEnd_ = ends[0];
  }
  StandardErrorWatch(const StandardErrorWatch&) = delete;
  StandardErrorWatch& operator=(const StandardErrorWatch&) = delete;
  ~StandardErrorWatch() {
    Restore();
    if (readEnd_ >= 0) close(readEnd_);
  }

  // Puts standard error back, passes on what the hook wrote to it, and
  // notes each warning in it, known by `messages`' texts. False when memory
  // ran out taking it in: then it is passed on all the same, unread.
  bool End(const std::vector<MessageRow>& messages, WarningsSeen& warnings) {
    if (readEnd_ < 0) return true;
    Restore();
    bool taken = true;
    std::string written;
    char chunk[4096];
    for (ssize_t got; (got = ReadChunk(chunk, sizeof chunk)) > 0;) {
      const std::string_view bytes(chunk, static_cast<size_t>(got));
      WriteAll(STDERR_FILENO, bytes);
      try {
        if (taken) written.append(bytes);
      } catch (const std::bad_alloc&) {
        taken = false;
      }
    }
    close(readEnd_);
    readEnd_ = -1;
    if (taken) NoteWarnings(written, messages, warnings);
    return taken;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);  // the pipe's last write end closes with it
    close(saved_);
    saved_ = -1;
  }

  ssize_t ReadChunk(char* chunk, size_t size) const {
    for (;;) {
      const ssize_t got = read(readEnd_, chunk, size);
      if (got >= 0 || errno != EINTR) return got;
    }
  }

  static void NoteWarnings(std::string_view written, const std::vector<MessageRow>& messages,
                           WarningsSeen& warnings) {
    constexpr std::string_view kPrefix = "Marovel: ";
    while (!written.empty()) {
      const size_t end = written.find('\n');
      const std::string_view line = written.substr(0, end);
      if (line.substr(0, kPrefix.size()) == kPrefix)
        warnings.Note(MessageOfText(line.substr(kPrefix.size()), messages));
      if (end == std::string_view::npos) break;
      written.remove_prefix(end + 1);
    }
  }

  int saved_ = -1;
  int readEnd_ = -1;
};

// Runs the plugin's import hook once and says what the import did; returns
// the exit status.
int ImportOnce(PluginInfo& info, void* plugin) {
  info.hostWindow = &windowStandIn;
  const LibrarySearch search = SearchForLibrary(info.hostWindow);
  const std::optional<std::string> folder = search.library ? std::optional(search.library->folder) : std::nullopt;
  bool ranOutOfMemory = false;
  std::optional<PlaylistFiles> before;
  {
    std::optional<OtherImportsAwaited> others;
    if (folder) others.emplace(*folder);
    before = PlaylistListing(folder, PlaylistFilesIn, SayOutOfMemory, "listing the playlist files before the import",
                             ranOutOfMemory);
  }
  WarningsSeen warnings;
  {
    // Made before the import: where it ran out of memory, the host may too.
    const std::vector<MessageRow> messages = AllMessages();
    StandardErrorWatch watch;
    info.importHook();
    ranOutOfMemory = !watch.End(messages, warnings) || ranOutOfMemory;
  }
  dlclose(plugin);
  const std::optional<PlaylistFiles> after = PlaylistListing(
      folder, PlaylistFilesIn, SayOutOfMemory, "listing the playlist files after the import", ranOutOfMemory);
  if (before && after) std::fputs(PlaylistSummary(*before, *after, folder).c_str(), stdout);
  // Where it looked: the plugin's message names no folder.
  if (warnings.Showed(Message::LibraryNotFound) && search.musicFolder)
    Fail("no library file in '" + library::LibraryFolderIn(*search.musicFolder, platform::SystemPathRules()) + "'");
  const bool holdsNoLibrary = !warnings.Any() && search.library && !search.library->refused &&
                              ContentsOf(search.library->path) == LibraryContents::NoLibrary;
  if (holdsNoLibrary) Fail("'" + search.library->path + "' holds no library: neither tracks nor playlists");
  return ExitStatusOf(warnings, ranOutOfMemory, holdsNoLibrary);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<CommandLine> commandLine = ParseCommandLine(argc, argv);
  if (!commandLine) {
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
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
  if (commandLine->musicFolder) {
    if (const std::optional<std::string> problem = MusicFolderProblem(*commandLine->musicFolder))
      return Fail("music folder '" + *commandLine->musicFolder + "' " + *problem);
    // The plugin finds the music folder itself, through the same variable.
    setenv("XDG_MUSIC_DIR", commandLine->musicFolder->c_str(), 1);
  }
  const std::string pluginPath = commandLine->pluginPath ? *commandLine->pluginPath : DefaultPluginPath();

  void* plugin = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!plugin) return Fail("cannot load plugin: " + std::string(dlerror()));
  auto getPluginInfo = reinterpret_cast<GetPluginInfoFunction>(dlsym(plugin, "GetPluginInfo"));
  if (!getPluginInfo) return Fail("plugin has no GetPluginInfo export: " + pluginPath);
  PluginInfo* info = getPluginInfo();
  if (!info || info->interfaceVersion != 0) return Fail("plugin speaks another interface version: " + pluginPath);

  // Nothing the host throws ends it unsaid: memory running out is what it
  // may meet.
  try {
    return ImportOnce(*info, plugin);
  } catch (const std::bad_alloc&) {
    SayOutOfMemory("in the host");
    return kOutOfMemory;
  } catch (const std::exception& failure) {
    return Fail(failure.what());
  }
}
