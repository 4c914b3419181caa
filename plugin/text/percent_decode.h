// Percent-decoding of track locations, which the library stores as URLs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Decodes `location` in place, which never makes it longer: "%" and two
// hexadecimal digits (either case) give that byte; a "%" without two digits
// after it stays as it is; "+" is a literal plus, as in file URLs.
void PercentDecodeInPlace(std::string& location);

// Decodes the start of `escaped` by the same rule, appending to `decoded`
// until `size` bytes are there or `escaped` ends, and returns how many bytes
// of `escaped` that took: where its undecoded rest begins.
size_t PercentDecodePrefix(std::string_view escaped, size_t size, std::string& decoded);

}  // namespace text
