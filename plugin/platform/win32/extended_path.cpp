/*
 * Asks the system for a path's absolute form, then picks the prefix by how that begins; when the
 * system can't say, the path comes back unchanged.
 */
#include "platform/win32/extended_path.h"

#include <windows.h>

namespace platform::win32 {

bool StartsWith(const std::wstring& text, std::wstring_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::wstring ExtendedLengthPath(const std::wstring& path) {
  if (path.empty() || StartsWith(path, L"\\\\?\\")) return path;
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  // Success counts no terminating null, unlike `size`, so an equal length already means the path
  // didn't fit.
  if (length == 0 || length >= size) return path;
  full.resize(length);
  // Must precede the "\\" test, which matches this too.
  if (StartsWith(full, L"\\\\.\\")) return full;  // a device namespace path: left as it is
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name) {
  std::wstring path = ExtendedLengthPath(folder);
  // A root, "\\?\C:\", already ends in one.
  if (path.empty() || path.back() != L'\\') path.push_back(L'\\');
  return path + name;
}

}  // namespace platform::win32
