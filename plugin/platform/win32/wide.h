// UTF-8 and Windows' UTF-16, converted by the system, for the plugin's
// Windows side and for marovel-host.exe alike.
#pragma once

#include <windows.h>

#include <climits>
#include <string>
#include <string_view>

namespace platform::win32 {

// Empty when `utf8` is empty or cannot be converted. One conversion, into
// room for the longest answer: a byte of UTF-8 is at most one unit of UTF-16
// (four bytes make a pair, an invalid byte one U+FFFD), so asking for the
// length first would convert the text twice.
inline std::wstring WideOf(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > static_cast<size_t>(INT_MAX)) return {};
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(utf8.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
  if (length <= 0) return {};
  wide.resize(static_cast<size_t>(length));
  return wide;
}

// Empty when `wide` is empty or cannot be converted. One conversion, as
// WideOf: a unit of UTF-16 is at most three bytes of UTF-8 (a pair four, a
// lone surrogate U+FFFD's three); text too long for that room, a call's
// int count, is measured first.
inline std::string Utf8Of(std::wstring_view wide) {
  constexpr int kMostBytesPerUnit = 3;
  if (wide.empty() || wide.size() > static_cast<size_t>(INT_MAX)) return {};
  const int size = static_cast<int>(wide.size());
  const int room = size <= INT_MAX / kMostBytesPerUnit
                       ? size * kMostBytesPerUnit
                       : WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (room <= 0) return {};
  std::string utf8(static_cast<size_t>(room), '\0');
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), room, nullptr, nullptr);
  if (length <= 0) return {};
  utf8.resize(static_cast<size_t>(length));
  return utf8;
}

}  // namespace platform::win32
