// Letter case as Windows ignores it when it compares file names: two names
// are one file there when their upper-case forms are equal.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The upper-case form of `c` by which Windows compares names: the simple
// upper-case mapping of the Unicode Character Database where that capital's
// lower case is `c` again (not "ς" to "Σ", nor "ı" to "I"), for the
// characters of the Basic Multilingual Plane, since Windows compares a name
// one UTF-16 unit at a time. Any other character is itself. The system's own
// comparison (platform::SameNames on Windows) gives the same answers.
char32_t NameUpperCase(char32_t c);

// `utf8` with every character in its NameUpperCase form; bytes that are no
// UTF-8 stay as they are.
std::string NameUpperCase(std::string_view utf8);

// Whether `a` and `b` name one file there: NameUpperCase(a) ==
// NameUpperCase(b), without making either.
bool SameAsNames(std::string_view a, std::string_view b);

}  // namespace text
