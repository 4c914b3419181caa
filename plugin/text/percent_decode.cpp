#include "text/percent_decode.h"

#include <cstddef>

namespace text {

namespace {

// The value of one hexadecimal digit, or -1.
int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// Whether an escape begins at `at` of `in` (`size` bytes): "%" and two
// hexadecimal digits. If so, `byte` is set to the byte it stands for.
bool ReadEscape(const char* in, size_t size, size_t at, char& byte) {
  if (in[at] != '%' || size - at <= 2) return false;
  const int high = HexValue(in[at + 1]);
  const int low = HexValue(in[at + 2]);
  if (high < 0 || low < 0) return false;
  byte = static_cast<char>(high * 16 + low);
  return true;
}

// Decodes `size` bytes from `in` to `out` and returns the count written.
// Never writes ahead of what it has read, so `out` may equal `in`.
size_t DecodeInto(const char* in, size_t size, char* out) {
  size_t written = 0;
  for (size_t at = 0; at < size; ++at) {
    if (ReadEscape(in, size, at, out[written])) {
      at += 2;
    } else {
      out[written] = in[at];
    }
    ++written;
  }
  return written;
}

}  // namespace

void PercentDecodeInPlace(std::string& location) {
  if (location.find('%') == std::string::npos) return;
  location.resize(DecodeInto(location.data(), location.size(), location.data()));
}

}  // namespace text
