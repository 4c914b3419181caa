#pragma once

#include <cstdint>
#include <string_view>

namespace walker {

// The leading decimal integer of `text`, read as atoi reads it (white space,
// an optional sign, digits up to the first non-digit; 0 without digits), but
// saturating at the 32-bit limits instead of overflowing.
int32_t IntegerValue(std::string_view text);

}  // namespace walker
