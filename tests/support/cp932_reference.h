// The plain, two-step conversion to code page 932 that the plugin's one-pass
// conversion (text::AppendUtf8AsCp932) is held to: UTF-8 to UTF-16 units,
// then each unit looked up in the table.
#pragma once

#include <string>
#include <string_view>

#include "byte_text.h"
#include "text/ascii.h"
#include "text/cp932.h"
#include "text/utf8.h"

// UTF-8 to UTF-16 units, one for each character text::ReadUtf8 reads: each
// maximal invalid subpart and each character beyond 16 bits gives U+FFFD.
inline std::u16string Utf16UnitsOf(std::string_view utf8) {
  std::u16string units;
  while (!utf8.empty()) {
    const text::Utf8Character character = text::ReadUtf8(utf8);
    units += character.codePoint > 0xFFFF ? char16_t{0xFFFD} : static_cast<char16_t>(character.codePoint);
    utf8.remove_prefix(character.length);
  }
  return units;
}

// Each unit's code; a leading U+FEFF or U+FFFE is dropped.
inline std::string WideToCp932(std::u16string_view units, const text::Cp932Table& table) {
  if (!units.empty() && (units.front() == 0xFEFF || units.front() == 0xFFFE)) units.remove_prefix(1);
  std::string bytes;
  for (char16_t unit : units) bytes += BytesOfCode(table.code[unit]);
  return bytes;
}

// The two steps, stopping at the first NUL as a C string would.
inline std::string Utf8ToCp932(std::string_view utf8, const text::Cp932Table& table) {
  return WideToCp932(Utf16UnitsOf(text::UpToNul(utf8)), table);
}

// What the plugin itself writes for `utf8`.
inline std::string PluginCp932(std::string_view utf8, const text::Cp932Table& table) {
  std::string bytes;
  text::AppendUtf8AsCp932(bytes, utf8, table);
  return bytes;
}
