#include "library/library_path.h"

#include "text/utf8.h"

namespace library {

namespace {

bool EndsWithNulUnit(std::string_view utf16le) {
  const size_t size = utf16le.size();
  return size >= 2 && utf16le[size - 2] == '\0' && utf16le[size - 1] == '\0';
}

bool HasNulUnit(std::string_view utf16le) {
  for (size_t at = 0; at + 1 < utf16le.size(); at += 2) {
    if (utf16le[at] == '\0' && utf16le[at + 1] == '\0') return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> PathOfUtf16Le(std::string_view utf16le) {
  if (utf16le.size() % 2 != 0) return std::nullopt;
  while (EndsWithNulUnit(utf16le)) utf16le.remove_suffix(2);
  // The file system would read such a path only up to the NUL: another file.
  if (utf16le.empty() || HasNulUnit(utf16le)) return std::nullopt;
  return text::Utf8OfUtf16Le(utf16le);
}

}  // namespace library
