// GetLastError() as a platform::SystemError, in the system's own words.
#pragma once

#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace platform::win32 {

// The system's text for an error code, without its line end.
inline std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length ? std::wstring(text, length) : std::wstring();
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  return Utf8Of(message);
}

inline SystemError ErrorOf(DWORD code) { return {static_cast<int>(code), ErrorText(code)}; }

// The error of the call that just failed.
inline SystemError LastError() { return ErrorOf(GetLastError()); }

}  // namespace platform::win32
