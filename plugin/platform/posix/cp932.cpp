// Code page 932 from the system's converter (linux_calls.h), made to agree
// with Windows.
#include "platform/platform.h"
#include "platform/posix/linux_calls.h"

namespace platform {

namespace {

// Code points Windows maps in code page 932 and glibc's CP932 lacks: the
// single bytes 0x80, 0xA0 and 0xFD..0xFF, round-tripped through U+0080 and
// the private use U+F8F0..U+F8F3.
std::string WindowsOnlyCodeOf(char16_t unit) {
  switch (unit) {
    case 0x0080: return "\x80";
    case 0xF8F0: return "\xA0";
    case 0xF8F1: return "\xFD";
    case 0xF8F2: return "\xFE";
    case 0xF8F3: return "\xFF";
    default: return {};
  }
}

}  // namespace

std::string SystemCp932OfUnit(char16_t unit) {
  if (std::string extra = WindowsOnlyCodeOf(unit); !extra.empty()) return extra;
  std::optional<std::string> code = linux_only::IconvCp932OfUnit(unit);
  // Without the converter, ASCII, which code page 932 keeps as is, still
  // comes out right rather than as spaces.
  if (!code) return unit < 0x80 ? std::string(1, static_cast<char>(unit)) : std::string();
  return std::move(*code);
}

}  // namespace platform
