// UTF-8 and UTF-16: the one place their rules are written down.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

inline bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
inline bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline char32_t CombineSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// One character read from the start of some UTF-8 bytes.
struct Utf8Character {
  char32_t codePoint;  // kReplacementCharacter for an invalid subpart
  size_t length;       // bytes taken: the sequence, or the maximal invalid subpart
  bool truncated;      // the bytes end inside a sequence that is valid so far
};

namespace detail {

// The range the second byte of a sequence must fall in, which is narrower
// than 80..BF after some lead bytes: that is what excludes overlong forms,
// surrogates and code points beyond U+10FFFF.
inline bool IsValidSecondByte(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return second >= 0x80 && second <= 0xBF;
  }
}

// How many bytes the sequence that `lead` starts has; 0 for a byte that
// cannot start one (a continuation byte, C0, C1, F5..FF).
inline size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

}  // namespace detail

// Reads the character at the start of `bytes`, which must not be empty. A
// maximal invalid subpart (Unicode's "best practice": the longest prefix of a
// valid sequence, or one byte) gives U+FFFD and is all that is taken, so no
// byte after it is ever swallowed. Never reads past `bytes`.
inline Utf8Character ReadUtf8(std::string_view bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char lead = at[0];
  if (lead < 0x80) return {lead, 1, false};
  const size_t length = detail::SequenceLength(lead);
  if (length == 0) return {kReplacementCharacter, 1, false};
  char32_t value = lead & (0xFF >> (length + 1));
  for (size_t taken = 1; taken < length; ++taken) {
    if (taken == bytes.size()) return {kReplacementCharacter, taken, true};
    const unsigned char next = at[taken];
    const bool valid = taken == 1 ? detail::IsValidSecondByte(lead, next) : (next & 0xC0) == 0x80;
    if (!valid) return {kReplacementCharacter, taken, false};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length, false};
}

// Appends the UTF-8 form of a code point (a surrogate or a value beyond
// U+10FFFF is written as U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);

// UTF-16 units to UTF-8: pairs become one character, a lone surrogate U+FFFD.
std::string Utf8OfUtf16(std::u16string_view units);

// UTF-16LE bytes to UTF-8; an odd count has no meaning and gives nothing.
std::string Utf8OfUtf16Le(std::string_view bytes);

// Whether `bytes` are UTF-8 throughout: no invalid subpart, nothing cut off
// (a U+FFFD written as such is valid).
inline bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const Utf8Character character = ReadUtf8(bytes);
    if (character.codePoint == kReplacementCharacter && bytes.substr(0, character.length) != "\xEF\xBF\xBD") {
      return false;
    }
    bytes.remove_prefix(character.length);
  }
  return true;
}

}  // namespace text
