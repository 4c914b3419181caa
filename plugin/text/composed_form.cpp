#include "text/composed_form.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "text/ascii.h"
#include "text/utf8.h"

namespace text {

namespace {

struct CombiningClass {
  char32_t codePoint;
  uint8_t value;
};

struct Decomposition {
  char32_t codePoint;
  char32_t first;
  char32_t second;  // 0 for a single character
};

struct Composition {
  char32_t first;
  char32_t second;
  char32_t composite;
};

// Made at build time from the Unicode data (cmake/nfc_table.cmake).
#include "nfc_table.inc"

// Hangul syllables are composed and decomposed by arithmetic (Unicode 3.12).
constexpr char32_t kSyllableBase = 0xAC00, kLeadingBase = 0x1100, kVowelBase = 0x1161, kTrailingBase = 0x11A7;
constexpr char32_t kLeadingCount = 19, kVowelCount = 21, kTrailingCount = 28;
constexpr char32_t kSyllablesPerLeading = kVowelCount * kTrailingCount;
constexpr char32_t kSyllableCount = kLeadingCount * kSyllablesPerLeading;

// The row of `c` in a table in order of its code points; none without one.
template <typename Row, size_t N>
const Row* RowOf(const Row (&table)[N], char32_t c) {
  const Row* found = std::lower_bound(std::begin(table), std::end(table), c,
                                      [](const Row& row, char32_t wanted) { return row.codePoint < wanted; });
  return found != std::end(table) && found->codePoint == c ? found : nullptr;
}

uint8_t ClassOf(char32_t c) {
  if (c < 0x300) return 0;  // nothing before the combining diacritical marks has a class
  const CombiningClass* found = RowOf(kCombiningClasses, c);
  return found ? found->value : 0;
}

const Decomposition* DecompositionOf(char32_t c) {
  if (c < 0xC0) return nullptr;  // the first character with a decomposition is "À"
  return RowOf(kDecompositions, c);
}

void AppendDecomposed(std::u32string& out, char32_t c) {
  if (c >= kSyllableBase && c < kSyllableBase + kSyllableCount) {
    const char32_t index = c - kSyllableBase;
    out += kLeadingBase + index / kSyllablesPerLeading;
    out += kVowelBase + index % kSyllablesPerLeading / kTrailingCount;
    if (index % kTrailingCount != 0) out += kTrailingBase + index % kTrailingCount;
    return;
  }
  if (const Decomposition* decomposition = DecompositionOf(c)) {
    AppendDecomposed(out, decomposition->first);
    if (decomposition->second != 0) AppendDecomposed(out, decomposition->second);
    return;
  }
  out += c;
}

// Each run of combining marks sorted by class, stably: a mark never passes
// a character of class 0.
void OrderMarks(std::u32string& text) {
  for (size_t at = 1; at < text.size(); ++at) {
    const char32_t mark = text[at];
    const uint8_t markClass = ClassOf(mark);
    if (markClass == 0) continue;
    size_t to = at;
    for (; to > 0 && ClassOf(text[to - 1]) > markClass; --to) text[to] = text[to - 1];
    text[to] = mark;
  }
}

// The character `first` and `second` compose into; 0 for none.
char32_t CompositeOf(char32_t first, char32_t second) {
  if (first >= kLeadingBase && first < kLeadingBase + kLeadingCount && second >= kVowelBase &&
      second < kVowelBase + kVowelCount)
    return kSyllableBase + ((first - kLeadingBase) * kVowelCount + second - kVowelBase) * kTrailingCount;
  if (first >= kSyllableBase && first < kSyllableBase + kSyllableCount && (first - kSyllableBase) % kTrailingCount == 0 &&
      second > kTrailingBase && second < kTrailingBase + kTrailingCount)
    return first + (second - kTrailingBase);
  const auto less = [](const Composition& row, std::pair<char32_t, char32_t> key) {
    return row.first != key.first ? row.first < key.first : row.second < key.second;
  };
  const auto end = std::end(kCompositions);
  const Composition* found = std::lower_bound(std::begin(kCompositions), end, std::pair(first, second), less);
  return found != end && found->first == first && found->second == second ? found->composite : 0;
}

// Canonical composition, in place: each character joins the last starter
// before it when nothing between them blocks it (a starter, or a mark of a
// class as high as its own).
void Compose(std::u32string& text) {
  if (text.empty()) return;
  size_t starter = 0;
  int lastClass = ClassOf(text[0]) == 0 ? 0 : 256;  // a text that begins with a mark composes nothing into it
  size_t written = 1;
  for (size_t at = 1; at < text.size(); ++at) {
    const char32_t c = text[at];
    const int cClass = ClassOf(c);
    const char32_t composite = CompositeOf(text[starter], c);
    if (composite != 0 && (lastClass < cClass || lastClass == 0)) {
      text[starter] = composite;
      continue;
    }
    if (cClass == 0) starter = written;
    lastClass = cClass;
    text[written++] = c;
  }
  text.resize(written);
}

}  // namespace

std::string ComposedForm(std::string_view utf8) {
  if (IsAscii(utf8) || !IsValidUtf8(utf8)) return std::string(utf8);
  std::u32string text;
  text.reserve(utf8.size());
  for (std::string_view rest = utf8; !rest.empty();) {
    const Utf8Character character = ReadUtf8(rest);
    AppendDecomposed(text, character.codePoint);
    rest.remove_prefix(character.length);
  }
  OrderMarks(text);
  Compose(text);
  std::string composed;
  composed.reserve(utf8.size());
  for (const char32_t c : text) AppendUtf8(composed, c);
  return composed;
}

}  // namespace text
