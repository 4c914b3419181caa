// Base64 as plist <data> holds it: the standard alphabet with '=' padding,
// broken into indented lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace library {

// The bytes `text` encodes. White space (space, tab, CR, LF) may stand
// anywhere and is skipped; anything else outside the alphabet, a length that
// is not a multiple of four, padding before the end or unused bits that are
// not zero give nothing.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace library
