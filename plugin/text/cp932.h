// UTF-8 and UTF-16 to the Japanese Windows code page 932, and back.
//
// The conversion is strict and identical on every platform: a UTF-16 unit is
// written as the bytes code page 932 gives for it only when those bytes decode
// back to the same unit; any other unit gives one space. (A best-fit mapping
// would, for one, turn the yen sign into 0x5C, the path separator.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// One code page 932 code for each UTF-16 unit: values below 0x100 are one
// byte, others two bytes (high byte first). Units without a code hold 0x20.
struct Cp932Table {
  uint16_t code[0x10000];
};

// Built once, from the platform's converter, on first use.
const Cp932Table& Cp932();

// UTF-8 to UTF-16 units. Each maximal invalid subpart and each character
// beyond 16 bits gives one U+FFFD. Never reads past `utf8`.
std::u16string DecodeUtf8(std::string_view utf8);

// UTF-16 units to code page 932; a leading U+FEFF or U+FFFE is dropped.
std::string WideToCp932(std::u16string_view units);

// DecodeUtf8 then WideToCp932, stopping at the first NUL byte.
std::string Utf8ToCp932(std::string_view utf8);

// The same as appending Utf8ToCp932(utf8) to `out`, without intermediates:
// this runs once for every playlist line.
void AppendUtf8AsCp932(std::string& out, std::string_view utf8);

// Code page 932 bytes produced by this converter back to UTF-8; bytes that
// form no code of the table give U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

}  // namespace text
