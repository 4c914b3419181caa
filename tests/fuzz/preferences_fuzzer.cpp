// libFuzzer target: both preference readers over arbitrary bytes, as the file
// each would be given. Neither may crash, read out of bounds or allocate
// without bound; what they return must be a path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "library/base64.h"
#include "library/binary_plist.h"
#include "library/library_path.h"
#include "library/xml_preferences.h"

namespace {

void CheckPath(const std::optional<std::string>& path) {
  if (path && path->empty()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  CheckPath(library::LibraryPathFromBinaryPlist(file));
  CheckPath(library::LibraryPathFromXmlPreferences(file));
  // Any key the bytes might hold: the first line of the input, at most 64 bytes.
  const std::string_view key = file.substr(0, std::min<size_t>(file.find('\n'), 64));
  library::BinaryPlistTopLevelValue(file, key);
  if (const std::optional<std::string> bytes = library::DecodeBase64(file)) {
    if (bytes->size() > file.size() / 4 * 3) abort();
    CheckPath(library::PathOfUtf16Le(*bytes));
  }
  return 0;
}
