// The last step of reading a recorded library path, whichever preference file
// it came from: iTunes stores the path as UTF-16LE bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace library {

// The path that `utf16le` holds, as UTF-8. Trailing NUL units (a C string's
// end) are dropped. An odd byte count, a NUL inside the path or nothing left
// gives no path: such bytes cannot name a file.
std::optional<std::string> PathOfUtf16Le(std::string_view utf16le);

}  // namespace library
