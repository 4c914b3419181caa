/*
 * Turns UTF-16 into UTF-8: little-endian bytes are first joined into units, surrogate pairs become
 * one code point, and AppendUtf8 encodes each result, so its replacement rule also covers lone
 * surrogates.
 */
#include "text/utf8.h"

namespace text {

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (IsSurrogate(codePoint) || codePoint > 0x10FFFF) codePoint = kReplacementCharacter;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    // For example, U+3042 gives E3 81 82.
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

std::string Utf8OfUtf16(std::u16string_view units) {
  std::string utf8;
  // Three bytes per unit is the most needed: a pair takes four for its two units.
  utf8.reserve(units.size() * 3);
  for (size_t at = 0; at < units.size(); ++at) {
    char32_t unit = units[at];
    if (IsHighSurrogate(unit) && at + 1 < units.size() && IsLowSurrogate(units[at + 1])) {
      // The extra step of `at` consumes the low half: D83D DE00 gives U+1F600.
      unit = CombineSurrogates(unit, units[++at]);
    }
    AppendUtf8(utf8, unit);
  }
  return utf8;
}

std::string Utf8OfUtf16Le(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return {};
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t at = 0; at < units.size(); ++at) {
    // Without the unsigned casts, a low byte of 0x80 or more could sign-extend over the high one.
    units[at] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * at]) |
                                      static_cast<unsigned char>(bytes[2 * at + 1]) << 8);
  }
  return Utf8OfUtf16(units);
}

}  // namespace text
