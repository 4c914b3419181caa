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

}  // namespace platform::win32
