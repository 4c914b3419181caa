/*
 * Turns a playlist's name into a file name in a fixed order: cut at a NUL, forbidden characters
 * replaced, fitted to code page 932, then checked against device names. The check comes last among
 * these, so it sees the characters the file will really have.
 */
#include "walker/playlist_file_name.h"

#include <algorithm>
#include <array>

#include "text/utf8.h"

namespace walker {

namespace {

bool IsForbiddenInFileName(char c) {
  // Without the cast, bytes of multi-byte UTF-8 characters are negative where char is signed,
  // would count as below 0x20 and become "_".
  return static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDeviceName(std::string_view stem) {
  std::string upper(stem);
  std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

std::string PlaylistFileName(std::string_view utf8Name, const text::Cp932Table& cp932, size_t* replaced) {
  std::string safe(text::UpToNul(utf8Name));
  std::replace_if(safe.begin(), safe.end(), IsForbiddenInFileName, '_');
  std::string name = text::Utf8WithinCp932(safe, cp932, replaced);
  // Windows takes "CON" and "con.anything" alike for the console device.
  if (IsDeviceName(std::string_view(name).substr(0, name.find('.')))) name.insert(0, "_");
  name += ".m3u";
  return name;
}

}  // namespace walker
