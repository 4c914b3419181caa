// The fast path of the input recovery: how far a UTF-8 document runs with
// nothing the recovery would change. On a clean library that is nearly all
// of it, so this scan is what the recovery costs.
#pragma once

#include <cstddef>
#include <string_view>

namespace xml {

inline constexpr char32_t kBeyondUnicode = 0x110000;

// The characters XML 1.0 allows in a document.
constexpr bool IsXmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c < kBeyondUnicode);
}

// The length of the run at the start of `bytes` that stays as it is: ASCII
// that XML allows other than "&", and well-formed UTF-8 of characters XML
// allows other than U+FFFD. Reads 16 bytes at a time where SSE2 is there,
// else 8 by word arithmetic.
size_t PlainTextRun(std::string_view bytes);

}  // namespace xml
