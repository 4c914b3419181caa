// Reading files and asking after them, on Windows.
#include <windows.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/platform.h"
#include "platform/win32/error_mode.h"
#include "platform/win32/extended_path.h"
#include "platform/win32/wide.h"

namespace platform {

using win32::ExtendedLengthPath;
using win32::PathInFolder;
using win32::Utf8Of;
using win32::WideOf;

namespace {

// The attributes and times of what is at `path`, from the directory entry:
// nothing there is opened.
std::optional<WIN32_FILE_ATTRIBUTE_DATA> AttributesOf(const std::string& path) {
  const std::wstring widePath = WideOf(path);
  if (widePath.empty()) return std::nullopt;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(ExtendedLengthPath(widePath).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return data;
}

FileTime LastWriteOf(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  return static_cast<FileTime>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                               data.ftLastWriteTime.dwLowDateTime);
}

bool IsDirectory(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::optional<FileTime> LastWriteTime(const std::string& path) {
  const std::optional<WIN32_FILE_ATTRIBUTE_DATA> data = AttributesOf(path);
  if (!data || IsDirectory(*data)) return std::nullopt;
  return LastWriteOf(*data);
}

std::optional<FileTime> FolderLastWriteTime(const std::string& path) {
  // Asked of a folder that may have been on a drive whose medium is out.
  win32::NoCriticalErrorDialogs noDialogs;
  const std::optional<WIN32_FILE_ATTRIBUTE_DATA> data = AttributesOf(path);
  if (!data || !IsDirectory(*data)) return std::nullopt;
  return LastWriteOf(*data);
}

bool LookUpRefused(const std::string& path) {
  const std::wstring widePath = WideOf(path);
  if (widePath.empty()) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  return !GetFileAttributesExW(ExtendedLengthPath(widePath).c_str(), GetFileExInfoStandard, &data) &&
         GetLastError() == ERROR_ACCESS_DENIED;
}

PathStyle SystemPathStyle() { return PathStyle::Windows; }

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path.push_back('\\');
  path.append(name);
  return path;
}

// 64-bit offsets: a library may pass 2 GiB.
bool InputFile::SeekToLast(size_t bytes) {
  struct _stat64 info;
  if (_fstat64(_fileno(file_), &info) != 0) return false;
  const __int64 size = info.st_size;
  const __int64 start = static_cast<unsigned __int64>(size) > bytes ? size - static_cast<__int64>(bytes) : 0;
  return _fseeki64(file_, start, SEEK_SET) == 0;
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

}  // namespace platform
