// The platform seam on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/platform.h"
#include "platform/temporary_file_name.h"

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

std::optional<std::string> ShortPathOf(const std::string&, KnownDrives&) { return std::nullopt; }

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
  PosixOutputFile(int fd, std::string folder, std::string temporaryPath)
      : fd_(fd), folder_(std::move(folder)), temporaryPath_(std::move(temporaryPath)) {}
  ~PosixOutputFile() override {
    Close();
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
  }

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

  CommitResult Commit(std::string_view name, Existing existing) override {
    if (!Close() || temporaryPath_.empty()) return CommitResult::Failed;
    const std::string target = JoinPath(folder_, name);
    return existing == Existing::Replace ? Replace(target) : MoveIfAbsent(target);
  }

 private:
  CommitResult Replace(const std::string& target) {
    // rename() ignores the mode of the file it replaces. Windows refuses to
    // replace a read-only file, and so does this, so both builds keep it.
    struct stat info;
    if (lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0)
      return CommitResult::Failed;
    if (rename(temporaryPath_.c_str(), target.c_str()) != 0) return CommitResult::Failed;
    temporaryPath_.clear();
    return CommitResult::Committed;
  }

  CommitResult MoveIfAbsent(const std::string& target) {
    if (renameat2(AT_FDCWD, temporaryPath_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      temporaryPath_.clear();
      return CommitResult::Committed;
    }
    if (errno == EEXIST) return CommitResult::Kept;
    if (errno != EINVAL && errno != ENOSYS) return CommitResult::Failed;
    // A file system without RENAME_NOREPLACE: link() too makes a name only
    // where there is none.
    if (link(temporaryPath_.c_str(), target.c_str()) != 0)
      return errno == EEXIST ? CommitResult::Kept : CommitResult::Failed;
    if (unlink(temporaryPath_.c_str()) == 0) temporaryPath_.clear();  // else the destructor tries again
    return CommitResult::Committed;
  }

  int fd_;
  const std::string folder_;
  std::string temporaryPath_;  // empty once the file has its own name
};

class PosixOutputFiles final : public OutputFiles {
 public:
  std::unique_ptr<OutputFile> Create(const std::string& folder) override {
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string path = JoinPath(folder, NewTemporaryFileName(static_cast<unsigned long>(getpid())));
      // O_EXCL: never an existing file, nor a link planted under the name.
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) return std::make_unique<PosixOutputFile>(fd, folder, std::move(path));
      if (errno != EEXIST) return nullptr;
    }
    return nullptr;
  }

  void RemoveLeftovers(const std::string& folder) override {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    const int fd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
      if (!IsTemporaryFileName(entry->d_name)) continue;
      struct stat info;
      if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
        unlinkat(fd, entry->d_name, 0);
    }
  }
};

}  // namespace

OutputFiles& SystemOutputFiles() {
  static PosixOutputFiles files;
  return files;
}

}  // namespace platform
