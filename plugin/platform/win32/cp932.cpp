// Code page 932 from Windows' own converter, held to the same strict rule as
// the Linux one so that both builds write the same bytes.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr UINT kCodePage = 932;

}  // namespace

std::string SystemCp932OfUnit(char16_t unit) {
  const wchar_t wide = static_cast<wchar_t>(unit);
  char code[8];
  BOOL usedDefault = FALSE;
  // No best fit: "¥" must not become 0x5C, nor "é" become "e".
  const int length = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, code, sizeof code, nullptr,
                                         &usedDefault);
  if (length <= 0 || length > 2 || usedDefault) return {};

  // Strict: a code that decodes to another unit is a best fit, not the unit.
  // Comparing the units is the whole check; MB_ERR_INVALID_CHARS would add
  // nothing but Wine's refusal of the single bytes A0 and FD..FF, which it
  // decodes to U+F8F0..U+F8F3 without the flag, as Windows does.
  wchar_t back[4];
  const int backLength = MultiByteToWideChar(kCodePage, 0, code, length, back, 4);
  if (backLength != 1 || back[0] != wide) return {};
  return std::string(code, static_cast<size_t>(length));
}

}  // namespace platform
