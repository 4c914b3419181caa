#include "text/cp932.h"

#include <cstddef>
#include <memory>

#include "text/ascii.h"
#include "text/utf8.h"

namespace text {

namespace {

constexpr uint16_t kNoCode = 0x20;  // what a unit without a code is written as
constexpr char16_t kReplacement = 0xFFFD;

// Decodes the non-ASCII sequence at `at` into one unit and advances `at`
// past it. A maximal invalid subpart and a character beyond 16 bits each
// give one U+FFFD, so no following byte is ever swallowed.
char16_t DecodeMultiByte(const unsigned char*& at, const unsigned char* end) {
  const Utf8Character character = ReadUtf8({reinterpret_cast<const char*>(at), static_cast<size_t>(end - at)});
  at += character.length;
  return character.codePoint > 0xFFFF ? kReplacement : static_cast<char16_t>(character.codePoint);
}

// The UTF-8 forms of U+FEFF and U+FFFE: the first decoded unit being either.
bool StartsWithByteOrderMark(std::string_view utf8) {
  return utf8.size() >= 3 && utf8[0] == '\xEF' &&
         ((utf8[1] == '\xBB' && utf8[2] == '\xBF') || (utf8[1] == '\xBF' && utf8[2] == '\xBE'));
}

const unsigned char* BytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// --- Code page 932 -------------------------------------------------------

uint16_t CodeOf(const std::string& bytes) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
  switch (bytes.size()) {
    case 1: return byte(0);
    case 2: return static_cast<uint16_t>(byte(0) << 8 | byte(1));
    default: return kNoCode;
  }
}

// Writes one table code at `out` and returns the position after it.
char* WriteCode(char* out, uint16_t code) {
  if (code >= 0x100) *out++ = static_cast<char>(code >> 8);
  *out++ = static_cast<char>(code & 0xFF);
  return out;
}

}  // namespace

std::unique_ptr<Cp932Table> BuildCp932Table(UnitEncoder systemEncoder) {
  auto table = std::make_unique<Cp932Table>();
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    // Half a surrogate pair is no character: nothing to ask the system for.
    table->code[unit] = IsSurrogate(unit) ? kNoCode : CodeOf(systemEncoder(static_cast<char16_t>(unit)));
  }
  return table;
}

size_t AppendUtf8AsCp932(std::string& out, std::string_view utf8, const Cp932Table& table) {
  if (StartsWithByteOrderMark(utf8)) utf8.remove_prefix(3);
  // Every decoded unit takes at least one input byte and gives at most two.
  const size_t start = out.size();
  out.resize(start + 2 * utf8.size());
  char* write = out.data() + start;

  size_t replaced = 0;
  const unsigned char* at = BytesOf(utf8);
  const unsigned char* const end = at + utf8.size();
  while (at != end) {
    // ASCII other than NUL, the bulk of any path, needs no decoding.
    while (at != end && static_cast<unsigned char>(*at - 1) < 0x7F) {
      write = WriteCode(write, table.code[*at++]);
    }
    if (at == end || *at == 0) break;
    const char16_t unit = DecodeMultiByte(at, end);
    if (!table.HasCode(unit)) ++replaced;
    write = WriteCode(write, table.code[unit]);
  }
  out.resize(static_cast<size_t>(write - out.data()));
  return replaced;
}

std::string Utf8WithinCp932(std::string_view utf8, const Cp932Table& table, size_t* replaced) {
  utf8 = UpToNul(utf8);
  if (StartsWithByteOrderMark(utf8)) utf8.remove_prefix(3);
  std::string kept;
  kept.reserve(utf8.size());
  size_t spaces = 0;
  while (!utf8.empty()) {
    const Utf8Character character = ReadUtf8(utf8);
    const bool inBmp = character.codePoint <= 0xFFFF;
    if (inBmp && table.HasCode(static_cast<char16_t>(character.codePoint))) {
      kept.append(utf8.substr(0, character.length));
    } else {
      kept += ' ';
      ++spaces;
    }
    utf8.remove_prefix(character.length);
  }
  if (replaced) *replaced += spaces;
  return kept;
}

}  // namespace text
