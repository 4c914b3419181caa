// Playlist files on Windows: written under a temporary name, then moved
// over their own.
#include <windows.h>

#include <memory>

#include "platform/platform.h"
#include "platform/temporary_file_name.h"
#include "platform/win32/extended_path.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

namespace platform {

using win32::ExtendedLengthPath;
using win32::PathInFolder;
using win32::Utf8Of;
using win32::WideOf;

namespace {

class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(HANDLE file, std::wstring folder, std::wstring temporaryPath)
      : file_(file), folder_(std::move(folder)), temporaryPath_(std::move(temporaryPath)) {}
  ~Win32OutputFile() override {
    Close();
    if (!temporaryPath_.empty()) DeleteFileW(temporaryPath_.c_str());
  }

  bool Write(std::string_view bytes) override {
    if (file_ == INVALID_HANDLE_VALUE) return Failed(ERROR_INVALID_HANDLE);
    while (!bytes.empty()) {
      constexpr size_t kMostPerCall = 1u << 30;  // WriteFile takes a DWORD count
      const DWORD wanted = static_cast<DWORD>(bytes.size() < kMostPerCall ? bytes.size() : kMostPerCall);
      DWORD written = 0;
      if (!WriteFile(file_, bytes.data(), wanted, &written, nullptr)) return Failed(GetLastError());
      if (written == 0) return Failed(ERROR_DISK_FULL);  // no progress: as good as a full disk
      bytes.remove_prefix(written);
    }
    return true;
  }

  bool Close() override {
    if (file_ == INVALID_HANDLE_VALUE) return true;
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    return CloseHandle(file) != 0 || Failed(GetLastError());
  }

  CommitResult Commit(std::string_view name, Existing existing) override {
    const std::wstring wideName = WideOf(name);
    if (!Close()) return CommitResult::Failed;
    if (temporaryPath_.empty() || wideName.empty()) return Failing(ERROR_INVALID_NAME);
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
    return existing == Existing::Keep && nameTaken ? CommitResult::Kept : Failing(error);
  }

 private:
  bool Failed(DWORD code) {
    error_ = win32::ErrorOf(code);
    return false;
  }
  CommitResult Failing(DWORD code) {
    Failed(code);
    return CommitResult::Failed;
  }

  HANDLE file_;
  const std::wstring folder_;
  std::wstring temporaryPath_;  // empty once the file has its own name
};

class Win32OutputFiles final : public OutputFiles {
 public:
  std::unique_ptr<OutputFile> Create(const std::string& folder, SystemError& error) override {
    const std::wstring wideFolder = WideOf(folder);
    if (wideFolder.empty()) {
      error = win32::ErrorOf(ERROR_INVALID_NAME);
      return nullptr;
    }
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::wstring path = PathInFolder(wideFolder, WideOf(NewTemporaryFileName(GetCurrentProcessId())));
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0 /* not shared */, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) return std::make_unique<Win32OutputFile>(file, wideFolder, std::move(path));
      if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    error = win32::LastError();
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

OutputFiles& SystemOutputFiles() {
  static Win32OutputFiles files;
  return files;
}

}  // namespace platform
