// A warning on Windows: a message box owned by the host's window.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace platform {

namespace {

const wchar_t kTitle[] = L"Marovel";

}  // namespace

void ShowWarning(void* hostWindow, std::string_view utf8Text) {
  const std::wstring text = win32::WideOf(utf8Text);
  MessageBoxW(static_cast<HWND>(hostWindow), text.c_str(), kTitle, MB_OK | MB_ICONWARNING);
}

}  // namespace platform
