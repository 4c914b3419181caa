// Short (8.3) names of tracks on local drives.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/extended_path.h"
#include "platform/win32/wide.h"

namespace platform {

using win32::ExtendedLengthPath;
using win32::PathInFolder;
using win32::Utf8Of;
using win32::WideOf;

using win32::StartsWith;

namespace {

// A drive letter, a colon and a backslash, on a drive Windows calls fixed
// or removable. A UNC path has no drive letter, and a mapped network drive
// is DRIVE_REMOTE: neither is ever asked for.
bool IsOnLocalDrive(const std::wstring& path, KnownDrives& drives) {
  if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') return false;
  const wchar_t letter = path[0] >= L'a' && path[0] <= L'z' ? static_cast<wchar_t>(path[0] - L'a' + L'A') : path[0];
  if (letter < L'A' || letter > L'Z') return false;
  DriveKind& kind = drives.byLetter[static_cast<size_t>(letter - L'A')];
  if (kind == DriveKind::NotAsked) {
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    const UINT type = GetDriveTypeW(root);
    kind = type == DRIVE_FIXED || type == DRIVE_REMOVABLE ? DriveKind::Local : DriveKind::Other;
  }
  return kind == DriveKind::Local;
}

// While it lives, a removable drive without its medium fails calls on this
// thread instead of asking the user to insert one, which could be once for
// every track.
class NoCriticalErrorDialogs {
 public:
  NoCriticalErrorDialogs() { SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &previous_); }
  NoCriticalErrorDialogs(const NoCriticalErrorDialogs&) = delete;
  NoCriticalErrorDialogs& operator=(const NoCriticalErrorDialogs&) = delete;
  ~NoCriticalErrorDialogs() { SetThreadErrorMode(previous_, nullptr); }

 private:
  DWORD previous_ = 0;
};

}  // namespace

std::optional<std::string> ShortPathOf(const std::string& path, KnownDrives& drives) {
  const std::wstring widePath = WideOf(path);
  if (!IsOnLocalDrive(widePath, drives)) return std::nullopt;
  NoCriticalErrorDialogs noDialogs;
  // Resolving "." or ".." or dropping a trailing dot changes the components:
  // the caller then finds that they no longer line up with its own.
  const std::wstring asked = ExtendedLengthPath(widePath);
  // GetShortPathNameW looks up each component in its folder; a missing file,
  // what fails most, is found so by a single lookup.
  if (GetFileAttributesW(asked.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  const DWORD size = GetShortPathNameW(asked.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring shortPath(size, L'\0');
  const DWORD length = GetShortPathNameW(asked.c_str(), shortPath.data(), size);
  if (length == 0 || length >= size) return std::nullopt;  // failed, or the path changed in between
  shortPath.resize(length);
  // The answer keeps the "\\?\" in front, which no playlist line may have.
  constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
  if (StartsWith(shortPath, kExtendedPrefix)) shortPath.erase(0, kExtendedPrefix.size());
  std::string utf8 = Utf8Of(shortPath);
  if (utf8.empty()) return std::nullopt;
  return utf8;
}

}  // namespace platform
