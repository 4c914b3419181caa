// What tells a file from one put in its place or written again: on Linux
// its inode and times, on Windows its times (and its index on the volume).
#pragma once

#include <filesystem>
#include <tuple>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

struct FileIdentity {
  unsigned long long id = 0;  // the inode, or the file index
  long long created = 0;      // Windows only: the creation time
  long long modified = 0;     // the last write, in nanoseconds or 100 ns units
  long long changed = 0;      // Linux only: the status change time

  bool operator==(const FileIdentity& other) const {
    return std::tie(id, created, modified, changed) == std::tie(other.id, other.created, other.modified, other.changed);
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// All zero when there is no such file.
inline FileIdentity IdentityOf(const std::filesystem::path& path) {
  FileIdentity identity;
#ifdef _WIN32
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return identity;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(file, &information)) {
    const auto join = [](DWORD high, DWORD low) { return static_cast<long long>((ULONGLONG{high} << 32) | low); };
    identity.id = static_cast<unsigned long long>(join(information.nFileIndexHigh, information.nFileIndexLow));
    identity.created = join(information.ftCreationTime.dwHighDateTime, information.ftCreationTime.dwLowDateTime);
    identity.modified = join(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime);
  }
  CloseHandle(file);
#else
  struct stat information;
  if (stat(path.c_str(), &information) != 0) return identity;
  identity.id = information.st_ino;
  identity.modified = information.st_mtim.tv_sec * 1000000000LL + information.st_mtim.tv_nsec;
  identity.changed = information.st_ctim.tv_sec * 1000000000LL + information.st_ctim.tv_nsec;
#endif
  return identity;
}
