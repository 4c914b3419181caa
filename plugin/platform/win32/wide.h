// UTF-8 and Windows' UTF-16, converted by the system, for the plugin's
// Windows side and for marovel-host.exe alike.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win32 {

// Empty when `utf8` is empty or cannot be converted.
inline std::wstring WideOf(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length) != length) return {};
  return wide;
}

// Empty when `wide` is empty or cannot be converted.
inline std::string Utf8Of(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr) != length) return {};
  return utf8;
}

}  // namespace platform::win32
