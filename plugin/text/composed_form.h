// Unicode normalisation form C (NFC), from the Unicode data Debian ships: a
// Mac writes names decomposed ("e" and U+0301 for "é", "テ" and U+3099 for
// "デ"), and compares them with their composed forms as one.
#pragma once

#include <string>
#include <string_view>

namespace text {

// `utf8` in normalisation form C: decomposed canonically, its combining
// marks in canonical order, then composed (Unicode Standard Annex #15).
// Text that is not UTF-8 is given back as it is.
std::string ComposedForm(std::string_view utf8);

}  // namespace text
