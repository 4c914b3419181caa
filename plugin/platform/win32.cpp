// The platform seam on Windows. Text arrives as UTF-8 and becomes UTF-16
// right before each wide call, so a user or folder name outside the system
// code page still works.
#include <windows.h>
#include <shlobj.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/platform.h"
#include "platform/temporary_file_name.h"
#include "platform/win32_path.h"

namespace platform {

namespace {

const wchar_t kTitle[] = L"Marovel";

// Empty when `utf8` is empty or cannot be converted.
std::wstring WideOf(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length) != length) return {};
  return wide;
}

std::string Utf8Of(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr) != length) return {};
  return utf8;
}

bool StartsWith(const std::wstring& text, std::wstring_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// `name` in `folder`, in the form ExtendedLengthPath gives. The name goes
// after the folder as it is: it holds no separator, and none of its dots or
// spaces may be dropped on the way.
std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name) {
  std::wstring path = ExtendedLengthPath(folder);
  if (path.empty() || path.back() != L'\\') path.push_back(L'\\');
  return path + name;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(ExtendedLengthPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(HANDLE file, std::wstring folder, std::wstring temporaryPath)
      : file_(file), folder_(std::move(folder)), temporaryPath_(std::move(temporaryPath)) {}
  ~Win32OutputFile() override {
    Close();
    if (!temporaryPath_.empty()) DeleteFileW(temporaryPath_.c_str());
  }

  bool Write(std::string_view bytes) override {
    if (file_ == INVALID_HANDLE_VALUE) return false;
    while (!bytes.empty()) {
      constexpr size_t kMostPerCall = 1u << 30;  // WriteFile takes a DWORD count
      const DWORD wanted = static_cast<DWORD>(bytes.size() < kMostPerCall ? bytes.size() : kMostPerCall);
      DWORD written = 0;
      if (!WriteFile(file_, bytes.data(), wanted, &written, nullptr) || written == 0) return false;
      bytes.remove_prefix(written);
    }
    return true;
  }

  bool Close() override {
    if (file_ == INVALID_HANDLE_VALUE) return true;
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    return CloseHandle(file) != 0;
  }

  CommitResult Commit(std::string_view name, Existing existing) override {
    const std::wstring wideName = WideOf(name);
    if (!Close() || temporaryPath_.empty() || wideName.empty()) return CommitResult::Failed;
    // Windows itself refuses to replace a read-only file, or one a reader
    // holds open without FILE_SHARE_DELETE; without REPLACE_EXISTING it
    // moves nothing onto a name that is taken.
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (existing == Existing::Replace) flags |= MOVEFILE_REPLACE_EXISTING;
    if (MoveFileExW(temporaryPath_.c_str(), PathInFolder(folder_, wideName).c_str(), flags)) {
      temporaryPath_.clear();
      return CommitResult::Committed;
    }
    const DWORD error = GetLastError();
    const bool nameTaken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return existing == Existing::Keep && nameTaken ? CommitResult::Kept : CommitResult::Failed;
  }

 private:
  HANDLE file_;
  const std::wstring folder_;
  std::wstring temporaryPath_;  // empty once the file has its own name
};

class Win32OutputFiles final : public OutputFiles {
 public:
  std::unique_ptr<OutputFile> Create(const std::string& folder) override {
    const std::wstring wideFolder = WideOf(folder);
    if (wideFolder.empty()) return nullptr;
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::wstring path = PathInFolder(wideFolder, WideOf(NewTemporaryFileName(GetCurrentProcessId())));
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0 /* not shared */, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) return std::make_unique<Win32OutputFile>(file, wideFolder, std::move(path));
      if (GetLastError() != ERROR_FILE_EXISTS) return nullptr;
    }
    return nullptr;
  }

  void RemoveLeftovers(const std::string& folder) override {
    const std::wstring wideFolder = WideOf(folder);
    if (wideFolder.empty()) return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(PathInFolder(wideFolder, L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      // A temporary file another import still writes is not shared: it stays.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsTemporaryFileName(Utf8Of(found.cFileName)))
        DeleteFileW(PathInFolder(wideFolder, found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
};

}  // namespace

std::wstring ExtendedLengthPath(const std::wstring& path) {
  if (path.empty() || StartsWith(path, L"\\\\?\\")) return path;
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  if (StartsWith(full, L"\\\\.\\")) return full;  // a device namespace path: left as it is
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::optional<std::string> MyMusicFolder(void* hostWindow) {
  wchar_t folder[MAX_PATH] = {};
  // FALSE: never create the folder, only find it.
  if (!SHGetSpecialFolderPathW(static_cast<HWND>(hostWindow), folder, CSIDL_MYMUSIC, FALSE)) return std::nullopt;
  const std::wstring path = folder;
  if (!IsFolder(path)) return std::nullopt;
  std::string utf8 = Utf8Of(path);
  if (utf8.empty()) return std::nullopt;
  return utf8;
}

namespace {

// SHGetFolderPathW rather than SHGetKnownFolderPath: the path comes into our
// own buffer, where the other's must go back through CoTaskMemFree, which
// would make plugin.dll import ole32.dll for that alone. Empty when the
// system has no such folder; never creates it.
std::string ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
  return Utf8Of(folder);
}

// Where iTunes keeps its roaming files under `roaming`: the binary plist and
// the XML preferences.
void AddITunesFiles(const std::string& roaming, PreferenceFiles& files) {
  const std::string appleComputer = JoinPath(roaming, "Apple Computer");
  files.binaryPlists.push_back(JoinPath(JoinPath(appleComputer, "Preferences"), "com.apple.iTunes.plist"));
  files.xmlPreferences.push_back(JoinPath(JoinPath(appleComputer, "iTunes"), "iTunesPrefs.xml"));
}

}  // namespace

// The desktop edition's files in the roaming and local AppData folders; the
// Microsoft Store edition keeps its roaming ones in its package's folder.
PreferenceFiles ITunesPreferenceFiles() {
  PreferenceFiles files;
  const std::string roaming = ShellFolder(CSIDL_APPDATA);
  const std::string local = ShellFolder(CSIDL_LOCAL_APPDATA);
  if (!roaming.empty()) AddITunesFiles(roaming, files);
  if (!local.empty()) {
    files.xmlPreferences.push_back(JoinPath(JoinPath(JoinPath(local, "Apple Computer"), "iTunes"), "iTunesPrefs.xml"));
    AddITunesFiles(JoinPath(local, "Packages\\AppleInc.iTunes_nzyj5cx40ttqa\\LocalCache\\Roaming"), files);
  }
  return files;
}

std::optional<FileTime> LastWriteTime(const std::string& path) {
  const std::wstring widePath = WideOf(path);
  if (widePath.empty()) return std::nullopt;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(ExtendedLengthPath(widePath).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return static_cast<FileTime>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                               data.ftLastWriteTime.dwLowDateTime);
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path.push_back('\\');
  path.append(name);
  return path;
}

void ShowWarning(void* hostWindow, std::string_view utf8Text) {
  const std::wstring text = WideOf(utf8Text);
  MessageBoxW(static_cast<HWND>(hostWindow), text.c_str(), kTitle, MB_OK | MB_ICONWARNING);
}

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

bool InputFile::Open(const std::string& path) {
  const std::wstring widePath = WideOf(path);
  if (widePath.empty()) return false;
  // Binary: text mode would end the input at a byte 0x1A and drop CRs.
  FILE* file = _wfopen(ExtendedLengthPath(widePath).c_str(), L"rb");
  if (!file) return false;
  struct _stat64 info;
  if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFDIR)) {
    std::fclose(file);
    return false;
  }
  file_ = file;
  return true;
}

OutputFiles& SystemOutputFiles() {
  static Win32OutputFiles files;
  return files;
}

}  // namespace platform
