// UTF-8 and UTF-16 to the Japanese Windows code page 932.
//
// The conversion is strict and identical on every platform: a UTF-16 unit is
// written as the bytes code page 932 gives for it only when those bytes decode
// back to the same unit; any other unit gives one space. (A best-fit mapping
// would, for one, turn the yen sign into 0x5C, the path separator.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace text {

// One code page 932 code for each UTF-16 unit: values below 0x100 are one
// byte, others two bytes (high byte first). Units without a code hold 0x20.
struct Cp932Table {
  uint16_t code[0x10000];

  bool HasCode(char16_t unit) const { return code[unit] != 0x20 || unit == 0x20; }
};

// The system's strict code page 932 bytes for one unit; empty when it has none.
using UnitEncoder = std::string (*)(char16_t unit);

// A new table of `systemEncoder`'s codes (slow: 65,536 calls), the caller's
// to keep: built once, then only looked up.
std::unique_ptr<Cp932Table> BuildCp932Table(UnitEncoder systemEncoder);

// Appends the code page 932 bytes of `utf8`, up to its first NUL: each
// character looked up in `table` (a maximal invalid subpart or a character
// beyond 16 bits is U+FFFD, which has no code), a leading byte-order mark
// (U+FEFF or U+FFFE) dropped. This runs once for every playlist line, so it
// decodes and looks up in one pass. Returns how many characters had no code
// and became a space.
size_t AppendUtf8AsCp932(std::string& out, std::string_view utf8, const Cp932Table& table);

// `utf8` as AppendUtf8AsCp932 would write it, but kept in UTF-8: each character
// without a code becomes a space, a leading byte-order mark is dropped, and
// the text stops at the first NUL. What remains maps one to one onto code
// page 932, so a file name made of it means the same to every file system
// call. `replaced` counts the spaces put in.
std::string Utf8WithinCp932(std::string_view utf8, const Cp932Table& table, size_t* replaced = nullptr);

}  // namespace text
