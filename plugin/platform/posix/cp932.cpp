// Code page 932 from glibc's iconv, made to agree with Windows.
#include <iconv.h>

#include <cerrno>
#include <mutex>

#include "platform/platform.h"

namespace platform {

namespace {

// One iconv direction, opened once. The names are explicit so that the
// process locale, which belongs to the host, plays no part.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (IsOpen()) iconv_close(handle_);
  }

  bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The whole of `input` converted, or empty when any of it fails.
  std::string Convert(std::string_view input) {
    char output[16];                             // one unit in either direction needs at most 4 bytes
    char* in = const_cast<char*>(input.data());  // iconv's signature lacks const
    size_t inLeft = input.size();
    char* out = output;
    size_t outLeft = sizeof output;
    const size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
    if (result == static_cast<size_t>(-1) || inLeft != 0) {
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      return {};
    }
    return std::string(output, static_cast<size_t>(out - output));
  }

 private:
  iconv_t handle_;
};

std::string Utf16LeOf(char16_t unit) { return {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)}; }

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

struct Cp932Converters {
  std::mutex lock;  // an iconv descriptor is not safe to share between threads
  Converter toCp932{"CP932", "UTF-16LE"};
  Converter fromCp932{"UTF-16LE", "CP932"};
};

}  // namespace

std::string SystemCp932OfUnit(char16_t unit) {
  if (std::string extra = WindowsOnlyCodeOf(unit); !extra.empty()) return extra;

  static Cp932Converters converters;
  if (!converters.toCp932.IsOpen() || !converters.fromCp932.IsOpen()) {
    // Without the converter (no gconv modules), ASCII, which code page 932
    // keeps as is, still comes out right rather than as spaces.
    return unit < 0x80 ? std::string(1, static_cast<char>(unit)) : std::string();
  }

  const std::string unitBytes = Utf16LeOf(unit);
  std::lock_guard<std::mutex> guard(converters.lock);
  std::string code = converters.toCp932.Convert(unitBytes);
  // Strict: a code that decodes to another unit is a best fit, not the unit.
  if (code.empty() || converters.fromCp932.Convert(code) != unitBytes) return {};
  return code;
}

}  // namespace platform
