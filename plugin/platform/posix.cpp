// The platform seam on Linux and other POSIX systems.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/platform.h"

namespace platform {

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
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
      if (line[at] == '\\' && at + 1 < line.size()) ++at;
      value.push_back(line[at]);
    }
    constexpr std::string_view kHome = "$HOME";
    if (value.compare(0, kHome.size(), kHome) == 0) value.replace(0, kHome.size(), home);
    if (!value.empty() && value[0] == '/') found = value;  // the last line wins, as in a shell
  }
  return found;
}

}  // namespace

std::optional<std::string> MyMusicFolder(void*) {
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

PreferenceFiles ITunesPreferenceFiles() { return {}; }

std::optional<FileTime> LastWriteTime(const std::string& path) {
  struct stat info;
  // Only a regular file: a FIFO, a socket or a device holds no library.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileTime{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

void ShowWarning(void*, std::string_view utf8Text) {
  std::string line = "Marovel: " + std::string(utf8Text) + "\n";
  // One write, so the line is never interleaved with other output.
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

bool InputFile::Open(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return false;
  }
  file_ = fdopen(fd, "rb");
  if (!file_) close(fd);
  return file_ != nullptr;
}

namespace {

class PosixOutputFile final : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  ~PosixOutputFile() override { Close(); }

  bool Write(std::string_view bytes) override {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
      ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
  }

  bool Close() override {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

class PosixOutputFiles final : public OutputFiles {
 public:
  std::unique_ptr<OutputFile> Create(const std::string& folder, std::string_view name) override {
    const std::string path = JoinPath(folder, name);
    // O_NOFOLLOW: a link planted under a playlist's name must not redirect the write.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixOutputFile>(fd);
  }
};

}  // namespace

OutputFiles& SystemOutputFiles() {
  static PosixOutputFiles files;
  return files;
}

}  // namespace platform
