#include "text/name_case.h"

#include "text/utf8.h"

namespace text {

namespace {

bool Within(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

}  // namespace

char32_t NameUpperCase(char32_t c) {
  if (Within(c, U'a', U'z') || Within(c, 0xFF41, 0xFF5A)) return c - 0x20;  // ASCII, full-width Latin
  if (c == 0x03C2) return 0x03A3;                                           // final sigma: Σ
  if (Within(c, 0x03B1, 0x03CB)) return c - 0x20;                           // α..ϋ
  if (c == 0x03AC) return 0x0386;                                           // ά
  if (Within(c, 0x03AD, 0x03AF)) return c - 0x25;                           // έ ή ί
  if (c == 0x03CC) return 0x038C;                                           // ό
  if (Within(c, 0x03CD, 0x03CE)) return c - 0x3F;                           // ύ ώ
  if (Within(c, 0x0430, 0x044F)) return c - 0x20;                           // а..я
  if (Within(c, 0x0450, 0x045F)) return c - 0x50;                           // ѐ..џ
  if (Within(c, 0x2170, 0x217F)) return c - 0x10;                           // ⅰ..ⅿ
  return c;
}

// Every change keeps a character's UTF-8 length, so the form is made in
// place, and ASCII, most of any name, needs no decoding.
std::string NameUpperCase(std::string_view utf8) {
  std::string upper(utf8);
  for (size_t at = 0; at < upper.size();) {
    const char byte = upper[at];
    if (static_cast<unsigned char>(byte) < 0x80) {
      if (byte >= 'a' && byte <= 'z') upper[at] = static_cast<char>(byte - 0x20);
      ++at;
      continue;
    }
    const Utf8Character character = ReadUtf8(std::string_view(upper).substr(at));
    const char32_t mapped = character.codePoint == kReplacementCharacter ? character.codePoint
                                                                         : NameUpperCase(character.codePoint);
    if (mapped != character.codePoint) {
      std::string encoded;
      AppendUtf8(encoded, mapped);
      upper.replace(at, character.length, encoded);
    }
    at += character.length;
  }
  return upper;
}

bool SameAsNames(std::string_view a, std::string_view b) {
  // NameUpperCase keeps every character's length, so the two are read in step.
  if (a.size() != b.size()) return false;
  while (!a.empty()) {
    const Utf8Character ofA = ReadUtf8(a);
    const Utf8Character ofB = ReadUtf8(b);
    const bool bothCharacters = ofA.codePoint != kReplacementCharacter && ofB.codePoint != kReplacementCharacter;
    if (bothCharacters ? NameUpperCase(ofA.codePoint) != NameUpperCase(ofB.codePoint)
                       : a.substr(0, ofA.length) != b.substr(0, ofB.length))
      return false;
    a.remove_prefix(ofA.length);
    b.remove_prefix(ofB.length);
  }
  return true;
}

}  // namespace text
