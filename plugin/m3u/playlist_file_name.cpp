#include "m3u/playlist_file_name.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/name_case.h"
#include "text/utf8.h"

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

// `name` without the " (n)" before its ".m3u" that Take adds to a name
// already given (n from 2 up); itself when it has none.
std::string WithoutNumber(const std::string& name) {
  const std::string_view view(name);
  if (view.size() < kExtension.size() + 4 || view.substr(view.size() - kExtension.size()) != kExtension) return name;
  const std::string_view stem = view.substr(0, view.size() - kExtension.size());
  if (stem.back() != ')') return name;
  const size_t open = stem.rfind(" (");
  if (open == std::string_view::npos) return name;
  const std::string_view digits = stem.substr(open + 2, stem.size() - open - 3);
  if (digits.empty() || digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string_view::npos ||
      digits == "1")
    return name;
  return std::string(stem.substr(0, open)) + std::string(kExtension);
}

// The UTF-16 units of valid UTF-8: one for each character, two for one of
// four bytes.
size_t Utf16UnitsOf(std::string_view utf8) {
  size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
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

bool IsPlaylistFileNameForm(std::string_view name) {
  if (name.size() <= kExtension.size() || name.substr(name.size() - kExtension.size()) != kExtension) return false;
  return name.size() <= kMostFileNameBytes && text::IsValidUtf8(name) && Utf16UnitsOf(name) <= kMostFileNameUnits &&
         !IsWindowsDeviceName(name) && std::none_of(name.begin(), name.end(), IsForbiddenInFileName);
}

std::string PlaylistFileName(std::string_view utf8Name, const text::Cp932Table& cp932, size_t* replaced) {
  std::string safe(text::UpToNul(utf8Name));
  std::replace_if(safe.begin(), safe.end(), IsForbiddenInFileName, '_');
  std::string name = text::Utf8WithinCp932(safe, cp932, replaced);
  if (IsWindowsDeviceName(name)) name.insert(0, "_");
  name += kExtension;
  return name;
}

PlaylistFileNames::PlaylistFileNames(const std::vector<std::pair<std::string, std::string>>& heldByIdentity) {
  for (const auto& [identity, fileName] : heldByIdentity) {
    held_.emplace(identity, fileName);
    taken_.insert(text::NameUpperCase(fileName));
  }
}

std::string PlaylistFileNames::Take(const std::string& fileName, const std::string& identity, bool* held,
                                    const std::string& legacyIdentity) {
  if (held) *held = false;
  auto holding = identity.empty() ? held_.end() : held_.find(identity);
  if (holding == held_.end() && !legacyIdentity.empty()) holding = held_.find(legacyIdentity);
  if (holding != held_.end()) {
    std::string name = std::move(holding->second);
    held_.erase(holding);  // a second playlist of that identity has no claim on it
    // Its own name still maps to the one held, with or without a " (n)".
    const std::string wanted = text::NameUpperCase(fileName);
    if (text::NameUpperCase(name) == wanted || text::NameUpperCase(WithoutNumber(name)) == wanted) {
      given_.insert(text::NameUpperCase(name));
      if (held) *held = true;
      return name;
    }
    // Renamed: the name held stays taken for the rest of this import.
  }
  std::string name = TakeFree(fileName);
  given_.insert(text::NameUpperCase(name));
  return name;
}

bool PlaylistFileNames::Gave(std::string_view fileName) const {
  return given_.count(text::NameUpperCase(fileName)) > 0;
}

void PlaylistFileNames::Refuse(const std::string& fileName) { taken_.insert(text::NameUpperCase(fileName)); }

std::string PlaylistFileNames::TakeFree(const std::string& fileName) {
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
