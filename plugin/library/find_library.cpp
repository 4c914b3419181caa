#include "library/find_library.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "library/binary_plist.h"
#include "library/xml_preferences.h"

namespace library {

namespace {

constexpr std::string_view kLibraryFolderName = "iTunes";
// Written by iTunes 10.8 and later; preferred on a tie.
constexpr std::string_view kLibraryFileName = "iTunes Library.xml";
// Written by earlier versions, and still by libraries they made.
constexpr std::string_view kOlderLibraryFileName = "iTunes Music Library.xml";

// The folder of a path iTunes recorded, a Windows path: up to the last
// separator of either kind, which a root ("C:\", "/") keeps. None for a bare
// file name, which names no place.
std::optional<std::string> FolderOf(std::string_view path) {
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string_view before = path.substr(0, separator);
  // For "C:\a.xml" `before` is "C:", which alone would mean the drive's current folder, so the
  // result is "C:\"; "C:\Music\a.xml" gives "C:\Music".
  if (before.empty() || before.back() == ':') return std::string(path.substr(0, separator + 1));
  return std::string(before);
}

// The recorded `path`, if it names an existing file or one the system
// refused to look at: the preferences say the library is there, and another
// place would hold another library.
std::optional<LibraryFile> RecordedLibrary(const std::optional<std::string>& path, platform::FileQueries& files) {
  if (!path) return std::nullopt;
  std::optional<std::string> folder = FolderOf(*path);
  if (!folder) return std::nullopt;
  if (const std::optional<platform::FileTime> lastWrite = files.LastWriteTime(*path))
    return LibraryFile{*path, std::move(*folder), *lastWrite};
  if (files.LookUpRefused(*path)) return LibraryFile{*path, std::move(*folder), {}, true};
  return std::nullopt;
}

using PathReader = std::optional<std::string> (*)(std::string_view file);

std::optional<LibraryFile> FirstRecordedLibrary(const std::vector<std::string>& preferenceFiles, PathReader readPath,
                                                platform::FileQueries& files) {
  for (const std::string& preferences : preferenceFiles) {
    const std::optional<std::string> bytes = files.ReadWhole(preferences, kMaxPreferenceFileBytes);
    if (!bytes) continue;
    if (std::optional<LibraryFile> library = RecordedLibrary(readPath(*bytes), files)) return library;
  }
  return std::nullopt;
}

// The binary plists that are there, the one written last first; on a tie,
// in the order given.
std::vector<std::string> NewestFirst(const std::vector<std::string>& paths, platform::FileQueries& files) {
  std::vector<std::pair<platform::FileTime, const std::string*>> present;
  for (const std::string& path : paths) {
    if (const std::optional<platform::FileTime> time = files.LastWriteTime(path)) present.emplace_back(*time, &path);
  }
  std::stable_sort(present.begin(), present.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> ordered;
  for (const auto& [time, path] : present) ordered.push_back(*path);
  return ordered;
}

std::optional<LibraryFile> LibraryInMusicFolder(const std::string& musicFolder, const platform::System& system) {
  platform::FileQueries& files = *system.files;
  LibraryFile library{{}, LibraryFolderIn(musicFolder, *system.paths)};
  const std::string itunesLibrary = system.paths->Join(library.folder, kLibraryFileName);
  const std::string itunesMusicLibrary = system.paths->Join(library.folder, kOlderLibraryFileName);
  const std::optional<platform::FileTime> itunesLibraryTime = files.LastWriteTime(itunesLibrary);
  const std::optional<platform::FileTime> itunesMusicLibraryTime = files.LastWriteTime(itunesMusicLibrary);
  if (itunesLibraryTime && (!itunesMusicLibraryTime || *itunesLibraryTime >= *itunesMusicLibraryTime)) {
    library.path = itunesLibrary;
    library.lastWrite = *itunesLibraryTime;
  } else if (itunesMusicLibraryTime) {
    library.path = itunesMusicLibrary;
    library.lastWrite = *itunesMusicLibraryTime;
  } else if (const bool refused = files.LookUpRefused(itunesLibrary);
             refused || files.LookUpRefused(itunesMusicLibrary)) {
    // An iTunes folder this user may not search: "there but not readable",
    // which sharing turned on would not change.
    library.path = refused ? itunesLibrary : itunesMusicLibrary;
    library.refused = true;
  } else {
    return std::nullopt;
  }
  return library;
}

}  // namespace

std::string LibraryFolderIn(const std::string& musicFolder, const platform::PathRules& paths) {
  return paths.Join(musicFolder, kLibraryFolderName);
}

std::optional<LibraryFile> FindLibrary(const platform::System& system) {
  const platform::PreferenceFiles& preferences = system.preferences;
  platform::FileQueries& files = *system.files;
  if (auto library = FirstRecordedLibrary(NewestFirst(preferences.binaryPlists, files), LibraryPathFromBinaryPlist,
                                          files)) {
    return library;
  }
  if (auto library = FirstRecordedLibrary(preferences.xmlPreferences, LibraryPathFromXmlPreferences, files)) {
    return library;
  }
  if (system.musicFolder) return LibraryInMusicFolder(*system.musicFolder, system);
  return std::nullopt;
}

}  // namespace library
