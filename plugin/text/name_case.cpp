#include "text/name_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "text/utf8.h"

namespace text {

namespace {

struct CasePair {
  char16_t lower;
  char16_t upper;
};

// Made at build time from the Unicode data (cmake/name_case_table.cmake).
constexpr CasePair kUpperCase[] = {
#include "name_case_table.inc"
};

constexpr bool IsInOrder() {
  for (size_t at = 1; at < std::size(kUpperCase); ++at) {
    if (kUpperCase[at - 1].lower >= kUpperCase[at].lower) return false;
  }
  return true;
}
static_assert(IsInOrder(), "the table is searched by halves");

char AsciiUpper(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 0x20) : byte; }

// One character of `utf8` in its upper-case form, or the byte that is no
// character, and how much of `utf8` it took.
struct Folded {
  char32_t codePoint;  // kReplacementCharacter for a byte that is no UTF-8
  size_t length;
};

Folded FoldFront(std::string_view utf8) {
  const Utf8Character character = ReadUtf8(utf8);
  if (character.codePoint == kReplacementCharacter) return {kReplacementCharacter, character.length};
  return {NameUpperCase(character.codePoint), character.length};
}

}  // namespace

char32_t NameUpperCase(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(AsciiUpper(static_cast<char>(c)));
  if (c > 0xFFFF) return c;
  const auto found = std::lower_bound(std::begin(kUpperCase), std::end(kUpperCase), c,
                                      [](const CasePair& pair, char32_t wanted) { return pair.lower < wanted; });
  return found != std::end(kUpperCase) && found->lower == c ? found->upper : c;
}

// ASCII, most of any name, needs no decoding.
std::string NameUpperCase(std::string_view utf8) {
  std::string upper;
  upper.reserve(utf8.size());
  while (!utf8.empty()) {
    if (static_cast<unsigned char>(utf8.front()) < 0x80) {
      upper += AsciiUpper(utf8.front());
      utf8.remove_prefix(1);
      continue;
    }
    const Folded folded = FoldFront(utf8);
    if (folded.codePoint == kReplacementCharacter) {
      upper.append(utf8.substr(0, folded.length));  // as it is: a bad byte, or U+FFFD itself
    } else {
      AppendUtf8(upper, folded.codePoint);
    }
    utf8.remove_prefix(folded.length);
  }
  return upper;
}

bool SameAsNames(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    const Folded ofA = FoldFront(a);
    const Folded ofB = FoldFront(b);
    const bool bothCharacters = ofA.codePoint != kReplacementCharacter && ofB.codePoint != kReplacementCharacter;
    if (bothCharacters ? ofA.codePoint != ofB.codePoint : a.substr(0, ofA.length) != b.substr(0, ofB.length))
      return false;
    a.remove_prefix(ofA.length);
    b.remove_prefix(ofB.length);
  }
  return a.empty() && b.empty();
}

}  // namespace text
