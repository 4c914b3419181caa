// Percent-decoding of track locations, which the library stores as URLs.
#pragma once

#include <string>

namespace text {

// Decodes `location` in place, which never makes it longer: "%" and two
// hexadecimal digits (either case) give that byte; a "%" without two digits
// after it stays as it is; "+" is a literal plus, as in file URLs.
void PercentDecodeInPlace(std::string& location);

}  // namespace text
