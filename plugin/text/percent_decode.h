// Percent-decoding of track locations, which the library stores as URLs.
#pragma once

#include <string>
#include <string_view>

namespace text {

// "%" and two hexadecimal digits (either case) give that byte; a "%" without
// two digits after it stays as it is; "+" is a literal plus, as in file URLs.
std::string PercentDecode(std::string_view location);

// The same, in place: the result is never longer than the input.
void PercentDecodeInPlace(std::string& location);

}  // namespace text
