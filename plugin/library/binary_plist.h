// A small, strict reader of binary property lists ("bplist00"), enough to
// take one value from the top-level dict. Every offset, count and reference
// is checked against the file; whatever does not add up gives no value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace library {

// The value of `key` (UTF-8) in the top-level dict of the binary plist
// `file`, if it is data or a string, as bytes: data as stored, a string as
// its UTF-16LE units, the form data holds a path in, so that either reads the
// same way. No value when the key is absent, is there twice, holds another
// type, or anything on the way is inconsistent.
std::optional<std::string> BinaryPlistTopLevelValue(std::string_view file, std::string_view key);

// The library path that a binary com.apple.iTunes.plist records, as UTF-8.
std::optional<std::string> LibraryPathFromBinaryPlist(std::string_view file);

}  // namespace library
