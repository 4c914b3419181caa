// Comparing and composing names, on Windows.
#include <windows.h>

#include <climits>

#include "platform/platform.h"
#include "platform/win32/wide.h"
#include "text/ascii.h"
#include "text/name_case.h"
#include "text/utf8.h"

namespace platform {

using win32::Utf8Of;
using win32::WideOf;

bool SameNames(std::string_view a, std::string_view b) {
  // Text that is no UTF-8 has no UTF-16 form to compare.
  if (!text::IsValidUtf8(a) || !text::IsValidUtf8(b) || a.size() > INT_MAX || b.size() > INT_MAX)
    return text::SameAsNames(a, b);
  const std::wstring wideA = WideOf(a), wideB = WideOf(b);
  return CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                              static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

std::string ComposedForm(std::string_view utf8) {
  if (text::IsAscii(utf8) || !text::IsValidUtf8(utf8) || utf8.size() > INT_MAX / 4) return std::string(utf8);
  const std::wstring wide = WideOf(utf8);
  const int length = static_cast<int>(wide.size());
  // The size asked for first is an estimate; a buffer too small is told
  // the size again (ERROR_INSUFFICIENT_BUFFER), as NormalizeString's
  // documentation says to loop.
  int estimate = NormalizeString(NormalizationC, wide.data(), length, nullptr, 0);
  for (int tries = 0; estimate > 0 && tries < 4; ++tries) {
    std::wstring composed(static_cast<size_t>(estimate), L'\0');
    const int written = NormalizeString(NormalizationC, wide.data(), length, composed.data(), estimate);
    if (written > 0) {
      composed.resize(static_cast<size_t>(written));
      return Utf8Of(composed);
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    estimate = -written;
  }
  return std::string(utf8);
}

}  // namespace platform
