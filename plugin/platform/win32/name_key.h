// Names as Windows compares them, for tables keyed by a path.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

// `wide` with each UTF-16 unit in the upper case by which the system compares
// file names (LCMapStringEx's file-system casing, not a locale's: what
// CompareStringOrdinal ignores and NTFS's own table holds). One unit maps to
// one unit, so every offset in `wide` is the same in the answer; a surrogate,
// like any unit without case, stays itself.
std::wstring SystemNameUpperCase(std::wstring_view wide);

// `wide` in UTF-8 as WideCharToMultiByte gives it (a lone surrogate U+FFFD),
// by the plugin's own encoder (text::Utf8OfUtf16) rather than a call into
// the system: the output folder converts each entry of its listing three
// times (its name, its key, its short name's key) and each name it is asked
// after again.
std::string Utf8OfName(std::wstring_view wide);

// The key the output folder's tables hold the name `wide` by: its
// SystemNameUpperCase in UTF-8.
std::string NameKeyOf(std::wstring_view wide);

}  // namespace platform::win32
