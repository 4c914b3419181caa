#include "text/cp932.h"

#include <cstddef>
#include <memory>

#include "platform/platform.h"
#include "text/utf8.h"

namespace text {

namespace {

constexpr uint16_t kNoCode = 0x20;  // what a unit without a code is written as
constexpr char16_t kReplacement = 0xFFFD;

// Decodes the non-ASCII sequence at `at` into one unit and advances `at`
// past it. A maximal invalid subpart and a character beyond 16 bits each
// give one U+FFFD, so no following byte is ever swallowed.
char16_t DecodeMultiByte(const unsigned char*& at, const unsigned char* end) {
  const Utf8Character character =
      ReadUtf8({reinterpret_cast<const char*>(at), static_cast<size_t>(end - at)});
  at += character.length;
  return character.codePoint > 0xFFFF ? kReplacement : static_cast<char16_t>(character.codePoint);
}

bool IsByteOrderMark(char16_t unit) { return unit == 0xFEFF || unit == 0xFFFE; }

// The UTF-8 forms of U+FEFF and U+FFFE: the first decoded unit being either.
bool StartsWithByteOrderMark(std::string_view utf8) {
  return utf8.size() >= 3 && utf8[0] == '\xEF' &&
         ((utf8[1] == '\xBB' && utf8[2] == '\xBF') || (utf8[1] == '\xBF' && utf8[2] == '\xBE'));
}

const unsigned char* BytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// --- Code page 932 -------------------------------------------------------

uint16_t CodeOf(const std::string& bytes) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
  switch (bytes.size()) {
    case 1: return byte(0);
    case 2: return static_cast<uint16_t>(byte(0) << 8 | byte(1));
    default: return kNoCode;
  }
}

std::unique_ptr<Cp932Table> BuildTable() {
  auto table = std::make_unique<Cp932Table>();
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    table->code[unit] = CodeOf(platform::SystemCp932OfUnit(static_cast<char16_t>(unit)));
  }
  return table;
}

// Writes one table code at `out` and returns the position after it.
char* WriteCode(char* out, uint16_t code) {
  if (code >= 0x100) *out++ = static_cast<char>(code >> 8);
  *out++ = static_cast<char>(code & 0xFF);
  return out;
}

// The table read backwards: each code to the one unit it stands for.
struct ReverseTable {
  static constexpr char16_t kNone = 0xFFFF;  // a noncharacter: no code page maps it
  char16_t unitOf[0x10000];  // indexed by code, as Cp932Table stores it
  bool isLeadByte[0x100];    // starts at least one two-byte code

  explicit ReverseTable(const Cp932Table& table) : isLeadByte{} {
    for (char16_t& unit : unitOf) unit = kNone;
    for (uint32_t unit = 0; unit < 0x10000; ++unit) {
      const uint16_t code = table.code[unit];
      if (code == kNoCode && unit != 0x20) continue;
      unitOf[code] = static_cast<char16_t>(unit);
      if (code >= 0x100) isLeadByte[code >> 8] = true;
    }
  }
};

const ReverseTable& Reverse() {
  static const std::unique_ptr<ReverseTable> reverse = std::make_unique<ReverseTable>(Cp932());
  return *reverse;
}

}  // namespace

const Cp932Table& Cp932() {
  static const std::unique_ptr<Cp932Table> table = BuildTable();
  return *table;
}

std::u16string DecodeUtf8(std::string_view utf8) { return Utf16UnitsOfUtf8(utf8); }

std::string WideToCp932(std::u16string_view units) {
  if (!units.empty() && IsByteOrderMark(units.front())) units.remove_prefix(1);
  const Cp932Table& table = Cp932();
  std::string bytes(units.size() * 2, '\0');
  char* out = bytes.data();
  for (char16_t unit : units) out = WriteCode(out, table.code[unit]);
  bytes.resize(static_cast<size_t>(out - bytes.data()));
  return bytes;
}

std::string Utf8ToCp932(std::string_view utf8) {
  return WideToCp932(DecodeUtf8(UpToNul(utf8)));
}

void AppendUtf8AsCp932(std::string& out, std::string_view utf8) {
  if (StartsWithByteOrderMark(utf8)) utf8.remove_prefix(3);
  const Cp932Table& table = Cp932();
  // Every decoded unit takes at least one input byte and gives at most two.
  const size_t start = out.size();
  out.resize(start + 2 * utf8.size());
  char* write = out.data() + start;

  const unsigned char* at = BytesOf(utf8);
  const unsigned char* const end = at + utf8.size();
  while (at != end) {
    // ASCII other than NUL, the bulk of any path, needs no decoding.
    while (at != end && static_cast<unsigned char>(*at - 1) < 0x7F) {
      write = WriteCode(write, table.code[*at++]);
    }
    if (at == end || *at == 0) break;
    write = WriteCode(write, table.code[DecodeMultiByte(at, end)]);
  }
  out.resize(static_cast<size_t>(write - out.data()));
}

std::string Cp932ToUtf8(std::string_view cp932) {
  const ReverseTable& reverse = Reverse();
  std::string utf8;
  utf8.reserve(cp932.size() * 3);
  const unsigned char* at = BytesOf(cp932);
  const unsigned char* const end = at + cp932.size();
  // A lead byte whose pair is no code gives one U+FFFD for itself alone, and
  // the byte after it is read afresh: it may well be ASCII.
  while (at != end) {
    char16_t unit = ReverseTable::kNone;
    if (reverse.isLeadByte[*at] && end - at >= 2) {
      unit = reverse.unitOf[*at << 8 | at[1]];
      if (unit != ReverseTable::kNone) at += 2;
    }
    if (unit == ReverseTable::kNone) unit = reverse.unitOf[*at++];
    AppendUtf8(utf8, unit == ReverseTable::kNone ? kReplacement : unit);
  }
  return utf8;
}

}  // namespace text
