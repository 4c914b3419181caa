// The folder playlists are written into, on Windows: files written under a
// temporary name, then moved over their own, every path in its "\\?\" form.
#include <windows.h>

#include <memory>
#include <unordered_set>

#include "platform/platform.h"
#include "platform/temporary_file_name.h"
#include "platform/win32/extended_path.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

namespace platform {

using win32::PathInFolder;
using win32::Utf8Of;
using win32::WideOf;

namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }
  HANDLE get() const { return handle_; }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes it; false when the system reports that the close failed.
  bool Reset() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// A name as the folder's listing keeps it: in upper case as the invariant
// locale maps it, near enough to how NTFS compares names. Where the two
// differ, the cost is a file compared that need not be, or one rewritten
// that could have been left.
std::wstring FoldedName(const std::wstring& name) {
  if (name.empty()) return name;
  std::wstring folded(name.size(), L'\0');
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), static_cast<int>(name.size()),
                                   folded.data(), static_cast<int>(folded.size()), nullptr, nullptr, 0);
  return length == static_cast<int>(name.size()) ? folded : name;
}

// Whether the entry at `path` is there under that very name, not reached
// through its short name.
bool IsThereByItsOwnName(const std::wstring& path, const std::wstring& name) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return FoldedName(found.cFileName) == FoldedName(name);
}

class Win32OutputFolder;

class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(const Win32OutputFolder& folder, HANDLE file, std::wstring temporaryPath)
      : folder_(folder), file_(file), temporaryPath_(std::move(temporaryPath)) {}
  ~Win32OutputFile() override {
    // Not Close(): taking down why it failed allocates, and nothing may throw here.
    file_.Reset();
    if (!temporaryPath_.empty()) DeleteFileW(temporaryPath_.c_str());
  }

  bool Write(std::string_view bytes) override {
    if (!file_.IsOpen()) return Failed(ERROR_INVALID_HANDLE);
    while (!bytes.empty()) {
      constexpr size_t kMostPerCall = 1u << 30;  // WriteFile takes a DWORD count
      const DWORD wanted = static_cast<DWORD>(bytes.size() < kMostPerCall ? bytes.size() : kMostPerCall);
      DWORD written = 0;
      if (!WriteFile(file_.get(), bytes.data(), wanted, &written, nullptr)) return Failed(GetLastError());
      if (written == 0) return Failed(ERROR_DISK_FULL);  // no progress: as good as a full disk
      bytes.remove_prefix(written);
    }
    return true;
  }

  bool Close() override { return file_.Reset() || Failed(GetLastError()); }

  CommitResult Commit(std::string_view name, Existing existing) override;

 private:
  bool Failed(DWORD code) {
    error_ = win32::ErrorOf(code);
    return false;
  }
  CommitResult Failing(DWORD code) {
    Failed(code);
    return CommitResult::Failed;
  }

  const Win32OutputFolder& folder_;
  Handle file_;
  std::wstring temporaryPath_;  // empty once the file has its own name
};

class Win32FolderFile final : public FolderFile {
 public:
  explicit Win32FolderFile(HANDLE file) : file_(file) {}

  InputFile::ReadResult Read(char* buffer, size_t wanted, size_t* delivered) override {
    constexpr size_t kMostPerCall = 1u << 30;  // ReadFile takes a DWORD count
    DWORD got = 0;
    const DWORD asked = static_cast<DWORD>(wanted < kMostPerCall ? wanted : kMostPerCall);
    *delivered = 0;
    if (!ReadFile(file_.get(), buffer, asked, &got, nullptr)) return InputFile::ReadResult::Failed;
    *delivered = got;
    return got == wanted ? InputFile::ReadResult::More : InputFile::ReadResult::End;
  }

  bool Rewind() override {
    LARGE_INTEGER start{};
    return SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN) != 0;
  }

 private:
  Handle file_;
};

class Win32OutputFolder final : public OutputFolder {
 public:
  Win32OutputFolder(std::wstring folder, HANDLE lock) : folder_(std::move(folder)), lock_(lock) {}

  const std::wstring& path() const { return folder_; }

  bool Holds(std::string_view name) const override { return names_.count(FoldedName(WideOf(name))) > 0; }
  std::vector<std::string> ShortNamesOfOthers() const override {
    std::vector<std::string> names;
    for (const std::wstring& name : shortNames_) names.push_back(Utf8Of(name));
    return names;
  }
  bool IsShortNameOfAnother(std::string_view name) const override {
    return shortNames_.count(FoldedName(WideOf(name))) > 0;
  }

  std::unique_ptr<OutputFile> Create(SystemError& error) override {
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::wstring path = PathInFolder(folder_, WideOf(NewTemporaryFileName(GetCurrentProcessId())));
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0 /* not shared */, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) return std::make_unique<Win32OutputFile>(*this, file, std::move(path));
      if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    error = win32::LastError();
    return nullptr;
  }

  std::unique_ptr<FolderFile> Open(std::string_view name) override {
    const std::wstring wideName = WideOf(name);
    if (wideName.empty() || !IsThereByItsName(name, wideName)) return nullptr;
    // Shared for everything, so that reading it stands in nobody's way.
    HANDLE file = CreateFileW(PathInFolder(folder_, wideName).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32FolderFile>(file);
  }

  bool Remove(std::string_view name, SystemError& error) override {
    const std::wstring wideName = WideOf(name);
    if (wideName.empty()) {
      error = win32::ErrorOf(ERROR_INVALID_NAME);
      return false;
    }
    if (!IsThereByItsName(name, wideName)) {
      error = win32::ErrorOf(ERROR_FILE_NOT_FOUND);
      return false;
    }
    if (DeleteFileW(PathInFolder(folder_, wideName).c_str())) return true;
    error = win32::LastError();
    return false;
  }

  // Removes the leftovers of imports that never finished and notes the
  // files, in one pass over the folder.
  bool List(SystemError& error) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(PathInFolder(folder_, L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      error = win32::LastError();
      return false;
    }
    do {
      NoteShortName(found);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // A temporary file another import still writes is not shared: it stays.
      if (IsTemporaryFileName(Utf8Of(found.cFileName))) {
        DeleteFileW(PathInFolder(folder_, found.cFileName).c_str());
      } else {
        names_.insert(FoldedName(found.cFileName));
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
  }

 private:
  // Whether `name` is a file here by that very name: listed so, or, not
  // listed, there since, but never another entry reached through its short
  // name, which Open and Remove would reach instead.
  bool IsThereByItsName(std::string_view name, const std::wstring& wideName) const {
    return Holds(name) || IsThereByItsOwnName(PathInFolder(folder_, wideName), wideName);
  }

  void NoteShortName(const WIN32_FIND_DATAW& found) {
    const std::wstring shortName = found.cAlternateFileName;  // empty where the name is 8.3 already
    if (shortName.empty() || shortName == L"." || shortName == L"..") return;
    std::wstring folded = FoldedName(shortName);
    if (folded != FoldedName(found.cFileName)) shortNames_.insert(std::move(folded));
  }

  const std::wstring folder_;  // in its "\\?\" form
  Handle lock_;                // held while the folder is open; closing it releases the lock
  std::unordered_set<std::wstring> names_;
  std::unordered_set<std::wstring> shortNames_;  // of every entry that has one, folded as names_
};

Win32OutputFile::CommitResult Win32OutputFile::Commit(std::string_view name, Existing existing) {
  const std::wstring wideName = WideOf(name);
  if (!Close()) return CommitResult::Failed;
  if (temporaryPath_.empty() || wideName.empty()) return Failing(ERROR_INVALID_NAME);
  const std::wstring target = PathInFolder(folder_.path(), wideName);
  // Windows itself refuses to replace a read-only file, or one a reader
  // holds open without FILE_SHARE_DELETE; without REPLACE_EXISTING it moves
  // nothing onto a name that is taken. A name the listing did not hold is
  // first moved to without replacing: what is there since may be another
  // entry reached through its short name (one this import made has one),
  // which is never replaced; only a file of that very name is.
  const bool replace = existing == Existing::Replace;
  const bool listed = folder_.Holds(name);
  DWORD flags = MOVEFILE_WRITE_THROUGH | (replace && listed ? MOVEFILE_REPLACE_EXISTING : 0);
  bool moved = MoveFileExW(temporaryPath_.c_str(), target.c_str(), flags) != 0;
  DWORD error = moved ? ERROR_SUCCESS : GetLastError();
  bool nameTaken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
  if (!moved && nameTaken && replace && !listed && IsThereByItsOwnName(target, wideName)) {
    moved = MoveFileExW(temporaryPath_.c_str(), target.c_str(), flags | MOVEFILE_REPLACE_EXISTING) != 0;
    error = moved ? ERROR_SUCCESS : GetLastError();
  }
  if (moved) {
    temporaryPath_.clear();
    return CommitResult::Committed;
  }
  nameTaken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
  return existing == Existing::Keep && nameTaken ? CommitResult::Kept : Failing(error);
}

bool IsReadOnlyFolderError(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT; }

// The lock file open for locking, read and write where it may be written;
// none when it cannot be opened, and GetLastError() says why.
HANDLE OpenLockFile(const std::wstring& path) {
  constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShared, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && IsReadOnlyFolderError(GetLastError()))
    file = CreateFileW(path.c_str(), GENERIC_READ, kShared, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file;
}

// Whether anything is at `path`, a file or a folder.
bool SomethingIsAt(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The lock file's handle, locked; none without a lock file to hold, and then
// `error` is 0 when that is because the folder is read-only: the lock file
// is not there and cannot be made. One that is there but cannot be opened
// (another user's, which the folder's permissions let them keep from this
// one, or one held open unshared) is waited for as one held.
HANDLE LockedFile(const std::wstring& folder, std::string_view name, std::chrono::milliseconds wait,
                  SystemError& error) {
  const std::wstring path = PathInFolder(folder, WideOf(name));
  const auto deadline = std::chrono::steady_clock::now() + wait;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (;;) {
    file = OpenLockFile(path);
    if (file != INVALID_HANDLE_VALUE) break;
    const DWORD failure = GetLastError();
    if (!SomethingIsAt(path)) {
      error = IsReadOnlyFolderError(failure) ? SystemError{} : win32::ErrorOf(failure);
      return INVALID_HANDLE_VALUE;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = win32::ErrorOf(ERROR_TIMEOUT);
      return INVALID_HANDLE_VALUE;
    }
    Sleep(10);
  }
  for (;;) {
    OVERLAPPED start{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) return file;
    const DWORD failure = GetLastError();
    if (failure != ERROR_LOCK_VIOLATION && failure != ERROR_IO_PENDING) {
      error = win32::ErrorOf(failure);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = win32::ErrorOf(ERROR_TIMEOUT);
      break;
    }
    Sleep(10);
  }
  CloseHandle(file);
  return INVALID_HANDLE_VALUE;
}

class Win32OutputFiles final : public OutputFiles {
 public:
  std::unique_ptr<OutputFolder> Open(const std::string& folder, std::string_view lockName,
                                     std::chrono::milliseconds lockWait, SystemError& error) override {
    const std::wstring wideFolder = WideOf(folder);
    if (wideFolder.empty()) {
      error = win32::ErrorOf(ERROR_INVALID_NAME);
      return nullptr;
    }
    SystemError lockError;
    const HANDLE lock = LockedFile(wideFolder, lockName, lockWait, lockError);
    if (lock == INVALID_HANDLE_VALUE && lockError.code != 0) {
      error = lockError;
      return nullptr;
    }
    // In the form every path in it is given the system, made once an import.
    auto opened = std::make_unique<Win32OutputFolder>(win32::ExtendedLengthPath(wideFolder), lock);
    if (!opened->List(error)) return nullptr;
    return opened;
  }
};

}  // namespace

OutputFiles& SystemOutputFiles() {
  static Win32OutputFiles files;
  return files;
}

}  // namespace platform
