// Letter case as Windows ignores it when it compares file names: two names
// are one file there when their upper-case forms are equal.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The upper-case form of `c` by which Windows compares names, for the cased
// letters a playlist file name can hold: ASCII, full-width Latin, Greek
// (with its accented letters and final sigma), Cyrillic and the small Roman
// numerals of code page 932. Any other character is itself.
char32_t NameUpperCase(char32_t c);

// `utf8` with every character in its NameUpperCase form.
std::string NameUpperCase(std::string_view utf8);

// Whether `a` and `b` name one file there: NameUpperCase(a) ==
// NameUpperCase(b), without making either.
bool SameAsNames(std::string_view a, std::string_view b);

}  // namespace text
