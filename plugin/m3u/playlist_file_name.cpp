#include "m3u/playlist_file_name.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/name_case.h"

namespace m3u {

namespace {

constexpr std::string_view kExtension = ".m3u";

bool IsForbiddenInFileName(char c) {
  return static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
}

// COM and LPT take a digit 1 to 9, or a superscript ¹ ² ³, which Windows
// counts as digits here.
bool IsPortNumber(std::string_view number) {
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

bool IsWindowsDeviceName(std::string_view utf8Name) {
  std::string stem(utf8Name.substr(0, utf8Name.find('.')));
  stem.erase(stem.find_last_not_of(" .") + 1);
  // In any letter case, as Windows compares names.
  stem = text::NameUpperCase(stem);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
    return true;
  const std::string_view port(stem);
  return (text::StartsWith(port, "COM") || text::StartsWith(port, "LPT")) && IsPortNumber(port.substr(3));
}

std::string PlaylistFileName(std::string_view utf8Name, const text::Cp932Table& cp932, size_t* replaced) {
  std::string safe(text::UpToNul(utf8Name));
  std::replace_if(safe.begin(), safe.end(), IsForbiddenInFileName, '_');
  std::string name = text::Utf8WithinCp932(safe, cp932, replaced);
  if (IsWindowsDeviceName(name)) name.insert(0, "_");
  name += kExtension;
  return name;
}

std::string PlaylistFileNames::Take(const std::string& fileName) {
  if (TryToTake(fileName)) return fileName;
  const bool hasExtension = fileName.size() >= kExtension.size() &&
                            std::string_view(fileName).substr(fileName.size() - kExtension.size()) == kExtension;
  const std::string stem = fileName.substr(0, fileName.size() - (hasExtension ? kExtension.size() : 0));
  // Names are never given back, so every number below the one the last
  // search for this stem stopped at is still taken.
  size_t& number = nextNumber_.try_emplace(text::NameUpperCase(stem), 2).first->second;
  for (;; ++number) {
    std::string numbered = stem + " (" + std::to_string(number) + ")" + (hasExtension ? std::string(kExtension) : "");
    if (TryToTake(numbered)) return numbered;
  }
}

bool PlaylistFileNames::TryToTake(const std::string& fileName) {
  return taken_.insert(text::NameUpperCase(fileName)).second;
}

}  // namespace m3u
