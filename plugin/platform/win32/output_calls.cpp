// The output folder's calls on Windows: every path in its "\\?\" form.
#include <windows.h>

#include <memory>

#include "platform/output_folder.h"
#include "platform/win32/extended_path.h"
#include "platform/win32/name_key.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

namespace platform::native {

using win32::PathInFolder;
using win32::WideOf;

struct Folder {
  std::wstring path;  // in its "\\?\" form
};

struct Name {
  std::wstring name;
  std::wstring path;  // the name in the folder
};

void FolderDeleter::operator()(Folder* folder) const noexcept { delete folder; }

void NameDeleter::operator()(Name* name) const noexcept { delete name; }

FolderPtr OpenFolder(const std::string& path, SystemError& error) {
  const std::wstring wide = WideOf(path);
  if (wide.empty()) {
    error = win32::ErrorOf(ERROR_INVALID_NAME);
    return nullptr;
  }
  // In the form every path in it is given the system, made once an import.
  return FolderPtr(new Folder{win32::ExtendedLengthPath(wide)});
}

NamePtr NameIn(const Folder& folder, std::string_view name) {
  std::wstring wide = WideOf(name);
  if (wide.empty()) return nullptr;
  std::wstring path = PathInFolder(folder.path, wide);
  return NamePtr(new Name{std::move(wide), std::move(path)});
}

SystemError ErrorOf(Failure failure) {
  switch (failure) {
    case Failure::NotFound: return win32::ErrorOf(ERROR_FILE_NOT_FOUND);
    case Failure::InvalidName: return win32::ErrorOf(ERROR_INVALID_NAME);
    case Failure::TimedOut: return win32::ErrorOf(ERROR_TIMEOUT);
    case Failure::AccessDenied: break;
  }
  return win32::ErrorOf(ERROR_ACCESS_DENIED);
}

SystemError LastError() { return win32::LastError(); }

namespace {

bool IsReadOnlyFolderCode(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT; }

}  // namespace

bool IsReadOnlyFolderError(const SystemError& error) { return IsReadOnlyFolderCode(static_cast<DWORD>(error.code)); }

unsigned long ProcessId() { return GetCurrentProcessId(); }

void Pause(std::chrono::milliseconds length) { Sleep(static_cast<DWORD>(length.count())); }

// The milliseconds since Windows started. Not std::chrono::steady_clock: in
// mingw-w64's win32 thread model, the one plugin.dll is built with, it reads
// the time of day, which the user or the time service may set back.
std::chrono::milliseconds SteadyTime() { return std::chrono::milliseconds(GetTickCount64()); }

namespace {

// In the upper case by which Windows compares names, unit by unit, as NTFS
// does.
std::wstring FoldedName(const std::wstring& name) { return win32::SystemNameUpperCase(name); }

HANDLE HandleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle FileOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

}  // namespace

std::string NameKey(std::string_view name) { return win32::NameKeyOf(WideOf(name)); }

FileHandle CreateNew(const Folder&, const Name& name, bool& nameTaken, SystemError& error) {
  HANDLE file = CreateFileW(name.path.c_str(), GENERIC_WRITE, 0 /* not shared */, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return FileOf(file);
  nameTaken = GetLastError() == ERROR_FILE_EXISTS;
  error = win32::LastError();
  return kNoFile;
}

bool WriteAll(FileHandle file, std::string_view bytes, SystemError& error) {
  if (file == kNoFile) {
    error = win32::ErrorOf(ERROR_INVALID_HANDLE);
    return false;
  }
  while (!bytes.empty()) {
    constexpr size_t kMostPerCall = 1u << 30;  // WriteFile takes a DWORD count
    const DWORD wanted = static_cast<DWORD>(bytes.size() < kMostPerCall ? bytes.size() : kMostPerCall);
    DWORD written = 0;
    if (!WriteFile(HandleOf(file), bytes.data(), wanted, &written, nullptr)) {
      error = win32::LastError();
      return false;
    }
    if (written == 0) {
      error = win32::ErrorOf(ERROR_DISK_FULL);  // no progress: as good as a full disk
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool Close(FileHandle file) noexcept { return CloseHandle(HandleOf(file)) != 0; }

FileHandle OpenForReading(const Folder&, const Name& name) {
  // Shared for everything, so that reading it stands in nobody's way.
  return FileOf(CreateFileW(name.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

InputFile::ReadResult Read(FileHandle file, char* buffer, size_t wanted, size_t* delivered) {
  constexpr size_t kMostPerCall = 1u << 30;  // ReadFile takes a DWORD count
  DWORD got = 0;
  const DWORD asked = static_cast<DWORD>(wanted < kMostPerCall ? wanted : kMostPerCall);
  *delivered = 0;
  if (!ReadFile(HandleOf(file), buffer, asked, &got, nullptr)) return InputFile::ReadResult::Failed;
  *delivered = got;
  return got == wanted ? InputFile::ReadResult::More : InputFile::ReadResult::End;
}

bool Rewind(FileHandle file) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(HandleOf(file), start, nullptr, FILE_BEGIN) != 0;
}

MoveResult Move(const Folder&, const Name& from, const Name& to, bool replacing, SystemError& error) {
  // Windows itself refuses to replace a read-only file (the rules have
  // refused one already: this closes the moment between the two; Wine's
  // replaces it), or one a reader holds open without FILE_SHARE_DELETE;
  // without REPLACE_EXISTING it moves nothing onto a name that is taken.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replacing ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(from.path.c_str(), to.path.c_str(), flags)) return MoveResult::Moved;
  const DWORD failure = GetLastError();
  error = win32::ErrorOf(failure);
  const bool nameTaken = failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS;
  return nameTaken ? MoveResult::NameTaken : MoveResult::Failed;
}

bool Remove(const Folder&, const Name& name) noexcept { return DeleteFileW(name.path.c_str()) != 0; }

bool IsReadOnlyFile(const Folder&, const Name& name) {
  const DWORD attributes = GetFileAttributesW(name.path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD failure = GetLastError();
    return failure != ERROR_FILE_NOT_FOUND && failure != ERROR_PATH_NOT_FOUND;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool IsThereByItsOwnName(const Folder&, const Name& name) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(name.path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return FoldedName(found.cFileName) == FoldedName(name.name);
}

bool SomethingIsAt(const Folder&, const Name& name) {
  return GetFileAttributesW(name.path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

LockResult TryLockFolder(const Folder&, SystemError&) { return LockResult::Unsupported; }

LockResult TryLockFile(FileHandle file, SystemError& error) {
  OVERLAPPED start{};
  if (LockFileEx(HandleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start))
    return LockResult::Locked;
  const DWORD failure = GetLastError();
  if (failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING) return LockResult::Held;
  error = win32::ErrorOf(failure);
  return LockResult::Failed;
}

FileHandle OpenLockFile(const Folder&, const Name& name, SystemError& error) {
  constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(name.path.c_str(), GENERIC_READ | GENERIC_WRITE, kShared, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && IsReadOnlyFolderCode(GetLastError()))
    file = CreateFileW(name.path.c_str(), GENERIC_READ, kShared, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  if (file == INVALID_HANDLE_VALUE) error = win32::LastError();
  return FileOf(file);
}

struct SearchCloser {
  void operator()(HANDLE search) const noexcept { FindClose(search); }
};

bool List(const Folder& folder, const std::function<void(const ListedEntry&)>& each, SystemError& error) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(PathInFolder(folder.path, L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    error = win32::LastError();
    return false;
  }
  // Closed however the listing ends: running out of memory in it too.
  const std::unique_ptr<void, SearchCloser> closing(search);
  ListedEntry entry;
  do {
    entry.name = win32::Utf8OfName(found.cFileName);
    entry.key = win32::NameKeyOf(found.cFileName);
    entry.shortKey = win32::NameKeyOf(found.cAlternateFileName);  // empty where the name is 8.3 already
    entry.isFile = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    each(entry);
  } while (FindNextFileW(search, &found));
  return true;
}

}  // namespace platform::native
